// The built certlist-split run as its users run it, and certlist run on each shard it wrote: the
// listings of the shards, one after the other, are the listing of the whole bundle.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "platform/file_identity.h"
#include "splitting/shard_manifest.h"
#include "support/run_tool.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

namespace fs = std::filesystem;

// Anchored at the source tree given by the build, so the examples are found whatever folder the
// tests run in.
const fs::path kExamples = fs::path(CERTLIST_SOURCE_DIR) / "examples";

// Runs the built tool with directory as its working folder, so relative arguments such as "out"
// end up in the test's scratch folder.
ToolRun runSplit(const fs::path& directory, std::vector<std::string> arguments) {
  ToolOptions options;
  options.program = CERTLIST_SPLIT_BINARY;
  options.arguments = std::move(arguments);
  return runTool(directory, options);
}

// Splits the same bundle at three sizes and checks that each result is equivalent to the whole:
// same octets, same listing, and a manifest that agrees with the bundle file.
TEST(SplitEndToEndTest, ShardsOfTheExampleBundleListAsTheBundle) {
  const std::string expected = fileText(kExamples / "expected-output.txt");
  // An absolute path, because the tool runs in the scratch folder and not here.
  const std::string bundle = (kExamples / "cert.der").string();
  // One certificate per shard, two shards (the first two certificates, 1,791 octets, then 844),
  // and one shard.
  for (const auto& [size, shards] :
       std::vector<std::pair<std::string, std::size_t>>{{"1", 4}, {"2K", 2}, {"256M", 1}}) {
    // A size of 1 is less than any certificate, yet each is still written whole, one to a shard.
    // With 2K the limit is 2048: 1791 fits, but 1791 + 844 = 2635 does not, so a second shard
    // starts.
    SCOPED_TRACE("--shard-size " + size);
    ScratchDirectory scratch;
    const ToolRun split = runSplit(scratch.path(), {"--shard-size", size, bundle, "out"});
    ASSERT_EQ(split.ending(), "exit 0") << split.described();
    EXPECT_EQ(split.output, "");
    EXPECT_EQ(split.error, "");

    const fs::path out = scratch.path() / "out";
    const auto manifest = parseManifest(fileText(out / "shards"));
    ASSERT_TRUE(manifest.ok()) << manifest.failure().text;
    const auto identity = fileIdentity(bundle);
    ASSERT_TRUE(identity.ok());
    EXPECT_EQ(manifest.value().bundle, identityText(identity.value()));
    EXPECT_EQ(manifest.value().octets, 2635u);
    EXPECT_EQ(manifest.value().shards.size(), shards);
    std::string listing;
    std::string joined;
    for (std::size_t k = 0; k < shards; ++k) {
      // The name is spelled out here without shardName, so a mistake there cannot hide itself. For
      // k = 3, eleven zeros go before the "3".
      std::string name = std::to_string(k);
      name.insert(0, 12 - name.size(), '0');
      // Run in the shard's own folder, where its cert.der lies, just as for an unsplit bundle.
      const ToolRun list = runTool(out / name);
      ASSERT_EQ(list.ending(), "exit 0") << name << ": " << list.described();
      listing += list.output;
      joined += fileText(out / name / "cert.der");
    }
    // One folder for each shard, plus the manifest.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}),
              static_cast<std::ptrdiff_t>(shards + 1));
    EXPECT_EQ(listing, expected);
    // Joined in name order the shards give back the bundle, so no octet is lost, repeated or
    // moved, which an equal listing alone would not prove.
    EXPECT_EQ(joined, fileText(kExamples / "cert.der"));
  }
}

TEST(SplitEndToEndTest, ReadsStandardInput) {
  // The tests' standard input is empty: no shard, a manifest all the same.
  ScratchDirectory scratch;
  const ToolRun split = runSplit(scratch.path(), {"-", "out"});
  ASSERT_EQ(split.ending(), "exit 0") << split.described();
  // Standard input has no file identity to record, so the bundle line holds "-" instead.
  EXPECT_EQ(fileText(scratch.path() / "out" / "shards"),
            "certlist shards 2\nbundle -\noctets 0\ncount 0\n");
}

TEST(SplitEndToEndTest, FailsWithItsNameAndStatusOne) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "full");
  scratch.write("full/x", {});
  const std::string bundle = (kExamples / "cert.der").string();
  const std::string usage = "usage: certlist-split [--shard-size SIZE] [--progress] BUNDLE DIR\n";
  struct FailingRun {
    std::vector<std::string> arguments;
    std::string errorStart;  // the reason that follows is the system's
    bool usage;
  };
  // The usage text is expected only where the command line itself is wrong; failures met while
  // splitting give just their reason. The rows share one scratch folder. In the last row the
  // parent "no" does not exist, so creating "no/out" fails.
  for (const FailingRun& row : std::vector<FailingRun>{
           {{}, "certlist-split: BUNDLE and DIR are needed\n", true},
           {{"--shard-size", "1.5", bundle, "out"},
            "certlist-split: invalid shard size '1.5'",
            true},
           {{"missing.der", "out"}, "certlist-split: open missing.der: ", false},
           {{bundle, "full"},
            "certlist-split: full: not empty: a split goes into a new or empty folder\n",
            false},
           {{bundle, "no/out"}, "certlist-split: create no/out: ", false}}) {
    const ToolRun split = runSplit(scratch.path(), row.arguments);
    SCOPED_TRACE(row.errorStart);
    EXPECT_EQ(split.ending(), "exit 1");
    EXPECT_EQ(split.output, "");
    EXPECT_TRUE(split.error.starts_with(row.errorStart)) << split.error;
    EXPECT_EQ(split.error.find(usage) != std::string::npos, row.usage) << split.error;
    EXPECT_EQ(split.error.back(), '\n');
  }
  // Checked after all the rows, since more than one of them names "out" and none may create it.
  EXPECT_FALSE(fs::exists(scratch.path() / "out"));
}

// Help that was asked for is a success: it goes to standard output with status 0, while the usage
// text after a mistake goes to standard error with status 1.
TEST(SplitEndToEndTest, HelpGoesToStandardOutput) {
  ScratchDirectory scratch;
  const ToolRun help = runSplit(scratch.path(), {"--help"});
  EXPECT_EQ(help.ending(), "exit 0");
  EXPECT_TRUE(help.output.starts_with(
      "usage: certlist-split [--shard-size SIZE] [--progress] BUNDLE DIR\n"))
      << help.output;
  EXPECT_EQ(help.error, "");
}

}  // namespace
}  // namespace certlist::testing
