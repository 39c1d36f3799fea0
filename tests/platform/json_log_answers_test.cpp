/*
 * Checks how three answers of a log are read from JSON: an audit path with its leaf index, the
 * audit path of an entry-and-proof answer, and a consistency proof. For each, a small helper turns
 * the JSON into octets, calls the reader and flattens the outcome into one string. That string
 * holds either the values read or the failure's text, so a table row needs just the JSON and one
 * expected string.
 */
#include "platform/json_log_answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::Octets;
using testing::text;
using testing::view;

// The audit path and consistency answers; get-sth's have their table beside its verification.
struct ProofRow {
  std::string json;
  std::string
      read;  // "INDEX: NODE NODE ..." for an audit path, "NODE NODE ..." else; or the failure
};

// The index and its colon come first and each node follows after a space, so an empty path at
// index 0 reads "0:" and two nodes at index 5 read "5: AA== AQ==".
std::string readPath(const std::string& json) {
  const Octets answer = text(json);
  auto path = readAuditPathJson(view(answer));
  if (!path.ok()) return path.failure().text;
  std::string read = std::to_string(path.value().leafIndex) + ":";
  for (const std::string& node : path.value().auditPath) read += " " + node;
  return read;
}

std::string readEntryAndProof(const std::string& json) {
  const Octets answer = text(json);
  auto proof = readEntryAndProofJson(view(answer));
  if (!proof.ok()) return proof.failure().text;
  std::string read;
  // The space goes in only once something has been read, so nodes are separated with none in
  // front. A proof without nodes gives the empty string, which a failure with a text can't be
  // mistaken for.
  for (const std::string& node : proof.value()) read += (read.empty() ? "" : " ") + node;
  return read;
}

std::string readConsistency(const std::string& json) {
  const Octets answer = text(json);
  auto proof = readConsistencyJson(view(answer));
  if (!proof.ok()) return proof.failure().text;
  std::string read;
  for (const std::string& node : proof.value()) read += (read.empty() ? "" : " ") + node;
  return read;
}

TEST(ReadAuditPathJson, ReadsTheIndexAndThePath) {
  // 18446744073709551615 is 2^64 - 1, the largest index that fits, and it must come back digit for
  // digit. A negative number and a fraction share one failure text. An answer cut short inside the
  // path counts as no JSON object at all, although its leaf_index was complete.
  const std::vector<ProofRow> rows = {
      {R"({"leaf_index": 5, "audit_path": ["AA==", "AQ=="]})", "5: AA== AQ=="},
      {R"({"audit_path": [], "leaf_index": 0, "other": {"x": [1]}})", "0:"},
      {R"({"leaf_index": 18446744073709551615, "audit_path": []})", "18446744073709551615:"},
      {R"({"leaf_index": -5, "audit_path": []})", "leaf_index is not a whole number below 2^64"},
      {R"({"leaf_index": 5.5, "audit_path": []})", "leaf_index is not a whole number below 2^64"},
      {R"({"audit_path": []})", "no leaf_index"},
      {R"({"leaf_index": 5})", "no audit_path"},
      {R"({"leaf_index": 5, "audit_path": "AA=="})", "audit_path is not a list of strings"},
      {R"({"leaf_index": 5, "audit_path": ["AA==", 1]})", "audit_path is not a list of strings"},
      {R"(["leaf_index"])", "not a JSON object"},
      {R"({"leaf_index": 5, "audit_path": [)", "not a JSON object"},
      {"", "not a JSON object"},
  };
  for (const ProofRow& row : rows) EXPECT_EQ(readPath(row.json), row.read) << row.json;
}

// The entry beside the path is passed over, however large; members of that name deeper down do
// not hide the path.
TEST(ReadEntryAndProofJson, ReadsThePathAlone) {
  const std::string large(100000, 'A');
  // In the third row the nested audit_path is a number and comes before the real one, so a reader
  // that took the first match at any depth would fail there. In the row that lacks its closing
  // brace the path is already complete, yet the answer is refused as a whole.
  const std::vector<ProofRow> rows = {
      {R"({"leaf_input": "AA==", "extra_data": "", "audit_path": ["AA==", "AQ=="]})", "AA== AQ=="},
      {R"({"leaf_input": ")" + large + R"(", "extra_data": ")" + large + R"(", "audit_path": []})",
       ""},
      {R"({"x": {"leaf_input": 1, "audit_path": 2}, "audit_path": ["AA=="]})", "AA=="},
      {R"({"leaf_input": "AA==", "extra_data": ""})", "no audit_path"},
      {R"({"audit_path": {"leaf_input": "AA=="}})", "audit_path is not a list of strings"},
      {R"({"audit_path": ["AA==", null]})", "audit_path is not a list of strings"},
      {R"({"leaf_input": ")" + large + R"(", "audit_path": [])", "not a JSON object"},
      {R"(["audit_path"])", "not a JSON object"},
  };
  for (const ProofRow& row : rows) {
    // Shows just the first 200 characters on a mismatch, since two rows hold strings of 100000.
    EXPECT_EQ(readEntryAndProof(row.json), row.read) << row.json.substr(0, 200);
  }
}

TEST(ReadConsistencyJson, ReadsTheNodes) {
  // An empty list is a proof with no nodes, while an empty object is a failure for the missing
  // member. A null inside the list is refused like a value that is no list.
  const std::vector<ProofRow> rows = {
      {R"({"consistency": ["AA==", "AQ=="]})", "AA== AQ=="},
      {R"({"consistency": []})", ""},
      {R"({})", "no consistency"},
      {R"({"consistency": [null]})", "consistency is not a list of strings"},
      {R"({"consistency": {}})", "consistency is not a list of strings"},
  };
  for (const ProofRow& row : rows) EXPECT_EQ(readConsistency(row.json), row.read) << row.json;
}

}  // namespace
}  // namespace certlist
