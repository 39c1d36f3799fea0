#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// The small JSON answers of an RFC 6962 log (RFC 6962 4), their members as the JSON gives them:
// numbers as numbers, binary members still in base64. Members not named here are passed over.
// Each answer is read whole; one larger than kMostLogAnswerOctets is refused unread, so that a
// server cannot make the reading hold more (64 audit path or consistency nodes in base64 take
// some 3,000 octets).
inline constexpr std::size_t kMostLogAnswerOctets = std::size_t{64} << 10;

// get-sth (RFC 6962 4.3).
struct SignedTreeHeadJson {
  std::uint64_t treeSize = 0;
  std::uint64_t timestamp = 0;
  std::string rootHash;   // sha256_root_hash, base64
  std::string signature;  // tree_head_signature, base64 of a DigitallySigned
};

// get-proof-by-hash (RFC 6962 4.5).
struct AuditPathJson {
  std::uint64_t leafIndex = 0;
  std::vector<std::string> auditPath;  // base64 each
};

// Read the answers. Failures, the member named as the log names it:
//   "an answer of more than 65536 octets"
//   "not a JSON object" (a syntax error too)
//   "no tree_size", "tree_size is not a whole number below 2^64" (and timestamp, leaf_index)
//   "no sha256_root_hash", "sha256_root_hash is not a string" (and tree_head_signature)
//   "no audit_path", "audit_path is not a list of strings" (and consistency)
[[nodiscard]] Result<SignedTreeHeadJson> readGetSthJson(Bytes answer);
[[nodiscard]] Result<AuditPathJson> readAuditPathJson(Bytes answer);
// get-entry-and-proof (RFC 6962 4.8): the audit_path member's strings. The entry beside it is
// passed over unread, so the answer may be as large as its entry makes it.
[[nodiscard]] Result<std::vector<std::string>> readEntryAndProofJson(Bytes answer);
// get-sth-consistency (RFC 6962 4.4): the consistency member's strings.
[[nodiscard]] Result<std::vector<std::string>> readConsistencyJson(Bytes answer);

}  // namespace certlist
