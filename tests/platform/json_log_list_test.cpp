/*
 * Checks that a version 3 log list is read into a flat list of logs and that a fault is reported
 * with its place in the JSON. One helper runs the reader and writes each log as a line of six
 * fields, so a row can compare order, addresses, kind and state together. A failure takes the
 * place of the lines, and no logs read before it are shown.
 */
#include "platform/json_log_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::Octets;
using testing::text;
using testing::view;

// What a reading gave: each log as "DESCRIPTION|LOG_ID|KEY|URL|API|STATE", or the failure.
std::vector<std::string> readList(const std::string& json) {
  const Octets list = text(json);
  auto logs = readLogListJson(view(list));
  // A failure becomes a single element, so it differs from a list without logs, which gives no
  // elements.
  if (!logs.ok()) return {logs.failure().text};
  std::vector<std::string> read;
  for (const ListedLog& log : logs.value()) {
    // The state comes last, so a log without one ends in a bare "|", as B does below.
    read.push_back(log.description + "|" + log.logId + "|" + log.key + "|" + log.url + "|" +
                   (log.api == ListedLog::Api::kStatic ? "static" : "rfc6962") + "|" + log.state);
  }
  return read;
}

struct ListRow {
  std::string json;
  std::vector<std::string> read;
};

TEST(ReadLogListJson, ReadsBothKindsOfLogsInListOrder) {
  // Operator A has its tiled_logs written before its logs, yet "A 2024" is expected ahead of "A
  // tiles". Both member names may be absent from an operator, which then adds nothing. Operators
  // and logs are counted from 0, the logs within their own member: "operator 1, tiled_logs 0" is
  // the first tiled log of the second operator. That log has a url, which does not stand in for
  // the missing monitoring_url.
  const std::vector<ListRow> rows = {
      // An operator's logs before its tiled logs; a tiled log at its monitoring_url, never its
      // submission_url; the state's one member names it; other members passed over.
      {R"({"version": "3.0", "operators": [
           {"name": "A", "tiled_logs": [{"description": "A tiles", "log_id": "aWQx",
              "key": "a2V5MQ==", "submission_url": "https://submit.example/",
              "monitoring_url": "https://tiles.example/", "state": {"usable": {"timestamp": "x"}}}],
            "logs": [{"description": "A 2024", "log_id": "aWQy", "key": "a2V5Mg==",
              "url": "https://ct.example/2024/", "mmd": 86400,
              "state": {"retired": {"timestamp": "x"}}}]},
           {"name": "B", "logs": [{"description": "B", "log_id": "aWQz", "key": "a2V5Mw==",
              "url": "https://b.example/"}]}]})",
       {"A 2024|aWQy|a2V5Mg==|https://ct.example/2024/|rfc6962|retired",
        "A tiles|aWQx|a2V5MQ==|https://tiles.example/|static|usable",
        "B|aWQz|a2V5Mw==|https://b.example/|rfc6962|"}},
      {R"({"operators": []})", {}},
      {R"({"operators": [{"name": "none"}]})", {}},
      // Faults, named by operator and log.
      {R"({"version": "2"})", {"not a version 3 log list: no operators"}},
      {R"({"operators": {}})", {"not a version 3 log list: no operators"}},
      {R"([])", {"not a JSON object"}},
      {R"({"operators": [)", {"not a JSON object"}},
      {R"({"operators": [{"logs": {}}]})", {"operator 0: logs is not a list"}},
      {R"({"operators": [{"logs": []}, {"tiled_logs": [{"description": "d", "log_id": "i",
           "key": "k", "url": "https://u/"}]}]})",
       {"operator 1, tiled_logs 0: no monitoring_url"}},
      {R"({"operators": [{"logs": [{"description": 5, "log_id": "i", "key": "k", "url": "u"}]}]})",
       {"operator 0, logs 0: description is not a string"}},
      {R"({"operators": [{"logs": [{"description": "d", "key": "k", "url": "u"}]}]})",
       {"operator 0, logs 0: no log_id"}},
      {R"({"operators": [{"logs": [7]}]})", {"operator 0, logs 0: not a JSON object"}},
  };
  for (const ListRow& row : rows) EXPECT_EQ(readList(row.json), row.read) << row.json;
}

}  // namespace
}  // namespace certlist
