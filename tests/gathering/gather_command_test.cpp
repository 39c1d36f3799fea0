#include "gathering/gather_command.h"

#include <gtest/gtest.h>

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
        CommandRow{{}, "", {}, false, "no INPUT, --system or --store given"},
        CommandRow{{"-o", "x.der"}, "", {}, false, "no INPUT, --system or --store given"},
        CommandRow{{"a.pem", "-o"}, "", {}, false, "-o needs a FILE"},
        CommandRow{{"--store"}, "", {}, false, "--store needs a NAME"},
        CommandRow{{"-o", "", "a.pem"}, "", {}, false, "an empty path"},
        CommandRow{{""}, "", {}, false, "an empty path"},
        CommandRow{{"-x", "a.pem"}, "", {}, false, "unknown option '-x'"}));

}  // namespace
}  // namespace certlist
