#include "fuzz/gather_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "der/element_header.h"
#include "fuzz/get_entries_check.h"
#include "gathering/input_gathering.h"
#include "gathering/text_lines.h"
#include "support/gathering_in_memory.h"

namespace certlist::fuzzing {

namespace {

using Octets = std::vector<std::uint8_t>;

// Where pattern next stands at the start of a line (after a line end, or at the start of the
// text or of its byte order mark), whitespace other than line ends before it allowed, from from
// on.
std::size_t findAtLineStart(std::string_view text, std::string_view pattern, std::size_t from) {
  for (std::size_t at = text.find(pattern, from); at != std::string_view::npos;
       at = text.find(pattern, at + 1)) {
    std::size_t start = at;
    while (start > 0 &&
           std::string_view(" \t\v\f").find(text[start - 1]) != std::string_view::npos) {
      --start;
    }
    if (start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r') return at;
    if (start == 3 && text.substr(0, 3) == "\xEF\xBB\xBF") return at;
  }
  return std::string_view::npos;
}

// Every block's base64 from its BEGIN line to its END line, characters of other kinds dropped,
// decoded one block after the other: a reference that knows nothing of labels or padding.
Octets decodedBlocks(Bytes input) {
  const std::string_view text = asText(input);
  constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  Octets decoded;
  std::size_t at = 0;
  for (;;) {
    const std::size_t begin = findAtLineStart(text, "-----BEGIN ", at);
    if (begin == std::string_view::npos) break;
    const std::size_t lineEnd = text.find_first_of("\r\n", begin);
    if (lineEnd == std::string_view::npos) break;
    const std::size_t end = findAtLineStart(text, "-----END ", lineEnd);
    const std::string_view body = text.substr(
        lineEnd, end == std::string_view::npos ? std::string_view::npos : end - lineEnd);
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : body) {
      const std::size_t value = kAlphabet.find(c);
      if (value == std::string_view::npos) continue;
      bits = bits << 6 | static_cast<std::uint32_t>(value);
      if (++count % 4 == 0) {
        decoded.push_back(static_cast<std::uint8_t>(bits >> 16));
        decoded.push_back(static_cast<std::uint8_t>(bits >> 8));
        decoded.push_back(static_cast<std::uint8_t>(bits));
        bits = 0;
      }
    }
    if (count % 4 >= 2) decoded.push_back(static_cast<std::uint8_t>(bits >> (6 * (count % 4) - 8)));
    if (count % 4 == 3) decoded.push_back(static_cast<std::uint8_t>(bits >> 2));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return decoded;
}

bool contains(Bytes haystack, Bytes needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
         haystack.end();
}

std::string outputProblem(Bytes input, Bytes output) {
  const Octets decoded = decodedBlocks(input);
  while (!output.empty()) {
    ElementHeader header;
    if (readElementHeader(output, header) != HeaderRead::kComplete || header.identifier != 0x30 ||
        header.elementSize() > output.size()) {
      return "the output is not whole SEQUENCEs back to back";
    }
    const Bytes element = output.first(static_cast<std::size_t>(header.elementSize()));
    if (!contains(input, element) && !contains(Bytes(decoded), element)) {
      return "an element written is neither in the input nor in its base64";
    }
    output = output.subspan(element.size());
  }
  return {};
}

}  // namespace

std::string gatherProblem(Bytes input) {
  // Its certificates come from base64 inside JSON strings: a check of its own.
  if (inputFormatOf(input) == InputFormat::kGetEntriesJson) return getEntriesProblem(input);
  const std::size_t piece = 1 + input.size() % 7;
  const testing::Gathered small =
      testing::gatherInMemory(input, piece, kLineHead + 2 + input.size() % 5);
  const testing::Gathered whole =
      testing::gatherInMemory(input, input.size() + 1, std::size_t{64} << 10);
  if (small.ok != whole.ok || small.failure != whole.failure) {
    return "pieces and window change the outcome: \"" + small.failure + "\" against \"" +
           whole.failure + "\"";
  }
  if (!small.ok) {
    if (!small.failure.starts_with("in:")) {
      return "a failure that does not name the input: " + small.failure;
    }
    return {};
  }
  if (small.octets != whole.octets) return "pieces and window change the octets written";
  if (small.octets.empty()) return "a gather that succeeds without a certificate";
  return outputProblem(input, Bytes(small.octets));
}

}  // namespace certlist::fuzzing
