/*
 * Turns the octets of a version 3 log list into a flat vector of ListedLog. readLogListJson parses
 * the whole document, then walks operators, their two kinds of list and the logs in them, handing
 * each log to readLog, which takes its strings through stringMember. The place of a log is built
 * on the way down and passed along, so that a failure says where it arose. The first failure ends
 * the reading: no partial list is returned.
 */
#include "platform/json_log_list.h"

#include <nlohmann/json.hpp>

namespace certlist {

namespace {

using Json = nlohmann::json;

// The number is kMostLogListOctets written out (16 * 1048576), so the two must change together.
constexpr const char* kTooLarge = "a list of more than 16777216 octets";
constexpr const char* kNotAnObject = "not a JSON object";
constexpr const char* kNoOperators = "not a version 3 log list: no operators";
constexpr const char* kOperator = "operator ";
constexpr const char* kNotAList = " is not a list";
constexpr const char* kNo = ": no ";
constexpr const char* kNotAString = " is not a string";

constexpr const char* kOperators = "operators";
constexpr const char* kLogs = "logs";
constexpr const char* kTiledLogs = "tiled_logs";
constexpr const char* kDescription = "description";
constexpr const char* kLogId = "log_id";
constexpr const char* kKey = "key";
constexpr const char* kUrl = "url";
constexpr const char* kMonitoringUrl = "monitoring_url";
constexpr const char* kState = "state";

// An absent member and one of another type fail differently: with place "operator 0, logs 2", a
// missing key gives "operator 0, logs 2: no key". An empty string passes.
Result<std::string> stringMember(const Json& log, const char* name, const std::string& place) {
  const auto found = log.find(name);
  if (found == log.end()) return Failure(place + kNo + name);
  if (!found->is_string()) return Failure(place + ": " + name + kNotAString);
  return found->get<std::string>();
}

Result<ListedLog> readLog(const Json& log, ListedLog::Api api, const std::string& place) {
  if (!log.is_object()) return Failure(place + ": " + kNotAnObject);
  ListedLog listed;
  listed.api = api;
  auto description = stringMember(log, kDescription, place);
  if (!description.ok()) return std::move(description.failure());
  auto logId = stringMember(log, kLogId, place);
  if (!logId.ok()) return std::move(logId.failure());
  auto key = stringMember(log, kKey, place);
  if (!key.ok()) return std::move(key.failure());
  // The API decides which member is required, and the failure names that one.
  auto url = stringMember(log, api == ListedLog::Api::kRfc6962 ? kUrl : kMonitoringUrl, place);
  if (!url.ok()) return std::move(url.failure());
  listed.description = std::move(description.value());
  listed.logId = std::move(logId.value());
  listed.key = std::move(key.value());
  listed.url = std::move(url.value());
  // "state": {"usable": {"timestamp": ...}}: the member's name is the state.
  const auto state = log.find(kState);
  // State is optional: when it is absent, empty or no object, listed.state stays empty and the log
  // is still accepted. Json keeps object members sorted by name, so of several the alphabetically
  // first is taken.
  if (state != log.end() && state->is_object() && !state->empty()) {
    listed.state = state->begin().key();
  }
  return listed;
}

}  // namespace

Result<std::vector<ListedLog>> readLogListJson(Bytes list) {
  if (list.size() > kMostLogListOctets) return Failure(kTooLarge);
  // With exceptions off, a syntax error yields a discarded value, which is no object and so fails
  // in the next line.
  const Json document = Json::parse(list.begin(), list.end(), nullptr, false);
  if (!document.is_object()) return Failure(kNotAnObject);
  const auto operators = document.find(kOperators);
  if (operators == document.end() || !operators->is_array()) return Failure(kNoOperators);
  std::vector<ListedLog> logs;
  std::size_t operatorIndex = 0;
  for (const Json& logOperator : *operators) {
    // Indexes count from 0 and, for logs, start again in each list: the third tiled log of the
    // second operator is "operator 1, tiled_logs 2".
    const std::string operatorPlace = kOperator + std::to_string(operatorIndex++);
    if (!logOperator.is_object()) return Failure(operatorPlace + ": " + kNotAnObject);
    for (const auto& [member, api] : {std::pair{kLogs, ListedLog::Api::kRfc6962},
                                      std::pair{kTiledLogs, ListedLog::Api::kStatic}}) {
      const auto kind = logOperator.find(member);
      // An operator may lack either list, or both, and then adds nothing for it.
      if (kind == logOperator.end()) continue;
      if (!kind->is_array()) return Failure(operatorPlace + ": " + member + kNotAList);
      std::size_t logIndex = 0;
      for (const Json& log : *kind) {
        auto listed =
            readLog(log, api, operatorPlace + ", " + member + " " + std::to_string(logIndex++));
        if (!listed.ok()) return std::move(listed.failure());
        logs.push_back(std::move(listed.value()));
      }
    }
  }
  return logs;
}

}  // namespace certlist
