/*
 * Checks the split command in two stages: a table of argument lists fixes what the parser accepts
 * and how it words each refusal, then whole splits run in scratch folders. The runs fill in the
 * command by hand, so they do not depend on the parser. They compare the written shards and
 * manifest octet for octet, and check that a split that fails early leaves the disk as it was.
 */
#include "splitting/split_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.h"
#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::cat;
using testing::fileText;
using testing::hex;
using testing::Octets;
using testing::ScratchDirectory;

// One argument list and its outcome. When problem is not empty only the message is compared, so
// the remaining fields of such a row are mere fillers.
struct CommandRow {
  std::vector<std::string_view> arguments;
  const char* problem;  // empty when accepted
  bool help;
  std::uint64_t shardSize;
  const char* bundle;
  const char* folder;
};

// GoogleTest calls this to describe a failing row; the quotes keep an empty argument visible.
void PrintTo(const CommandRow& row, std::ostream* out) {
  for (const auto argument : row.arguments) *out << "'" << argument << "' ";
}

class SplitCommandTest : public ::testing::TestWithParam<CommandRow> {};

TEST_P(SplitCommandTest, Parses) {
  const CommandRow& row = GetParam();
  const auto command = parseSplitCommand(row.arguments);
  if (std::string_view(row.problem).empty()) {
    ASSERT_TRUE(command.ok()) << command.failure().text;
    EXPECT_EQ(command.value().help, row.help);
    EXPECT_EQ(command.value().shardSize, row.shardSize);
    EXPECT_EQ(command.value().bundle, row.bundle);
    EXPECT_EQ(command.value().folder, row.folder);
  } else {
    ASSERT_FALSE(command.ok());
    EXPECT_EQ(command.failure().text, row.problem);
  }
}

// 256 * 1048576 = 268435456 octets, the size expected wherever a row gives none.
constexpr std::uint64_t k256M = std::uint64_t{256} << 20;

// The last --shard-size wins, so 1 followed by 2K gives 2048. --help ends the parsing with
// success: the lone "b" after it is not reported as a missing DIR, and bundle and folder stay
// empty. Options count only before the first path, which is why "b d --shard-size 1" has too many
// arguments.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SplitCommandTest,
    ::testing::Values(
        // BUNDLE and DIR, with the default size or one given; "-" is standard input.
        CommandRow{{"bundle.der", "out"}, "", false, k256M, "bundle.der", "out"},
        CommandRow{{"--shard-size", "1", "b", "d"}, "", false, 1, "b", "d"},
        CommandRow{{"--shard-size", "16M", "-", "d"}, "", false, 16 << 20, "-", "d"},
        CommandRow{
            {"--shard-size", "1", "--shard-size", "2K", "b", "d"}, "", false, 2048, "b", "d"},
        // "--" ends the options, so a path may begin with a hyphen.
        CommandRow{{"--", "-b", "--d"}, "", false, k256M, "-b", "--d"},
        CommandRow{{"--help"}, "", true, k256M, "", ""},
        CommandRow{{"--shard-size", "1", "--help", "b"}, "", true, 1, "", ""},
        // What is wrong is named.
        CommandRow{{}, "BUNDLE and DIR are needed", false, 0, "", ""},
        CommandRow{{"b"}, "BUNDLE and DIR are needed", false, 0, "", ""},
        CommandRow{{"b", "d", "e"}, "too many arguments", false, 0, "", ""},
        CommandRow{{"b", "d", "--shard-size", "1"}, "too many arguments", false, 0, "", ""},
        CommandRow{{"--shard-size"}, "--shard-size needs a SIZE", false, 0, "", ""},
        CommandRow{{"--shard-size", "0", "b", "d"},
                   "invalid shard size '0': decimal octets, at least 1, with K, M or G for "
                   "powers of 1024",
                   false,
                   0,
                   "",
                   ""},
        CommandRow{
            {"--shard-size=1", "b", "d"}, "unknown option '--shard-size=1'", false, 0, "", ""},
        CommandRow{{"-s", "1", "b", "d"}, "unknown option '-s'", false, 0, "", ""},
        CommandRow{{"", "d"}, "an empty path", false, 0, "", ""}));

