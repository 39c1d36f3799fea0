#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/sha256.h"
#include "transparency/log_key.h"
#include "transparency/signed_note.h"

namespace certlist {

// A log's signed tree head as a checkpoint gives it (c2sp.org/tlog-checkpoint).
struct Checkpoint {
  std::string origin;
  std::uint64_t treeSize = 0;
  Sha256Digest rootHash{};
  std::uint64_t timestamp = 0;  // of the log's signature: milliseconds since the epoch
};

// The most entries a static-ct-api log holds: leaf_index is a uint40.
inline constexpr std::uint64_t kMostLogEntries = std::uint64_t{1} << 40;

// Reads the text of a checkpoint note (c2sp.org/tlog-checkpoint), as readSignedNote gives it:
// the origin line, the tree size in decimal (no leading zero but in "0", at most 2^40: a
// static-ct-api log addresses no more), the root hash in base64 (32 octets), and nothing after
// them (static-ct-api checkpoints have no extension lines). Fills all but the timestamp.
// Failures:
//   "checkpoint: no origin line"
//   "checkpoint: the tree size is not a decimal number below 2^64"
//   "checkpoint: the tree size N is above 2^40, more entries than a static-ct-api log holds"
//   "checkpoint: the root hash is not base64 of 32 octets"
//   "checkpoint: extension lines after the root hash, which a static-ct-api checkpoint has none of"
[[nodiscard]] Result<Checkpoint> readCheckpointText(std::string_view text);

// The one verifier of a tree head's signature, for a checkpoint's signature line and a get-sth
// answer alike: whether digitallySigned, a DigitallySigned (SHA-256, the key's algorithm, nothing
// after it), verifies with key over the RFC 6962 TreeHeadSignature of tree (its timestamp, size
// and root hash). Failures:
//   "the log's signature is not an RFC 6962 tree head signature"
//   "the log's signature does not verify"
[[nodiscard]] Check verifyTreeHeadSigned(Bytes digitallySigned, const LogKey& key,
                                         const Checkpoint& tree);

// Verifies one of the log's signature lines of a checkpoint: an RFC6962NoteSignature, a
// timestamp and a DigitallySigned (SHA-256, the key's algorithm, nothing after it) over the RFC
// 6962 TreeHeadSignature of checkpoint's tree, that verifies with key (verifyTreeHeadSigned). Sets
// checkpoint's timestamp. Failures:
//   "checkpoint: the log's signature is not an RFC 6962 tree head signature"
//   "checkpoint: the log's signature does not verify"
[[nodiscard]] Check verifyTreeHeadSignature(Bytes signature, const LogKey& key,
                                            Checkpoint& checkpoint);

// Whether a signature line is the log's: its name the origin, its key ID
// SHA-256(origin || 0x0A || 0x05 || key.logId)[:4] (c2sp.org/static-ct-api).
[[nodiscard]] bool isLogSignature(const NoteSignature& line, std::string_view origin,
                                  const LogKey& key);

// Reads a checkpoint in its three layers: the signed note (readSignedNote), its text
// (readCheckpointText), and the log's tree head signatures (verifyTreeHeadSignature) of which
// every one must verify and there must be one; lines of other keys are passed over. Fails as
// they do, or with "checkpoint: no signature by the log's key".
[[nodiscard]] Result<Checkpoint> verifyCheckpoint(Bytes note, const LogKey& key);

}  // namespace certlist
