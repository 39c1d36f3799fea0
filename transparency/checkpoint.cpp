#include "transparency/checkpoint.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basics/base64_decoder.h"
#include "basics/decimal.h"
#include "basics/utf8.h"
#include "basics/whitespace.h"
#include "transparency/tls_reader.h"

namespace certlist {

namespace {

constexpr const char* kNotUtf8 = "checkpoint: not UTF-8 text";
constexpr const char* kControlCharacter =
    "checkpoint: holds a control character other than newline";
constexpr const char* kNoFinalNewline = "checkpoint: does not end with a newline";
constexpr const char* kNoOrigin = "checkpoint: no origin line";
constexpr const char* kBadTreeSize = "checkpoint: the tree size is not a decimal number below 2^64";
constexpr const char* kBadRootHash = "checkpoint: the root hash is not base64 of 32 octets";
constexpr const char* kNoBlankLine = "checkpoint: no blank line before the signatures";
constexpr const char* kMalformedSignatureLine = "checkpoint: malformed signature line ";
constexpr const char* kNotTreeHeadSignature =
    "checkpoint: the log's signature is not an RFC 6962 tree head signature";
constexpr const char* kBadSignature = "checkpoint: the log's signature does not verify";
constexpr const char* kNoLogSignature = "checkpoint: no signature by the log's key";

constexpr char kNewline = '\n';
// U+2014 EM DASH and a space: how a signature line begins.
constexpr std::string_view kSignatureLineStart = "\xE2\x80\x94 ";
constexpr std::size_t kKeyIdSize = 4;
// c2sp.org/signed-note: the signature type of RFC 6962 TreeHeadSignatures.
constexpr std::uint8_t kRfc6962SignatureType = 0x05;

// RFC 5246 7.4.1.4.1 and RFC 6962 3.2
constexpr std::uint64_t kSha256 = 4;
constexpr std::uint64_t kRsa = 1;
constexpr std::uint64_t kEcdsa = 3;
constexpr std::uint8_t kVersionV1 = 0;
constexpr std::uint8_t kTreeHashSignatureType = 1;

using KeyId = std::array<std::uint8_t, kKeyIdSize>;

// The line at the front of rest, without its newline, taken off rest; nothing when no newline
// is left.
std::optional<std::string_view> takeLine(std::string_view& rest) {
  const std::size_t end = rest.find(kNewline);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// Base64 (RFC 4648 4) standing alone on its line: no white space inside it.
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

KeyId logKeyId(std::string_view origin, const LogKey& key) {
  Sha256Stream hash;
  hash.add(Bytes(reinterpret_cast<const std::uint8_t*>(origin.data()), origin.size()));
  const std::uint8_t separator[] = {static_cast<std::uint8_t>(kNewline), kRfc6962SignatureType};
  hash.add(separator);
  hash.add(key.logId);
  const Sha256Digest digest = hash.finish();
  KeyId id{};
  std::copy_n(digest.begin(), id.size(), id.begin());
  return id;
}

void appendUint(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  for (std::size_t index = size; index > 0; --index) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (index - 1))));
  }
}

// The signed octets of the tree head (RFC 6962 3.5):
//   digitally-signed struct { Version version; SignatureType signature_type = tree_hash;
//     uint64 timestamp; uint64 tree_size; opaque sha256_root_hash[32]; } TreeHeadSignature;
std::vector<std::uint8_t> treeHeadSignatureInput(const Checkpoint& checkpoint) {
  std::vector<std::uint8_t> input{kVersionV1, kTreeHashSignatureType};
  appendUint(input, checkpoint.timestamp, 8);
  appendUint(input, checkpoint.treeSize, 8);
  input.insert(input.end(), checkpoint.rootHash.begin(), checkpoint.rootHash.end());
  return input;
}

