/*
 * Checks chosenLogLine, which looks up a log by description or URL and writes the line for the
 * runner: API, key and URL, separated by tabs and ended by a newline. A log whose URL or key would
 * not do gives a failure that starts with the option and the name asked for. The logs come from
 * one fixed list, and the table compares either the line or the failure text, whichever the call
 * returned.
 */
#include "parallel/log_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transparency/log_test_vectors.h"

namespace certlist {
namespace {

ListedLog logOf(std::string description, std::string url, ListedLog::Api api,
                std::string key = testing::kEcdsaKeyBase64) {
  ListedLog log;
  log.description = std::move(description);
  // Reads log.description, not the parameter, which has been moved from by now.
  log.logId = "ID" + log.description;
  log.key = std::move(key);
  log.url = std::move(url);
  log.api = api;
  log.state = "usable";
  return log;
}

// Argon and Tiles are usable, one for each API. The others have one flaw apiece in the URL or the
// key. A tab or newline in a URL would break the line's own fields, so these must be turned down
// rather than written.
const std::vector<ListedLog> kLogs = {
    logOf("Argon", "https://argon.example/2026h1/", ListedLog::Api::kRfc6962),
    logOf("Tiles", "https://tiles.example/2026/", ListedLog::Api::kStatic),
    logOf("Folder", "/srv/mirror/log/", ListedLog::Api::kStatic),
    logOf("Spaced", "https://spaced.example/a b/", ListedLog::Api::kRfc6962),
    logOf("Tabbed", "https://tabbed.example/a\tb/", ListedLog::Api::kRfc6962),
    logOf("Broken", "https://broken.example/\n", ListedLog::Api::kRfc6962),
    logOf("Deleted", "https://deleted.example/\x7f", ListedLog::Api::kRfc6962),
    logOf("Keyless", "https://keyless.example/", ListedLog::Api::kRfc6962, "AAAA"),
};

struct ChoiceRow {
  std::string name;
  std::string line;  // the line for the runner, or the whole failure
};

TEST(ChosenLogLine, GivesTheRunnerTheApiKeyAndUrl) {
  const std::string key = testing::kEcdsaKeyBase64;
  // The second row leaves out the slash at the end of the URL and still finds the log; the line
  // then carries the URL as the list has it.
  const std::vector<ChoiceRow> rows = {
      // Each kind of log, by description and by URL.
      {"Argon", "rfc6962\t" + key + "\thttps://argon.example/2026h1/\n"},
      {"https://tiles.example/2026", "static\t" + key + "\thttps://tiles.example/2026/\n"},
      // What a job's command line could not carry, or a job could not read.
      {"Folder", "--ct-log Folder: the log list gives no https:// or http:// URL"},
      {"Spaced", "--ct-log Spaced: the log list's URL holds a space or a control character"},
      {"Tabbed", "--ct-log Tabbed: the log list's URL holds a space or a control character"},
      {"Broken", "--ct-log Broken: the log list's URL holds a space or a control character"},
      {"Deleted", "--ct-log Deleted: the log list's URL holds a space or a control character"},
      // chooseLog's own failure, as it gives it.
      {"Xenon",
       "--ct-log Xenon: no log of list.json is named so; the nearest: Argon, Tiles, Broken"},
  };
  for (const ChoiceRow& row : rows) {
    const auto line = chosenLogLine(kLogs, row.name, "list.json");
    // One comparison serves both outcomes: a failure where a line was expected, or the reverse,
    // shows up as differing text.
    EXPECT_EQ(line.ok() ? line.value() : line.failure().text, row.line) << row.name;
  }
  // Stands apart from the table because only the start of the message is fixed here; what follows
  // "--ct-key: " comes from the reading of the key.
  const auto keyless = chosenLogLine(kLogs, "Keyless", "list.json");
  ASSERT_FALSE(keyless.ok());
  EXPECT_TRUE(
      keyless.failure().text.starts_with("--ct-log Keyless: the log list's key: --ct-key: "))
      << keyless.failure().text;
}

}  // namespace
}  // namespace certlist
