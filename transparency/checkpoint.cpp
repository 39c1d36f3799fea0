/*
 * Turns a signed checkpoint note into a Checkpoint whose tree head is backed by the log's key.
 * verifyCheckpoint drives the work: the note is split into text and signature lines, the text
 * yields origin, size and root hash, and each line that isLogSignature matches is then checked
 * against those values. The timestamp comes from the signature line and not from the text, so a
 * Checkpoint is complete only once verifyTreeHeadSignature has run. verifyTreeHeadSigned knows
 * nothing of the note format and takes a tree whose fields are already filled.
 */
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
#include "basics/whitespace.h"
#include "transparency/tls_reader.h"

namespace certlist {

namespace {

constexpr const char* kNoOrigin = "checkpoint: no origin line";
constexpr const char* kBadTreeSize = "checkpoint: the tree size is not a decimal number below 2^64";
constexpr const char* kTreeSizeAbove = "checkpoint: the tree size ";
constexpr const char* kAbove2To40 = " is above 2^40, more entries than a static-ct-api log holds";
constexpr const char* kBadRootHash = "checkpoint: the root hash is not base64 of 32 octets";
constexpr const char* kExtensionLines =
    "checkpoint: extension lines after the root hash, which a static-ct-api checkpoint has none "
    "of";
constexpr const char* kCheckpoint = "checkpoint: ";
constexpr const char* kNotTreeHeadSignature =
    "the log's signature is not an RFC 6962 tree head signature";
constexpr const char* kBadSignature = "the log's signature does not verify";
constexpr const char* kNoLogSignature = "checkpoint: no signature by the log's key";

constexpr char kNewline = '\n';
// c2sp.org/signed-note: the signature type of RFC 6962 TreeHeadSignatures.
constexpr std::uint8_t kRfc6962SignatureType = 0x05;

// RFC 5246 7.4.1.4.1 and RFC 6962 3.2
constexpr std::uint64_t kSha256 = 4;
constexpr std::uint64_t kRsa = 1;
constexpr std::uint64_t kEcdsa = 3;
constexpr std::uint8_t kVersionV1 = 0;
constexpr std::uint8_t kTreeHashSignatureType = 1;

// The line at the front of rest, without its newline, taken off rest; nothing when no newline
// is left.
std::optional<std::string_view> takeLine(std::string_view& rest) {
  // A last line without its newline counts as no line, and rest then stays as it was.
  const std::size_t end = rest.find(kNewline);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// The 32 octets of a root hash in base64 (RFC 4648 4), alone on its line.
std::optional<Sha256Digest> decodeRootHash(std::string_view characters) {
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  std::vector<std::uint8_t> decoded;
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  Sha256Digest hash{};
  // Whitespace is refused before decoding, so the outcome does not rest on how the decoder treats
  // it. The size test comes last and turns away well-formed base64 of another length, such as 20
  // octets.
  if (std::ranges::any_of(octets, isWhitespace) ||
      decoder.decode(octets, decoded, offending) != Base64Status::kDecoded ||
      decoder.finish() != Base64Status::kDecoded || decoded.size() != hash.size()) {
    return std::nullopt;
  }
  std::ranges::copy(decoded, hash.begin());
  return hash;
}

void appendUint(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t size) {
  // Most significant octet first, as TLS encodes integers: with size 8, the value 258 gives six
  // zero octets, then 1 and 2. size may be at most 8, since shifting a 64-bit value by 64 or more
  // is undefined.
  for (std::size_t index = size; index > 0; --index) {
    out.push_back(static_cast<std::uint8_t>(value >> (8 * (index - 1))));
  }
}

// The signed octets of the tree head (RFC 6962 3.5):
//   digitally-signed struct { Version version; SignatureType signature_type = tree_hash;
//     uint64 timestamp; uint64 tree_size; opaque sha256_root_hash[32]; } TreeHeadSignature;
std::vector<std::uint8_t> treeHeadSignatureInput(const Checkpoint& checkpoint) {
  // The fields have fixed sizes and so no length prefixes: 2 + 8 + 8 + 32 = 50 octets.
  std::vector<std::uint8_t> input{kVersionV1, kTreeHashSignatureType};
  appendUint(input, checkpoint.timestamp, 8);
  appendUint(input, checkpoint.treeSize, 8);
  input.insert(input.end(), checkpoint.rootHash.begin(), checkpoint.rootHash.end());
  return input;
}

}  // namespace

Result<Checkpoint> readCheckpointText(std::string_view text) {
  // Every line ends in a newline: the text does.
  Checkpoint checkpoint;
  const std::string_view origin = takeLine(text).value_or("");
  if (origin.empty()) return Failure(kNoOrigin);
  checkpoint.origin = origin;

  std::string_view digits = takeLine(text).value_or("");
  // Anything left on the line after the number fails it too, so "12 x" is no tree size.
  if (!takeDecimal(digits, checkpoint.treeSize) || !digits.empty()) return Failure(kBadTreeSize);
  // Refused before anything is done in proportion to it.
  if (checkpoint.treeSize > kMostLogEntries) {
    // Exactly 2^40 passes: the last entry of such a tree has index 2^40 - 1, which still fits a
    // uint40.
    return Failure(kTreeSizeAbove + std::to_string(checkpoint.treeSize) + kAbove2To40);
  }

  const auto rootHash = decodeRootHash(takeLine(text).value_or(""));
  if (!rootHash) return Failure(kBadRootHash);
  checkpoint.rootHash = *rootHash;
  if (!text.empty()) return Failure(kExtensionLines);
  return checkpoint;
}

bool isLogSignature(const NoteSignature& line, std::string_view origin, const LogKey& key) {
  if (line.name != origin) return false;
  Sha256Stream hash;
  hash.add(Bytes(reinterpret_cast<const std::uint8_t*>(origin.data()), origin.size()));
  const std::uint8_t separator[] = {static_cast<std::uint8_t>(kNewline), kRfc6962SignatureType};
  hash.add(separator);
  hash.add(key.logId);
  const Sha256Digest digest = hash.finish();
  // std::equal takes its length from keyId alone, so the size test before it keeps the comparison
  // inside the 32 octets of digest.
  return line.keyId.size() <= digest.size() &&
         std::equal(line.keyId.begin(), line.keyId.end(), digest.begin());
}

// digitally-signed struct: a DigitallySigned (RFC 5246 4.7), SignatureAndHashAlgorithm, then
// opaque signature<0..2^16-1>, nothing after it.
Check verifyTreeHeadSigned(Bytes digitallySigned, const LogKey& key, const Checkpoint& tree) {
  TlsReader reader(digitallySigned);
  const auto hash = reader.readUint(1);
  const auto algorithm = reader.readUint(1);
  const auto signed_ = reader.readOpaque(2);
  const std::uint64_t keyAlgorithm = key.kind == LogKey::Kind::kRsa ? kRsa : kEcdsa;
  // The optionals are tested before hash and algorithm are dereferenced. A signature naming the
  // other key algorithm stops here, before any cryptography is done.
  if (!hash || !algorithm || !signed_ || !reader.atEnd() || *hash != kSha256 ||
      *algorithm != keyAlgorithm) {
    return Failure(kNotTreeHeadSignature);
  }
  // The signed octets are rebuilt from tree, so its timestamp, size and root hash must be set
  // before the call.
  if (!verifiesWith(key, treeHeadSignatureInput(tree), *signed_)) return Failure(kBadSignature);
  return {};
}

// struct { uint64 timestamp; TreeHeadSignature signature; } RFC6962NoteSignature;
Check verifyTreeHeadSignature(Bytes signature, const LogKey& key, Checkpoint& checkpoint) {
  TlsReader reader(signature);
  const auto timestamp = reader.readUint(8);
  if (!timestamp) return Failure(std::string(kCheckpoint) + kNotTreeHeadSignature);
  // Stored before the check because the timestamp is part of the signed octets. When the check
  // fails, checkpoint keeps this unverified value, so a caller must drop it, as verifyCheckpoint
  // does by returning only the failure.
  checkpoint.timestamp = *timestamp;
  if (Check verified = verifyTreeHeadSigned(reader.rest(), key, checkpoint); !verified.ok()) {
    return Failure(kCheckpoint + verified.failure().text, verified.failure().raisedAt);
  }
  return {};
}

Result<Checkpoint> verifyCheckpoint(Bytes note, const LogKey& key) {
  auto signedNote = readSignedNote(note);
  if (!signedNote.ok()) return std::move(signedNote.failure());
  auto checkpoint = readCheckpointText(signedNote.value().text);
  if (!checkpoint.ok()) return checkpoint;
  bool signedByLog = false;
  for (const NoteSignature& line : signedNote.value().signatures) {
    if (!isLogSignature(line, checkpoint.value().origin, key)) continue;
    // One bad line of the log fails the whole note, even after a good one. When several verify,
    // the timestamp of the last one stays in the checkpoint.
    const Check verified = verifyTreeHeadSignature(line.signature, key, checkpoint.value());
    if (!verified.ok()) return verified.failure();
    signedByLog = true;
  }
  if (!signedByLog) return Failure(kNoLogSignature);
  return checkpoint;
}

}  // namespace certlist
