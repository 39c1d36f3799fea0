#include "gathering/log_list.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

#include "platform/input_file.h"

namespace certlist {

namespace {

constexpr const char* kCtLog = "--ct-log ";
constexpr const char* kNoneNamed = " is named so; the nearest: ";
constexpr const char* kNoLogOf = ": no log of ";
constexpr const char* kLogsOf = " logs of ";
constexpr const char* kAreNamed = " are named so: ";
constexpr const char* kNameOne = "; name one by its log_id or URL";
constexpr const char* kTheLogIs = ": the log is ";
constexpr const char* kIn = " in ";
constexpr const char* kNameItAnyway = "; name it by its log_id or URL to read it anyway";
constexpr std::size_t kNearest = 3;

// States in which a log is read only when named exactly.
constexpr std::string_view kRetired = "retired";
constexpr std::string_view kRejected = "rejected";

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& character : out) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return out;
}

std::string_view withoutTrailingSlash(std::string_view url) {
  if (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return url;
}

// Levenshtein distance, one row at a time.
std::size_t spellingDistance(std::string_view from, std::string_view to) {
  std::vector<std::size_t> row(to.size() + 1);
  for (std::size_t at = 0; at <= to.size(); ++at) row[at] = at;
  for (std::size_t i = 1; i <= from.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= to.size(); ++j) {
      const std::size_t above = row[j];
      row[j] =
          std::min({row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[to.size()];
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

Result<std::vector<ListedLog>> readLogList(const std::string& file) {
  auto read = readWholeFile(file.c_str());
  if (!read.ok()) return std::move(read.failure());
  auto logs = readLogListJson(read.value().bytes());
  if (!logs.ok()) return Failure(file + ": " + logs.failure().text, logs.failure().raisedAt);
  return logs;
}

Result<ListedLog> chooseLog(std::span<const ListedLog> logs, const std::string& name,
                            const std::string& listFile) {
  const std::string named = kCtLog + name;
  // The first kind of name that matches decides: descriptions, then log_ids, then URLs.
  const auto byDescription = [&](const ListedLog& log) { return log.description == name; };
  const auto byLogId = [&](const ListedLog& log) { return log.logId == name; };
  const auto byUrl = [&](const ListedLog& log) {
    return withoutTrailingSlash(log.url) == withoutTrailingSlash(name);
  };
  std::vector<const ListedLog*> matches;
  bool exactly = false;
  for (int kind = 0; kind < 3 && matches.empty(); ++kind) {
    for (const ListedLog& log : logs) {
      if (kind == 0 ? byDescription(log) : kind == 1 ? byLogId(log) : byUrl(log)) {
        matches.push_back(&log);
      }
    }
    exactly = kind > 0;
  }
  if (matches.size() == 1) {
    const ListedLog& log = *matches.front();
    if (!exactly && (log.state == kRetired || log.state == kRejected)) {
      return Failure(named + kTheLogIs + log.state + kIn + listFile + kNameItAnyway);
    }
    return log;
  }
  if (matches.size() > 1) {
    std::vector<std::string> parts;
    for (const ListedLog* log : matches)
      parts.push_back(log->description + " (" + log->logId + ")");
    return Failure(named + ": " + std::to_string(matches.size()) + kLogsOf + listFile + kAreNamed +
                   joined(parts) + kNameOne);
  }
  // None: the descriptions that hold the name, in any case, then the closest in spelling.
  const std::string wanted = lowered(name);
  std::vector<std::pair<std::size_t, std::size_t>> ranked;  // (rank, place in the list)
  for (std::size_t at = 0; at < logs.size(); ++at) {
    const std::string description = lowered(logs[at].description);
    const std::size_t rank = description.find(wanted) != std::string::npos
                                 ? 0
                                 : 1 + spellingDistance(wanted, description);
    ranked.emplace_back(rank, at);
  }
  std::stable_sort(ranked.begin(), ranked.end());
  std::vector<std::string> nearest;
  for (std::size_t at = 0; at < ranked.size() && at < kNearest; ++at) {
    nearest.push_back(logs[ranked[at].second].description);
  }
  return Failure(named + kNoLogOf + listFile + kNoneNamed + joined(nearest));
}

std::string logListLines(std::span<const ListedLog> logs) {
  std::string lines;
  for (const ListedLog& log : logs) {
    lines += log.description + '\t' + (log.api == ListedLog::Api::kStatic ? "static" : "rfc6962") +
             '\t' + (log.state.empty() ? "-" : log.state) + '\t' + log.url + '\n';
  }
  return lines;
}

}  // namespace certlist