// The signature of one of the log's signature lines, after the key ID:
//   struct { uint64 timestamp; TreeHeadSignature signature; } RFC6962NoteSignature;
// the signature a DigitallySigned (RFC 5246 4.7): SignatureAndHashAlgorithm, then
// opaque signature<0..2^16-1>, nothing after it.
Check verifyLogSignature(Bytes body, const LogKey& key, Checkpoint& checkpoint) {
  TlsReader reader(body);
  const auto timestamp = reader.readUint(8);
  const auto hash = reader.readUint(1);
  const auto algorithm = reader.readUint(1);
  const auto signature = reader.readOpaque(2);
  const std::uint64_t keyAlgorithm = key.kind == LogKey::Kind::kRsa ? kRsa : kEcdsa;
  if (!timestamp || !hash || !algorithm || !signature || !reader.atEnd() || *hash != kSha256 ||
      *algorithm != keyAlgorithm) {
    return Failure(kNotTreeHeadSignature);
  }
  checkpoint.timestamp = *timestamp;
  if (!verifiesWith(key, treeHeadSignatureInput(checkpoint), *signature)) {
    return Failure(kBadSignature);
  }
  return {};
}

}  // namespace

Result<Checkpoint> verifyCheckpoint(Bytes note, const LogKey& key) {
  std::string_view rest = asText(note);
  if (!isWellFormedUtf8(rest)) return Failure(kNotUtf8);
  const bool hasControl = std::ranges::any_of(
      note, [](std::uint8_t octet) { return octet < 0x20 && octet != kNewline; });
  if (hasControl) return Failure(kControlCharacter);
  if (rest.empty() || rest.back() != kNewline) return Failure(kNoFinalNewline);

  // Every line below ends in a newline: the last one does.
  Checkpoint checkpoint;
  const std::string_view origin = *takeLine(rest);
  if (origin.empty()) return Failure(kNoOrigin);
  checkpoint.origin = origin;

  const auto sizeLine = takeLine(rest);
  std::string_view digits = sizeLine.value_or("");
  if (!takeDecimal(digits, checkpoint.treeSize) || !digits.empty()) return Failure(kBadTreeSize);

  const auto rootHash = decodeBase64(takeLine(rest).value_or(""));
  if (!rootHash || rootHash->size() != checkpoint.rootHash.size()) return Failure(kBadRootHash);
  std::ranges::copy(*rootHash, checkpoint.rootHash.begin());

  // Extension lines, up to the blank line that ends the note text.
  for (;;) {
    const auto line = takeLine(rest);
    if (!line) return Failure(kNoBlankLine);
    if (line->empty()) break;
  }

  const KeyId logId = logKeyId(origin, key);
  bool signedByLog = false;
  std::size_t lineNumber = 0;
  while (const auto line = takeLine(rest)) {
    ++lineNumber;
    // — NAME BASE64, the name not empty and without spaces.
    std::string_view fields = *line;
    const std::size_t nameEnd = fields.find(' ', kSignatureLineStart.size());
    const auto signature =
        nameEnd == std::string_view::npos ? std::nullopt : decodeBase64(fields.substr(nameEnd + 1));
    if (!fields.starts_with(kSignatureLineStart) || nameEnd == kSignatureLineStart.size() ||
        !signature || signature->size() < kKeyIdSize) {
      return Failure(kMalformedSignatureLine + std::to_string(lineNumber));
    }
    const std::string_view name =
        fields.substr(kSignatureLineStart.size(), nameEnd - kSignatureLineStart.size());
    const Bytes keyId = Bytes(*signature).first(kKeyIdSize);
    if (name != origin || !std::ranges::equal(keyId, logId)) continue;
    const Check verified =
        verifyLogSignature(Bytes(*signature).subspan(kKeyIdSize), key, checkpoint);
    if (!verified.ok()) return verified.failure();
    signedByLog = true;
  }
  if (!signedByLog) return Failure(kNoLogSignature);
  return checkpoint;
}

}  // namespace certlist
