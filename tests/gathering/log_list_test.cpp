/*
 * Checks how a given name picks one log from a list, and how a list is printed. Each row of the
 * first test hands chooseLog a name and expects one string, either the URL of the log found or the
 * full failure text. The second test compares the whole output of logListLines. Both work on logs
 * built in memory by logOf; list.json is only a name passed in for the messages.
 */
#include "gathering/log_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

ListedLog logOf(std::string description, std::string logId, std::string url, std::string state,
                ListedLog::Api api = ListedLog::Api::kRfc6962) {
  ListedLog log;
  log.description = std::move(description);
  log.logId = std::move(logId);
  // One value serves every log here, as no expected string contains the key.
  log.key = "KEY";
  log.url = std::move(url);
  log.api = api;
  log.state = std::move(state);
  return log;
}

// The order counts: the failure for Twin names its two logs in this order, and the two Argon logs
// are listed as they stand here. A log added here can change the nearest names expected below.
const std::vector<ListedLog> kLogs = {
    logOf("Example Argon 2026h1", "QXJnb24=", "https://argon.example/2026h1/", "usable"),
    logOf("Example Argon 2026h2", "QXJnb24y", "https://argon.example/2026h2/", "usable"),
    logOf("Example Tiles 2026", "VGlsZXM=", "https://tiles.example/2026/", "usable",
          ListedLog::Api::kStatic),
    logOf("Example Old 2019", "T2xk", "https://old.example/2019/", "retired"),
    logOf("Twin", "VHdpbjE=", "https://twin.example/1/", "usable"),
    logOf("Twin", "VHdpbjI=", "https://twin.example/2/", "qualified"),
};

struct ChooseRow {
  std::string name;
  std::string chosen;  // the URL chosen, or the whole failure
};

TEST(ChooseLog, MatchesDescriptionsThenLogIdsThenUrls) {
  // A URL matches with or without its final slash: the third and fourth rows find the same log.
  const std::vector<ChooseRow> rows = {
      {"Example Argon 2026h2", "https://argon.example/2026h2/"},
      {"VGlsZXM=", "https://tiles.example/2026/"},
      {"https://argon.example/2026h1/", "https://argon.example/2026h1/"},
      {"https://argon.example/2026h1", "https://argon.example/2026h1/"},
      // Two logs of one description: told apart by log_id.
      {"VHdpbjI=", "https://twin.example/2/"},
      {"Twin",
       "--ct-log Twin: 2 logs of list.json are named so: Twin (VHdpbjE=), Twin (VHdpbjI=); name "
       "one by its log_id or URL"},
      // A retired log: by its log_id or URL only.
      {"Example Old 2019",
       "--ct-log Example Old 2019: the log is retired in list.json; name it by its log_id or URL "
       "to read it anyway"},
      {"T2xk", "https://old.example/2019/"},
      {"https://old.example/2019/", "https://old.example/2019/"},
      // No match: the descriptions that hold the name in any case first, then the closest.
      {"argon",
       "--ct-log argon: no log of list.json is named so; the nearest: Example Argon 2026h1, "
       "Example Argon 2026h2, Twin"},
      {"Example Argon 2026h3",
       "--ct-log Example Argon 2026h3: no log of list.json is named so; the nearest: Example "
       "Argon 2026h1, Example Argon 2026h2, Example Tiles 2026"},
      {"Twins",
       "--ct-log Twins: no log of list.json is named so; the nearest: Twin, Twin, "
       "Example Tiles 2026"},
      {"example argon 2026h1",
       "--ct-log example argon 2026h1: no log of list.json is named so; the nearest: Example "
       "Argon 2026h1, Example Argon 2026h2, Example Tiles 2026"},
  };
  for (const ChooseRow& row : rows) {
    auto log = chooseLog(kLogs, row.name, "list.json");
    // Success and failure share one comparison, so a log chosen where a refusal was expected shows
    // its URL in the mismatch. EXPECT lets the remaining rows run.
    EXPECT_EQ(log.ok() ? log.value().url : log.failure().text, row.chosen) << row.name;
  }
}

TEST(LogListLines, PrintsEachLogOnALine) {
  const std::vector<ListedLog> logs = {
      logOf("Example Argon 2026h1", "QXJnb24=", "https://argon.example/2026h1/", "usable"),
      logOf("Example Tiles 2026", "VGlsZXM=", "https://tiles.example/2026/", "",
            ListedLog::Api::kStatic),
  };
  // An empty state prints as a hyphen, which keeps four tab-separated fields on the second line
  // too.
  EXPECT_EQ(logListLines(logs),
            "Example Argon 2026h1\trfc6962\tusable\thttps://argon.example/2026h1/\n"
            "Example Tiles 2026\tstatic\t-\thttps://tiles.example/2026/\n");
}

}  // namespace
}  // namespace certlist
