#include "gathering/gather_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace certlist {
namespace {

using Kind = GatherInput::Kind;

struct CommandRow {
  std::vector<std::string> arguments;
  std::string output;  // when failure is empty
  std::vector<GatherInput> inputs;
  bool verbose;
  std::string failure;
};

void PrintTo(const CommandRow& row, std::ostream* out) {
  for (const std::string& argument : row.arguments) *out << "[" << argument << "]";
}

// A --ct-log input that follows the log: key K, --ct-since since, --ct-save-checkpoint save.
// A --ct-log input of key K and --ct-api api.
GatherInput withApi(const std::string& log, GatherInput::Api api) {
  GatherInput input{Kind::kCtLog, log, "K"};
  input.api = api;
  return input;
}

GatherInput following(const std::string& log, std::optional<std::string> since,
                      std::optional<std::string> save) {
  GatherInput input{Kind::kCtLog, log, "K"};
  input.sinceFile = std::move(since);
  input.saveCheckpointFile = std::move(save);
  return input;
}

class GatherCommandTest : public ::testing::TestWithParam<CommandRow> {};

TEST_P(GatherCommandTest, ReadsInputsInTheirOrder) {
  const CommandRow& row = GetParam();
  const auto command = parseGatherCommand(row.arguments);
  if (!row.failure.empty()) {
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.failure().text, row.failure);
    return;
  }
  ASSERT_TRUE(command.ok()) << command.failure().text;
  EXPECT_EQ(command.value().output, row.output);
  EXPECT_EQ(command.value().inputs, row.inputs);
  EXPECT_EQ(command.value().verbose, row.verbose);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, GatherCommandTest,
    ::testing::Values(
        CommandRow{{"a.pem"}, "cert.der", {{Kind::kFile, "a.pem"}}, false, ""},
        // Inputs of every kind keep the order given, options among them.
        CommandRow{{"a.pem", "--system", "-o", "out.der", "-", "--store", "CA", "--verbose", "b"},
                   "out.der",
                   {{Kind::kFile, "a.pem"},
                    {Kind::kSystem, ""},
                    {Kind::kStandardInput, ""},
                    {Kind::kStore, "CA"},
                    {Kind::kFile, "b"}},
                   true,
                   ""},
        CommandRow{{"-o", "-", "--system"}, "-", {{Kind::kSystem, ""}}, false, ""},
        // After "--" a name that looks like an option is a file.
        CommandRow{{"--", "--system", "-o"},
                   "cert.der",
                   {{Kind::kFile, "--system"}, {Kind::kFile, "-o"}},
                   false,
                   ""},
        CommandRow{{}, "", {}, false, "no INPUT, --system, --store or --ct-log given"},
        CommandRow{{"-o", "x.der"}, "", {}, false, "no INPUT, --system, --store or --ct-log given"},
        CommandRow{{"a.pem", "-o"}, "", {}, false, "-o needs a FILE"},
        CommandRow{{"--store"}, "", {}, false, "--store needs a NAME"},
        CommandRow{{"-o", "", "a.pem"}, "", {}, false, "an empty path"},
        CommandRow{{""}, "", {}, false, "an empty path"},
        CommandRow{{"-x", "a.pem"}, "", {}, false, "unknown option '-x'"},
        // A log's options belong to the --ct-log before them, in any order after it.
        CommandRow{{"--ct-log", "https://a/", "--entries", "5-9", "--ct-key", "K1", "b.pem",
                    "--ct-log", "mirror", "--ct-key", "K2", "--ct-checkpoint", "cp"},
                   "cert.der",
                   {{Kind::kCtLog, "https://a/", "K1", EntryRange{5, 9}, std::nullopt},
                    {Kind::kFile, "b.pem"},
                    {Kind::kCtLog, "mirror", "K2", std::nullopt, "cp"}},
                   false,
                   ""},
        CommandRow{{"--ct-log", "https://a/", "--ct-key", "K", "--entries", "0-0"},
                   "cert.der",
                   {{Kind::kCtLog, "https://a/", "K", EntryRange{0, 0}, std::nullopt}},
                   false,
                   ""},
        CommandRow{
            {"--ct-log", "https://a/"}, "", {}, false, "--ct-log https://a/ needs --ct-key KEY"},
        CommandRow{{"--ct-key", "K", "--ct-log", "https://a/"},
                   "",
                   {},
                   false,
                   "--ct-key belongs to a --ct-log before it"},
        CommandRow{{"a.pem", "--entries", "1-2"},
                   "",
                   {},
                   false,
                   "--entries belongs to a --ct-log before it"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-key", "L"},
                   "",
                   {},
                   false,
                   "--ct-key given twice for --ct-log u"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--entries", "9-5"},
                   "",
                   {},
                   false,
                   "--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--entries", "05-9"},
                   "",
                   {},
                   false,
                   "--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--entries", "1-"},
                   "",
                   {},
                   false,
                   "--entries needs FIRST-LAST, two entry indexes with FIRST at most LAST"},
        CommandRow{{"--ct-log", "u", "--ct-key", ""}, "", {}, false, "--ct-key needs a KEY"},
        CommandRow{{"--ct-log"}, "", {}, false, "--ct-log needs a URL"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-checkpoint"},
                   "",
                   {},
                   false,
                   "--ct-checkpoint needs a FILE"},
        // Following a log: the saved checkpoint read and written, one FILE or two, each
        // belonging to the --ct-log before it.
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-since", "cp", "--ct-save-checkpoint",
                    "cp", "--ct-log", "v", "--ct-save-checkpoint", "first", "--ct-key", "K"},
                   "cert.der",
                   {following("u", "cp", "cp"), following("v", std::nullopt, "first")},
                   false,
                   ""},
        CommandRow{{"--ct-since", "cp", "--ct-log", "u", "--ct-key", "K"},
                   "",
                   {},
                   false,
                   "--ct-since belongs to a --ct-log before it"},
        CommandRow{{"a.pem", "--ct-save-checkpoint", "cp"},
                   "",
                   {},
                   false,
                   "--ct-save-checkpoint belongs to a --ct-log before it"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-since", "a", "--ct-since", "b"},
                   "",
                   {},
                   false,
                   "--ct-since given twice for --ct-log u"},
        // The entries after the saved checkpoint are the range: no other may be given.
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--entries", "0-9", "--ct-since", "cp"},
                   "",
                   {},
                   false,
                   "--ct-since and --entries both given for --ct-log u"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-since"},
                   "",
                   {},
                   false,
                   "--ct-since needs a FILE"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-save-checkpoint", ""},
                   "",
                   {},
                   false,
                   "an empty path"},
        // --ct-api belongs to the --ct-log before it: static (as when absent) or rfc6962, the
        // latter only at a URL.
        CommandRow{{"--ct-log", "https://a/", "--ct-api", "rfc6962", "--ct-key", "K", "--ct-log",
                    "m", "--ct-key", "K", "--ct-api", "static", "--ct-log", "n", "--ct-key", "K"},
                   "cert.der",
                   {withApi("https://a/", GatherInput::Api::kRfc6962),
                    withApi("m", GatherInput::Api::kStatic),
                    {Kind::kCtLog, "n", "K"}},
                   false,
                   ""},
        CommandRow{{"--ct-log", "HTTP://a/", "--ct-key", "K", "--ct-api", "rfc6962"},
                   "cert.der",
                   {withApi("HTTP://a/", GatherInput::Api::kRfc6962)},
                   false,
                   ""},
        CommandRow{{"--ct-log", "mirror", "--ct-key", "K", "--ct-api", "rfc6962"},
                   "",
                   {},
                   false,
                   "--ct-log mirror: --ct-api rfc6962 reads a log at an https:// or http:// URL"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-api", "tiles"},
                   "",
                   {},
                   false,
                   "--ct-api: 'tiles' is neither static nor rfc6962"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-api", "static", "--ct-api", "static"},
                   "",
                   {},
                   false,
                   "--ct-api given twice for --ct-log u"},
        CommandRow{{"--ct-api", "rfc6962", "--ct-log", "u", "--ct-key", "K"},
                   "",
                   {},
                   false,
                   "--ct-api belongs to a --ct-log before it"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-api"},
                   "",
                   {},
                   false,
                   "--ct-api needs static or rfc6962"},
        CommandRow{{"--ct-log", "u", "--ct-key", "K", "--ct-api", ""},
                   "",
                   {},
                   false,
                   "--ct-api needs static or rfc6962"}));

