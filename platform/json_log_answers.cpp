/*
 * Turns a log's JSON answers into plain values, or into a Failure whose text says what is wrong.
 * Each reader first gets the top-level object, then takes its members by name through helpers that
 * check the type before they copy the value out. The first failure ends the reading and is passed
 * up as it is. Strings come out as the JSON gives them, escapes undone but not decoded further,
 * and members not asked for are ignored.
 */
#include "platform/json_log_answers.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace certlist {

namespace {

using Json = nlohmann::json;

constexpr const char* kTooLarge = "an answer of more than 65536 octets";
constexpr const char* kNotAnObject = "not a JSON object";
constexpr const char* kNo = "no ";
constexpr const char* kNotANumber = " is not a whole number below 2^64";
constexpr const char* kNotAString = " is not a string";
constexpr const char* kNotStrings = " is not a list of strings";

constexpr const char* kTreeSize = "tree_size";
constexpr const char* kTimestamp = "timestamp";
constexpr const char* kRootHash = "sha256_root_hash";
constexpr const char* kSignature = "tree_head_signature";
constexpr const char* kLeafIndex = "leaf_index";
constexpr const char* kAuditPath = "audit_path";
constexpr const char* kConsistency = "consistency";
constexpr std::string_view kLeafInput = "leaf_input";
constexpr std::string_view kExtraData = "extra_data";

// The answer's top-level object; nothing when it is too large or not a JSON object.
Result<Json> readObject(Bytes answer, const Json::parser_callback_t& keep = nullptr) {
  // No exceptions: a syntax error gives a discarded value.
  Json object = Json::parse(answer.begin(), answer.end(), keep, false);
  // A discarded value is not an object either, so bad syntax and another top-level value, such as
  // [], give the same text.
  if (!object.is_object()) return Failure(kNotAnObject);
  return object;
}

Result<Json> readSmallObject(Bytes answer) {
  // Checked before the parse, so that no document is built from an answer over the limit; one of
  // exactly the limit is still read.
  if (answer.size() > kMostLogAnswerOctets) return Failure(kTooLarge);
  return readObject(answer);
}

// The pointer leads into object and copies nothing: it holds only while object lives and is not
// changed.
Result<const Json*> member(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return Failure(kNo + std::string(name));
  return &*found;
}

Result<std::uint64_t> numberMember(const Json& object, const char* name) {
  auto value = member(object, name);
  if (!value.ok()) return std::move(value.failure());
  // The parser's type decides, not the numeric value: 7 is unsigned, but -1 is a signed integer,
  // and 7.0, 7e0 and 18446744073709551616 (2^64) are floating point, so all of these are refused
  // rather than rounded or wrapped.
  if (!value.value()->is_number_unsigned()) return Failure(name + std::string(kNotANumber));
  return value.value()->get<std::uint64_t>();
}

Result<std::string> stringMember(const Json& object, const char* name) {
  auto value = member(object, name);
  if (!value.ok()) return std::move(value.failure());
  if (!value.value()->is_string()) return Failure(name + std::string(kNotAString));
  return value.value()->get<std::string>();
}

Result<std::vector<std::string>> stringsMember(const Json& object, const char* name) {
  auto value = member(object, name);
  if (!value.ok()) return std::move(value.failure());
  if (!value.value()->is_array()) return Failure(name + std::string(kNotStrings));
  std::vector<std::string> strings;
  // The order of the array is kept. An empty array gives an empty list, not a failure, while a
  // single element of another type refuses the whole list.
  for (const Json& element : *value.value()) {
    if (!element.is_string()) return Failure(name + std::string(kNotStrings));
    strings.push_back(element.get<std::string>());
  }
  return strings;
}

}  // namespace

// All four members are required, and they are checked in a fixed order: an answer that lacks
// several is reported by the first one missing, tree_size before timestamp.
Result<SignedTreeHeadJson> readGetSthJson(Bytes answer) {
  auto object = readSmallObject(answer);
  if (!object.ok()) return std::move(object.failure());
  SignedTreeHeadJson head;
  auto treeSize = numberMember(object.value(), kTreeSize);
  if (!treeSize.ok()) return std::move(treeSize.failure());
  auto timestamp = numberMember(object.value(), kTimestamp);
  if (!timestamp.ok()) return std::move(timestamp.failure());
  auto rootHash = stringMember(object.value(), kRootHash);
  if (!rootHash.ok()) return std::move(rootHash.failure());
  auto signature = stringMember(object.value(), kSignature);
  if (!signature.ok()) return std::move(signature.failure());
  head.treeSize = treeSize.value();
  head.timestamp = timestamp.value();
  head.rootHash = std::move(rootHash.value());
  head.signature = std::move(signature.value());
  return head;
}

Result<AuditPathJson> readAuditPathJson(Bytes answer) {
  auto object = readSmallObject(answer);
  if (!object.ok()) return std::move(object.failure());
  auto leafIndex = numberMember(object.value(), kLeafIndex);
  if (!leafIndex.ok()) return std::move(leafIndex.failure());
  auto path = stringsMember(object.value(), kAuditPath);
  if (!path.ok()) return std::move(path.failure());
  return AuditPathJson{leafIndex.value(), std::move(path.value())};
}

// Calls readObject directly, so the limit of readSmallObject does not apply: the entry that comes
// with the path may be far larger than that. Only audit_path is returned, and a missing leaf_index
// goes unnoticed.
Result<std::vector<std::string>> readEntryAndProofJson(Bytes answer) {
  // The entry's members are dropped as they are read: the document never holds them.
  const auto keep = [](int depth, Json::parse_event_t event, Json& parsed) {
    // Returning false for a key drops the member with its value. Depth 1 is that of the top-level
    // object's own keys, so the same names deeper down are kept. The is_string test comes before
    // get_ref, which throws on a value of another type.
    return !(depth == 1 && event == Json::parse_event_t::key && parsed.is_string() &&
             (parsed.get_ref<const std::string&>() == kLeafInput ||
              parsed.get_ref<const std::string&>() == kExtraData));
  };
  auto object = readObject(answer, keep);
  if (!object.ok()) return std::move(object.failure());
  return stringsMember(object.value(), kAuditPath);
}

// An empty consistency array is a success with no strings; only a missing member or one of another
// type fails.
Result<std::vector<std::string>> readConsistencyJson(Bytes answer) {
  auto object = readSmallObject(answer);
  if (!object.ok()) return std::move(object.failure());
  return stringsMember(object.value(), kConsistency);
}

}  // namespace certlist