// Built from the iterators, so zero octets such as the one in "30 00" do not cut the string short.
std::string asString(const Octets& octets) {
  return std::string(octets.begin(), octets.end());
}

// The bundle is 5 + 2 + 5 + 1 = 13 octets and a shard holds up to 7. The first two elements fill a
// shard exactly, and the third would make 12, so it starts the next. The last octet is an
// identifier with no length after it; it gets a shard of its own although 5 + 1 = 6 would fit.
TEST(RunSplitTest, WritesShardsThenTheManifest) {
  ScratchDirectory scratch;
  const Octets first = hex("30 03 02 01 07");
  const Octets second = hex("30 00");
  const Octets tail = hex("0A");
  scratch.write("bundle.der", cat({first, second, first, tail}));
  SplitCommand command;
  command.shardSize = 7;
  command.bundle = (scratch.path() / "bundle.der").string();
  command.folder = (scratch.path() / "out").string();
  const Check split = runSplit(command);
  ASSERT_TRUE(split.ok()) << split.failure().text;

  const fs::path out = scratch.path() / "out";
  EXPECT_EQ(fileText(out / "000000000000" / "cert.der"), asString(cat({first, second})));
  EXPECT_EQ(fileText(out / "000000000001" / "cert.der"), asString(first));
  EXPECT_EQ(fileText(out / "000000000002" / "cert.der"), asString(tail));
  // Taken from the bundle after the split, so this matches the manifest only while nothing changes
  // the file in between.
  const auto identity = fileIdentity(command.bundle);
  ASSERT_TRUE(identity.ok());
  EXPECT_EQ(fileText(out / "shards"), "certlist shards 2\nbundle " +
                                          identityText(identity.value()) +
                                          "\noctets 13\ncount 3\n"
                                          "000000000000 7 2\n000000000001 5 1\n000000000002 1 1\n");
  // Three shard folders and the manifest make four entries; a leftover temporary name would show
  // up here.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos);
    ++entries;
  }
  EXPECT_EQ(entries, 4u);
}

TEST(RunSplitTest, AnEmptyBundleGivesOnlyTheManifest) {
  ScratchDirectory scratch;
  scratch.write("empty.der", {});
  SplitCommand command;
  command.bundle = (scratch.path() / "empty.der").string();
  command.folder = (scratch.path() / "out").string();
  ASSERT_TRUE(runSplit(command).ok());
  const auto identity = fileIdentity(command.bundle);
  ASSERT_TRUE(identity.ok());
  EXPECT_EQ(
      fileText(scratch.path() / "out" / "shards"),
      "certlist shards 2\nbundle " + identityText(identity.value()) + "\noctets 0\ncount 0\n");
  // The manifest is the one entry: no octets means no shard, not an empty shard.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "out"), {}), 1);
}

TEST(RunSplitTest, FailsBeforeWritingAnything) {
  ScratchDirectory scratch;
  scratch.write("bundle.der", hex("30 00"));
  fs::create_directory(scratch.path() / "used");
  // An empty file is enough to make the folder count as used.
  scratch.write("used/shards", {});

  // A bundle that cannot be opened: the folder is not made.
  SplitCommand missing;
  missing.bundle = (scratch.path() / "missing.der").string();
  missing.folder = (scratch.path() / "out").string();
  Check split = runSplit(missing);
  ASSERT_FALSE(split.ok());
  // Only the start is compared, because the reason after the colon comes from the system.
  EXPECT_TRUE(split.failure().text.starts_with("open " + missing.bundle + ": "))
      << split.failure().text;
  // This holds only if the bundle is opened before the folder is created.
  EXPECT_FALSE(fs::exists(scratch.path() / "out"));

  // A folder that holds anything, if only another split's manifest, is left alone.
  SplitCommand used;
  used.bundle = (scratch.path() / "bundle.der").string();
  used.folder = (scratch.path() / "used").string();
  split = runSplit(used);
  ASSERT_FALSE(split.ok());
  EXPECT_EQ(split.failure().text,
            used.folder + ": not empty: a split goes into a new or empty folder");
  // Still one entry, so the refusal came before any shard or temporary file was added.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "used"), {}), 1);
}

}  // namespace
}  // namespace certlist