// --ct-entries is the run's, wherever it stands; once.
TEST(GatherCommand, ReadsTheEntriesFileOnce) {
  const std::vector<std::string> once = {"a.pem", "--ct-entries", "e.tsv", "b.pem"};
  const auto command = parseGatherCommand(once);
  ASSERT_TRUE(command.ok()) << command.failure().text;
  EXPECT_EQ(command.value().entriesFile, "e.tsv");
  EXPECT_EQ(command.value().inputs.size(), 2u);
  const std::vector<std::string> twice = {"a.pem", "--ct-entries", "e", "--ct-entries", "f"};
  const auto refused = parseGatherCommand(twice);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().text, "--ct-entries given twice");
  const std::vector<std::string> missing = {"a.pem", "--ct-entries"};
  const auto without = parseGatherCommand(missing);
  ASSERT_FALSE(without.ok());
  EXPECT_EQ(without.failure().text, "--ct-entries needs a FILE");
}

// --ct-patience: one DURATION for the run, wherever it stands.
TEST(GatherCommandPatience, ReadsADurationForTheRun) {
  using std::chrono::milliseconds;
  struct PatienceRow {
    std::vector<std::string> arguments;  // before "--ct-log u --ct-key K"
    milliseconds patience;               // when failure is empty
    std::string failure;
  };
  const std::vector<PatienceRow> rows = {
      {{}, std::chrono::minutes(10), ""},
      {{"--ct-patience", "30s"}, std::chrono::seconds(30), ""},
      {{"--ct-patience", "10m"}, std::chrono::minutes(10), ""},
      {{"--ct-patience", "2h"}, std::chrono::hours(2), ""},
      {{"--ct-patience", "0s"}, milliseconds(0), ""},
      // Six digits at most: one more is a typing error.
      {{"--ct-patience", "999999h"}, std::chrono::hours(999999), ""},
      {{"--ct-patience", "1000000s"},
       milliseconds(0),
       "--ct-patience: '1000000s' is not a duration such as 30s, 10m or 2h"},
      // Digits and one unit, nothing else.
      {{"--ct-patience", "30"},
       milliseconds(0),
       "--ct-patience: '30' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "s"},
       milliseconds(0),
       "--ct-patience: 's' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "1d"},
       milliseconds(0),
       "--ct-patience: '1d' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "-5s"},
       milliseconds(0),
       "--ct-patience: '-5s' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "1.5h"},
       milliseconds(0),
       "--ct-patience: '1.5h' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "5 s"},
       milliseconds(0),
       "--ct-patience: '5 s' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "5S"},
       milliseconds(0),
       "--ct-patience: '5S' is not a duration such as 30s, 10m or 2h"},
      {{"--ct-patience", "5s", "--ct-patience", "5s"},
       milliseconds(0),
       "--ct-patience given twice"},
      {{"--ct-patience", ""}, milliseconds(0), "an empty path"},
  };
  for (const PatienceRow& row : rows) {
    std::vector<std::string> arguments = row.arguments;
    for (const char* more : {"--ct-log", "u", "--ct-key", "K"}) arguments.emplace_back(more);
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const auto command = parseGatherCommand(arguments);
    if (!row.failure.empty()) {
      ASSERT_FALSE(command.ok());
      EXPECT_EQ(command.failure().text, row.failure);
      continue;
    }
    ASSERT_TRUE(command.ok()) << command.failure().text;
    EXPECT_EQ(command.value().patience.count(), row.patience.count());
  }
  const auto missing = parseGatherCommand(std::vector<std::string>{"a.pem", "--ct-patience"});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.failure().text, "--ct-patience needs a DURATION");
}

