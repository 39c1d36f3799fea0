#pragma once

#include <cstdint>
#include <string>

#include "basics/bytes.h"
#include "basics/result.h"
#include "platform/sha256.h"
#include "transparency/log_key.h"

namespace certlist {

// A log's signed tree head as a checkpoint gives it (c2sp.org/tlog-checkpoint).
struct Checkpoint {
  std::string origin;
  std::uint64_t treeSize = 0;
  Sha256Digest rootHash{};
  std::uint64_t timestamp = 0;  // of the log's signature: milliseconds since the epoch
};

// Reads a signed note (c2sp.org/signed-note: UTF-8, no control character but newline, ending in
// a newline) holding a checkpoint: the origin line, the tree size in decimal (no leading zero
// but in "0", at most 2^64 - 1), the root hash in base64 (32 octets), extension lines (passed
// over unread: no signature of the log covers them), a blank line, and one or more signature
// lines "— NAME BASE64". The log's are those whose name is the origin and whose key ID is
// SHA-256(origin || 0x0A || 0x05 || key.logId)[:4] (c2sp.org/static-ct-api); every one of them
// must hold an RFC6962NoteSignature, a timestamp and a DigitallySigned over the RFC 6962
// TreeHeadSignature (SHA-256, the key's algorithm), that verifies with key, and there must be
// one. Lines of other keys are passed over. Failures:
//   "checkpoint: not UTF-8 text"
//   "checkpoint: holds a control character other than newline"
//   "checkpoint: does not end with a newline"
//   "checkpoint: no origin line"
//   "checkpoint: the tree size is not a decimal number below 2^64"
//   "checkpoint: the root hash is not base64 of 32 octets"
//   "checkpoint: no blank line before the signatures"
//   "checkpoint: malformed signature line N" (N counts signature lines from 1)
//   "checkpoint: the log's signature is not an RFC 6962 tree head signature"
//   "checkpoint: the log's signature does not verify"
//   "checkpoint: no signature by the log's key"
[[nodiscard]] Result<Checkpoint> verifyCheckpoint(Bytes note, const LogKey& key);

}  // namespace certlist
