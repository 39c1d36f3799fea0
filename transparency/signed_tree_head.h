#pragma once

#include <optional>
#include <string_view>

#include "basics/bytes.h"
#include "basics/result.h"
#include "transparency/checkpoint.h"
#include "transparency/log_key.h"
#include "transparency/merkle.h"

namespace certlist {

// A node's hash as RFC 6962's JSON answers give it: base64 (RFC 4648 4) of exactly 32 octets,
// no white space. Nothing otherwise.
[[nodiscard]] std::optional<Hash> hashFromBase64(std::string_view characters);

// Reads a get-sth answer (RFC 6962 4.3: tree_size, timestamp, sha256_root_hash,
// tree_head_signature) and verifies its signature with key by the verifier a checkpoint's
// signature line goes through (verifyTreeHeadSigned). The tree it returns has no origin. Its
// size has bought no work before the signature holds. Failures, which the caller prefixes with
// the URL or file:
//   "get-sth: " and readGetSthJson's text ("not a JSON object", "no tree_size", ...)
//   "get-sth: sha256_root_hash is not base64 of 32 octets"
//   "get-sth: tree_head_signature is not base64"
//   "get-sth: the log's signature is not an RFC 6962 tree head signature"
//   "get-sth: the log's signature does not verify"
[[nodiscard]] Result<Checkpoint> verifyGetSth(Bytes answer, const LogKey& key);

}  // namespace certlist