// A log's URL in a usage message shows no password.
TEST(GatherCommandPatience, ShowsNoPasswordInAUsageMessage) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> rows = {
      {{"--ct-log", "https://user:secret@ct.example/log/"},
       "--ct-log https://ct.example/log/ needs --ct-key KEY"},
      {{"--ct-log", "https://user:secret@ct.example/log/", "--ct-key", "K", "--ct-key", "L"},
       "--ct-key given twice for --ct-log https://ct.example/log/"},
  };
  for (const auto& [arguments, failure] : rows) {
    const auto command = parseGatherCommand(arguments);
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.failure().text, failure);
  }
}

}  // namespace
}  // namespace certlist

namespace certlist {
namespace {

// --ct-log-list is the run's, wherever it stands, once; with it a --ct-log needs no key and
// takes none; --list-logs needs it and no input.
TEST(GatherCommandLogList, NamesLogsFromTheList) {
  struct Case {
    std::vector<std::string> arguments;
    std::string failure;  // empty: read
  };
  const std::vector<Case> cases = {
      {{"--ct-log", "Example Argon 2026h1", "--ct-log-list", "list.json"}, ""},
      {{"--ct-log-list", "list.json", "--list-logs"}, ""},
      {{"--list-logs", "--ct-log-list", "list.json"}, ""},
      {{"--list-logs"}, "--list-logs needs --ct-log-list FILE"},
      {{"--ct-log-list", "list.json", "--list-logs", "a.pem"},
       "--list-logs gathers nothing: no inputs with it"},
      {{"--ct-log-list", "a", "--ct-log-list", "b", "--ct-log", "x"}, "--ct-log-list given twice"},
      {{"--ct-log-list"}, "--ct-log-list needs a FILE"},
      {{"--ct-log-list", "list.json", "--ct-log", "x", "--ct-key", "K"},
       "--ct-log x: its key and API come from --ct-log-list"},
      {{"--ct-log-list", "list.json", "--ct-log", "x", "--ct-api", "rfc6962"},
       "--ct-log x: its key and API come from --ct-log-list"},
  };
  for (const Case& row : cases) {
    const auto command = parseGatherCommand(row.arguments);
    SCOPED_TRACE(row.arguments.front() + " " + row.arguments.back());
    if (row.failure.empty()) {
      ASSERT_TRUE(command.ok()) << command.failure().text;
      EXPECT_EQ(command.value().logList, std::optional<std::string>("list.json"));
    } else {
      ASSERT_FALSE(command.ok());
      EXPECT_EQ(command.failure().text, row.failure);
    }
  }
}

}  // namespace
}  // namespace certlist
