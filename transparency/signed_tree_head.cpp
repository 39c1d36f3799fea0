/*
 * Turns a log's JSON tree head into a Checkpoint that is handed out only after its signature has
 * verified. verifyGetSth parses the answer, passes the root hash and the signature through one
 * strict base64 helper, and gives the filled tree to verifyTreeHeadSigned last. The first failure
 * ends the work and goes back with the get-sth prefix.
 */
#include "transparency/signed_tree_head.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "basics/base64_decoder.h"
#include "basics/whitespace.h"
#include "platform/json_log_answers.h"

namespace certlist {

namespace {

constexpr const char* kGetSth = "get-sth: ";
constexpr const char* kBadRootHash = "sha256_root_hash is not base64 of 32 octets";
constexpr const char* kBadSignature = "tree_head_signature is not base64";

Bytes octetsOf(std::string_view characters) {
  return Bytes(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
}

// The octets of base64 without white space; nothing otherwise.
std::optional<std::vector<std::uint8_t>> fromBase64(std::string_view characters) {
  const Bytes octets = octetsOf(characters);
  std::vector<std::uint8_t> decoded;
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  // White space is looked for before decoding, so it is refused whatever the decoder would make of
  // it. Both decode and finish must report kDecoded; offending is filled because decode takes it,
  // and is not read here.
  if (std::ranges::any_of(octets, isWhitespace) ||
      decoder.decode(octets, decoded, offending) != Base64Status::kDecoded ||
      decoder.finish() != Base64Status::kDecoded) {
    return std::nullopt;
  }
  return decoded;
}

}  // namespace

std::optional<Hash> hashFromBase64(std::string_view characters) {
  const auto decoded = fromBase64(characters);
  Hash hash{};
  // The length test also guards the copy below: a longer result would run past the end of hash.
  if (!decoded || decoded->size() != hash.size()) return std::nullopt;
  std::ranges::copy(*decoded, hash.begin());
  return hash;
}

Result<Checkpoint> verifyGetSth(Bytes answer, const LogKey& key) {
  auto fields = readGetSthJson(answer);
  if (!fields.ok()) return Failure(kGetSth + fields.failure().text, fields.failure().raisedAt);
  Checkpoint tree;
  tree.treeSize = fields.value().treeSize;
  tree.timestamp = fields.value().timestamp;
  const auto root = hashFromBase64(fields.value().rootHash);
  if (!root) return Failure(std::string(kGetSth) + kBadRootHash);
  tree.rootHash = *root;
  const auto signature = fromBase64(fields.value().signature);
  if (!signature) return Failure(std::string(kGetSth) + kBadSignature);
  // Comes after treeSize, timestamp and rootHash are set, since tree is what the signature is
  // checked against.
  if (Check verified = verifyTreeHeadSigned(*signature, key, tree); !verified.ok()) {
    return Failure(kGetSth + verified.failure().text, verified.failure().raisedAt);
  }
  return tree;
}

}  // namespace certlist
