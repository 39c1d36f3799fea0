/*
 * Drives ShardFolder on a real file system and looks at what stands in the folder after each step.
 * The order of calls is prepare, then beginShard, append and finishShard for each shard, and
 * writeManifest at the end. Finished shards keep hidden .partial names until they are settled: by
 * a call to settleFinishedShards, by the 256th waiting shard or by the manifest. The tests tell
 * these states apart by entry names alone, then compare file contents.
 */
#include "splitting/shard_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::hex;
using testing::Octets;
using testing::ScratchDirectory;
using testing::view;

// The names in a folder, sorted.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory iterator gives no fixed order, so sorting makes the lists comparable. "." sorts
  // before the digits and the digits before letters: .partial folders come first, then shards,
  // then the manifest.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ShardFolderTest, TakesANewOrEmptyFolder) {
  ScratchDirectory scratch;
  const fs::path created = scratch.path() / "new";
  ASSERT_TRUE(ShardFolder::prepare(created.string()).ok());
  EXPECT_TRUE(fs::is_directory(created));
  // The folder just made, empty, is taken again.
  EXPECT_TRUE(ShardFolder::prepare(created.string()).ok());
}

TEST(ShardFolderTest, RefusesWhatIsNoNewOrEmptyFolder) {
  ScratchDirectory scratch;
  scratch.write("file", hex("30 00"));
  fs::create_directory(scratch.path() / "full");
  scratch.write("full/cert.der", hex("30 00"));
  fs::create_directory(scratch.path() / "hidden");
  scratch.write("hidden/.partial", {});

  const std::string full = (scratch.path() / "full").string();
  auto refused = ShardFolder::prepare(full);
  ASSERT_FALSE(refused.ok());
  // Compared whole, since this message holds no system wording.
  EXPECT_EQ(refused.failure().text, full + ": not empty: a split goes into a new or empty folder");

  const std::string hidden = (scratch.path() / "hidden").string();
  EXPECT_FALSE(ShardFolder::prepare(hidden).ok()) << "a hidden entry is an entry";

  // The reasons are the system's; the operation and the path lead.
  const std::string file = (scratch.path() / "file").string();
  const auto notAFolder = ShardFolder::prepare(file);
  ASSERT_FALSE(notAFolder.ok());
  EXPECT_TRUE(notAFolder.failure().text.starts_with("open " + file + ": "))
      << notAFolder.failure().text;

  const std::string orphan = (scratch.path() / "missing" / "shards").string();
  const auto noParent = ShardFolder::prepare(orphan);
  ASSERT_FALSE(noParent.ok());
  EXPECT_TRUE(noParent.failure().text.starts_with("create " + orphan + ": "))
      << noParent.failure().text;
  // Only the last folder of a path is made: a missing parent is an error, and the failed prepare
  // leaves no part of the path behind.
  EXPECT_FALSE(fs::exists(scratch.path() / "missing"));
}

