/*
 * Checks the streaming get-entries reader in two ways. It first gathers the same input twice, with
 * different piece sizes and windows, and compares the two results. If both succeed, a full JSON
 * parse rebuilds the expected octets entry by entry. That second opinion covers only the JSON and
 * base64 handling around an entry, because both sides depend on the project's own Base64Decoder
 * and listedCertificate.
 */
#include "fuzz/get_entries_check.h"

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "basics/base64_decoder.h"
#include "gathering/input_gathering.h"
#include "gathering/text_lines.h"
#include "support/gathering_in_memory.h"
#include "transparency/get_entries.h"

namespace certlist::fuzzing {

namespace {

using Json = nlohmann::json;
using Octets = std::vector<std::uint8_t>;

// The entries' objects lie at depth 2; what a container below them holds is dropped as it is
// parsed, so the document stays within a few times the input.
constexpr int kDeepestKept = 2;

// Both calls must report kDecoded: finish() runs only after a successful decode, and gives the
// verdict on the end of the text.
bool decoded(const Json& value, Octets& out) {
  if (!value.is_string()) return false;
  const std::string& characters = value.get_ref<const std::string&>();
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  return decoder.decode(octets, out, offending) == Base64Status::kDecoded &&
         decoder.finish() == Base64Status::kDecoded;
}

// The certificates a document parser finds in the response, or a text saying where it parts
// from the streaming reader.
std::string referenceProblem(Bytes input, const Octets& gathered) {
  const char* text = reinterpret_cast<const char*>(input.data());
  const Json document = Json::parse(
      text, text + input.size(),
      [](int depth, Json::parse_event_t event, Json&) {
        // The parser passes the parent's depth: 0 for the root object, 1 for the entries array, 2
        // for an entry. A container inside an entry comes at 3 and is dropped.
        const bool opens =
            event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        return !opens || depth <= kDeepestKept;
      },
      /*allow_exceptions=*/false);
  if (document.is_discarded()) return "gathered what the document parser refuses";
  const auto entries = document.find("entries");
  if (!document.is_object() || entries == document.end() || !entries->is_array()) {
    return "gathered a document without an entries array";
  }
  Octets expected;
  for (const Json& element : *entries) {
    Octets leafInput;
    Octets extraData;
    // The contains() tests must come first, as operator[] on a const object requires the key to
    // exist.
    if (!element.is_object() || !element.contains("leaf_input") ||
        !element.contains("extra_data") || !decoded(element["leaf_input"], leafInput) ||
        !decoded(element["extra_data"], extraData)) {
      return "gathered an entry the document parser finds malformed";
    }
    const auto listed = listedCertificate(Bytes(leafInput), Bytes(extraData));
    if (!listed.ok()) return "gathered an entry that lists nothing: " + listed.failure().text;
    expected.insert(expected.end(), listed.value().certificate.begin(),
                    listed.value().certificate.end());
  }
  if (expected != gathered) return "the certificates gathered differ from the document's";
  return {};
}

}  // namespace

std::string getEntriesProblem(Bytes input) {
  if (inputFormatOf(input) != InputFormat::kGetEntriesJson) return {};
  // Both sizes depend on the input's length alone, so a failure replays identically. For 100
  // octets the piece is 1 + 2 = 3 and the window kLineHead + 2.
  const std::size_t piece = 1 + input.size() % 7;
  const testing::Gathered small =
      testing::gatherInMemory(input, piece, kLineHead + 2 + input.size() % 5);
  const testing::Gathered whole =
      testing::gatherInMemory(input, input.size() + 1, std::size_t{64} << 10);
  if (small.ok != whole.ok || small.failure != whole.failure) {
    return "pieces and window change the outcome: \"" + small.failure + "\" against \"" +
           whole.failure + "\"";
  }
  // The outcomes are equal from here on, so small speaks for both runs.
  if (!small.ok) {
    if (!small.failure.starts_with("in: ")) {
      return "a failure that does not name the input: " + small.failure;
    }
    return {};
  }
  if (small.summary.format != InputFormat::kGetEntriesJson) {
    return "a get-entries response gathered as another format";
  }
  if (small.octets != whole.octets) return "pieces and window change the octets written";
  if (small.octets.empty()) return "a gather that succeeds without a certificate";
  return referenceProblem(input, small.octets);
}

}  // namespace certlist::fuzzing
