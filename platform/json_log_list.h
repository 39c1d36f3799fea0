#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// One log of a log list, its members as the list gives them.
struct ListedLog {
  enum class Api { kStatic, kRfc6962 };
  std::string description;
  std::string logId;  // base64 of the LogID
  std::string key;    // base64 of the DER SubjectPublicKeyInfo
  std::string url;    // an RFC 6962 log's "url", a tiled log's "monitoring_url"
  Api api = Api::kRfc6962;
  std::string state;  // "usable", "retired", ...; empty when the list gives none
};

// The largest list read: the lists browsers publish hold some hundreds of logs in under 1 MiB.
inline constexpr std::size_t kMostLogListOctets = std::size_t{16} << 20;

// Reads a log list of version 3 (JSON): {"operators": [{"logs": [...], "tiled_logs": [...]}]},
// each log with the strings description, log_id, key and url ("logs", RFC 6962) or
// monitoring_url ("tiled_logs", static-ct-api; never its submission_url), and a state, an object
// whose one member names it. Other members are passed over. Logs in list order, an operator's
// "logs" before its "tiled_logs". Its signature is not checked. Failures:
//   "a list of more than 16777216 octets"
//   "not a JSON object", "not a version 3 log list: no operators"
//   "operator N: logs is not a list" (and tiled_logs)
//   "operator N, logs M: no description" (log_id, key, url; or "description is not a string"),
//   "operator N, tiled_logs M: no monitoring_url" and the like
[[nodiscard]] Result<std::vector<ListedLog>> readLogListJson(Bytes list);

}  // namespace certlist