// A shard shows under its own name only once written, flushed and closed; until then it is a
// .partial folder. Finished shards are renamed together when settled, and the manifest comes
// last.
TEST(ShardFolderTest, RenamesShardsWhenWholeAndSettled) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "shards";
  auto folder = ShardFolder::prepare(root.string());
  ASSERT_TRUE(folder.ok());
  // A reference into the result, so folder must outlive every use of shards.
  ShardFolder& shards = folder.value();

  const Octets first = hex("30 01 AA 30 00");
  const Octets second = hex("30 02 BB CC");
  ASSERT_TRUE(shards.beginShard(0).ok());
  ASSERT_TRUE(shards.append(view(first).first(3)).ok());
  ASSERT_TRUE(shards.append(view(first).subspan(3)).ok());
  EXPECT_EQ(entries(root), (std::vector<std::string>{".000000000000.partial"}));
  EXPECT_EQ(entries(root / ".000000000000.partial"), (std::vector<std::string>{"cert.der"}));
  // The argument is the certificate count, taken as given: this shard holds two elements, 30 01 AA
  // and 30 00, yet the manifest below records 1. Its size, 5, comes from the two appends of 3 and
  // 2 octets.
  ASSERT_TRUE(shards.finishShard(1).ok());
  EXPECT_EQ(entries(root), (std::vector<std::string>{".000000000000.partial"}));

  ASSERT_TRUE(shards.beginShard(1).ok());
  ASSERT_TRUE(shards.append(view(second)).ok());
  ASSERT_TRUE(shards.finishShard(1).ok());
  EXPECT_EQ(entries(root),
            (std::vector<std::string>{".000000000000.partial", ".000000000001.partial"}));

  // As after a failed split: the finished shards take their names, the one begun stays hidden.
  ASSERT_TRUE(shards.beginShard(2).ok());
  ASSERT_TRUE(shards.append(view(second)).ok());
  // Settling while shard 2 is still open must neither rename it nor end it: its finishShard still
  // succeeds afterwards.
  ASSERT_TRUE(shards.settleFinishedShards().ok());
  EXPECT_EQ(entries(root),
            (std::vector<std::string>{".000000000002.partial", "000000000000", "000000000001"}));
  ASSERT_TRUE(shards.finishShard(1).ok());

  // The totals are 3 shards and 5 + 4 + 4 = 13 octets. Shard 2 was finished after the last
  // settling, so this call also has to give it its final name.
  ASSERT_TRUE(shards.writeManifest({3, 13}, "-").ok());
  EXPECT_EQ(entries(root),
            (std::vector<std::string>{"000000000000", "000000000001", "000000000002", "shards"}));
  // The length is given because the content ends in a zero octet: built from the literal alone,
  // the string would stop there and hold 4 octets.
  EXPECT_EQ(fileText(root / "000000000000" / "cert.der"), std::string("\x30\x01\xAA\x30\x00", 5));
  EXPECT_EQ(fileText(root / "000000000001" / "cert.der"), "\x30\x02\xBB\xCC");
  EXPECT_EQ(fileText(root / "000000000002" / "cert.der"), "\x30\x02\xBB\xCC");
  EXPECT_EQ(fileText(root / "shards"),
            "certlist shards 2\nbundle -\noctets 13\ncount 3\n"
            "000000000000 5 1\n000000000001 4 1\n000000000002 4 1\n");
}

// Small shards are flushed and renamed 256 at a time, without waiting for the manifest.
TEST(ShardFolderTest, SettlesEvery256Shards) {
  ScratchDirectory scratch;
  const fs::path root = scratch.path() / "shards";
  auto folder = ShardFolder::prepare(root.string());
  ASSERT_TRUE(folder.ok());
  ShardFolder& shards = folder.value();
  const Octets certificate = hex("30 00");
  // Counts settled shards only. No manifest is written in this test, so every name without a
  // leading dot is a shard.
  const auto named = [&root] {
    std::size_t count = 0;
    for (const std::string& name : entries(root)) {
      if (!name.starts_with(".")) ++count;
    }
    return count;
  };
  // Indexes run from 0, so index 255 finishes the 256th shard and fills the batch. Index 256 then
  // starts the next one and stays hidden, which shows that the count begins anew.
  for (std::uint64_t index = 0; index < 257; ++index) {
    ASSERT_TRUE(shards.beginShard(index).ok());
    ASSERT_TRUE(shards.append(view(certificate)).ok());
    ASSERT_TRUE(shards.finishShard(1).ok());
    if (index == 254) {
      EXPECT_EQ(named(), 0u);  // one short of a batch
    } else if (index == 255) {
      EXPECT_EQ(named(), 256u);
    }
  }
  // 256 settled and 1 waiting: a rename replaces the hidden entry and leaves no second one beside
  // it.
  EXPECT_EQ(entries(root).size(), 257u);
  EXPECT_EQ(named(), 256u);
  EXPECT_EQ(entries(root).front(), ".000000000256.partial");
}

}  // namespace
}  // namespace certlist
