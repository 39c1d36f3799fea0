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
                   "an empty path"}));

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

}  // namespace
}  // namespace certlist
