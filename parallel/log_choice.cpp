#include "parallel/log_choice.h"

#include <algorithm>

#include "gathering/log_list.h"
#include "parallel/log_plan.h"
#include "platform/http_url.h"
#include "transparency/log_key.h"

namespace certlist {

namespace {

constexpr const char* kNoUrl = ": the log list gives no https:// or http:// URL";
constexpr const char* kUrlNotOneWord = ": the log list's URL holds a space or a control character";
constexpr const char* kListKey = ": the log list's key: ";

// A space, a tab or a line end would cut the runner's line and its jobs' command lines.
bool isOneWord(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char character) {
    const auto octet = static_cast<unsigned char>(character);
    return octet <= 0x20 || octet == 0x7F;
  });
}

}  // namespace

Result<std::string> chosenLogLine(std::span<const ListedLog> logs, const std::string& name,
                                  const std::string& listFile) {
  auto log = chooseLog(logs, name, listFile);
  if (!log.ok()) return std::move(log.failure());
  const ListedLog& chosen = log.value();
  const std::string named = "--ct-log " + name;
  if (!isOneWord(chosen.url)) return Failure(named + kUrlNotOneWord);
  // A list names logs at URLs: a folder is none of its logs.
  if (!hasHttpScheme(chosen.url)) return Failure(named + kNoUrl);
  if (auto key = parseLogKey(chosen.key); !key.ok()) {
    return Failure(named + kListKey + key.failure().text);
  }
  const char* api = chosen.api == ListedLog::Api::kStatic ? kStaticApiName : kRfc6962ApiName;
  return std::string(api) + "\t" + chosen.key + "\t" + chosen.url + "\n";
}

}  // namespace certlist
