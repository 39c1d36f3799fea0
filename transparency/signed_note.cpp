#include "transparency/signed_note.h"

#include <algorithm>
#include <optional>
#include <string>

#include "basics/base64_decoder.h"
#include "basics/utf8.h"
#include "basics/whitespace.h"

namespace certlist {

namespace {

constexpr const char* kNotUtf8 = "checkpoint: not UTF-8 text";
constexpr const char* kControlCharacter =
    "checkpoint: holds a control character other than newline";
constexpr const char* kNoFinalNewline = "checkpoint: does not end with a newline";
constexpr const char* kNoBlankLine = "checkpoint: no blank line before the signatures";
constexpr const char* kMalformedSignatureLine = "checkpoint: malformed signature line ";

constexpr char kNewline = '\n';
constexpr std::string_view kBlankLine = "\n\n";
// U+2014 EM DASH and a space: how a signature line begins.
constexpr std::string_view kSignatureLineStart = "\xE2\x80\x94 ";
constexpr std::size_t kKeyIdSize = 4;

// Base64 (RFC 4648 4) standing alone: no white space inside it.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view characters) {
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  if (std::ranges::any_of(octets, isWhitespace)) return std::nullopt;
  std::vector<std::uint8_t> decoded;
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  if (decoder.decode(octets, decoded, offending) != Base64Status::kDecoded ||
      decoder.finish() != Base64Status::kDecoded) {
    return std::nullopt;
  }
  return decoded;
}

// — NAME BASE64, the name not empty and without spaces.
std::optional<NoteSignature> readSignatureLine(std::string_view line) {
  if (!line.starts_with(kSignatureLineStart)) return std::nullopt;
  line.remove_prefix(kSignatureLineStart.size());
  const std::size_t nameEnd = line.find(' ');
  if (nameEnd == 0 || nameEnd == std::string_view::npos) return std::nullopt;
  auto decoded = decodeBase64(line.substr(nameEnd + 1));
  if (!decoded || decoded->size() < kKeyIdSize) return std::nullopt;
  NoteSignature signature;
  signature.name = line.substr(0, nameEnd);
  signature.keyId.assign(decoded->begin(), decoded->begin() + kKeyIdSize);
  signature.signature.assign(decoded->begin() + kKeyIdSize, decoded->end());
  return signature;
}

}  // namespace

Result<SignedNote> readSignedNote(Bytes note) {
  const std::string_view whole = asText(note);
  if (!isWellFormedUtf8(whole)) return Failure(kNotUtf8);
  const bool hasControl = std::ranges::any_of(
      note, [](std::uint8_t octet) { return octet < 0x20 && octet != kNewline; });
  if (hasControl) return Failure(kControlCharacter);
  if (whole.empty() || whole.back() != kNewline) return Failure(kNoFinalNewline);

  // The last blank line with a line after it: signature lines are never empty, the text's lines
  // may be; one that ends the note leaves no signature line.
  std::size_t blank = whole.size() > kBlankLine.size()
                          ? whole.rfind(kBlankLine, whole.size() - kBlankLine.size() - 1)
                          : std::string_view::npos;
  if (blank == std::string_view::npos && whole.ends_with(kBlankLine)) {
    blank = whole.size() - kBlankLine.size();
  }
  if (blank == std::string_view::npos) return Failure(kNoBlankLine);
  SignedNote read;
  read.text = whole.substr(0, blank + 1);
  std::string_view rest = whole.substr(blank + kBlankLine.size());
  std::size_t lineNumber = 0;
  // Every line ends in a newline: the last one does.
  while (!rest.empty()) {
    ++lineNumber;
    const std::size_t end = rest.find(kNewline);
    auto signature = readSignatureLine(rest.substr(0, end));
    if (!signature) return Failure(kMalformedSignatureLine + std::to_string(lineNumber));
    read.signatures.push_back(std::move(*signature));
    rest.remove_prefix(end + 1);
  }
  return read;
}

}  // namespace certlist
