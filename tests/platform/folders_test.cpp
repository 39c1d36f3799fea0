/*
 * Tests the folder operations against a real scratch directory: creating a folder, telling whether
 * one is empty, renaming an entry and syncing a folder. Expected failures are checked for the
 * operation and path they begin with, and not for the system's reason after the colon, which
 * differs between platforms. Each test makes its own scratch directory, so none depends on what
 * another left behind.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::hex;
using testing::ScratchDirectory;

TEST(FoldersTest, CreatesOrFindsAFolder) {
  ScratchDirectory scratch;
  scratch.write("file", hex("30 00"));
  const std::string folder = (scratch.path() / "shards").string();

  auto created = createFolder(folder);
  ASSERT_TRUE(created.ok()) << created.failure().text;
  EXPECT_EQ(created.value(), FolderCreation::kCreated);
  // The same call again must succeed and report that the folder existed, which lets a caller tell
  // a new folder from one it has to inspect.
  created = createFolder(folder);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created.value(), FolderCreation::kExisted);
  // A file of that name is there too: whether it is a folder is folderIsEmpty's to find.
  created = createFolder((scratch.path() / "file").string());
  ASSERT_TRUE(created.ok());
  EXPECT_EQ(created.value(), FolderCreation::kExisted);

  // The parent is missing as well. Only the last part of a path is created, so this fails instead
  // of making both folders.
  const std::string orphan = (scratch.path() / "missing" / "shards").string();
  created = createFolder(orphan);
  ASSERT_FALSE(created.ok());
  EXPECT_TRUE(created.failure().text.starts_with("create " + orphan + ": "))
      << created.failure().text;
}

TEST(FoldersTest, TellsAnEmptyFolder) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "empty");
  fs::create_directory(scratch.path() / "full");
  // The only thing inside is itself an empty folder: any entry makes a folder count as full, not
  // just files.
  fs::create_directory(scratch.path() / "full" / "000000000000");
  scratch.write("file", hex("30 00"));

  auto empty = folderIsEmpty((scratch.path() / "empty").string());
  ASSERT_TRUE(empty.ok()) << empty.failure().text;
  EXPECT_TRUE(empty.value());
  empty = folderIsEmpty((scratch.path() / "full").string());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value());

  // A file and a missing path are failures, not answers of false, and both are reported as a
  // failed open.
  for (const char* name : {"file", "missing"}) {
    const std::string path = (scratch.path() / name).string();
    empty = folderIsEmpty(path);
    ASSERT_FALSE(empty.ok()) << name;
    EXPECT_TRUE(empty.failure().text.starts_with("open " + path + ": ")) << empty.failure().text;
  }
}

// Moves a folder and a file from a dotted .partial name to the final one. The folder's content
// must arrive with it and the old name must be gone, so that the final name appears only with
// everything in place.
TEST(FoldersTest, RenamesFilesAndFolders) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / ".000000000000.partial");
  scratch.write(".000000000000.partial/cert.der", hex("30 00"));
  scratch.write(".shards.partial", hex("0A"));
  const fs::path root = scratch.path();

  ASSERT_TRUE(
      renameEntry((root / ".000000000000.partial").string(), (root / "000000000000").string())
          .ok());
  // The 2 octets are the "30 00" written under the old name.
  EXPECT_EQ(fs::file_size(root / "000000000000" / "cert.der"), 2u);
  EXPECT_FALSE(fs::exists(root / ".000000000000.partial"));
  ASSERT_TRUE(renameEntry((root / ".shards.partial").string(), (root / "shards").string()).ok());
  EXPECT_TRUE(fs::exists(root / "shards"));

  const std::string from = (root / "missing").string();
  const std::string to = (root / "other").string();
  // A failed rename names both paths, since either of them can be the cause.
  const Check renamed = renameEntry(from, to);
  ASSERT_FALSE(renamed.ok());
  EXPECT_TRUE(renamed.failure().text.starts_with("rename " + from + " to " + to + ": "))
      << renamed.failure().text;
}

// Success can only be checked by the result, as the effect of a sync on the disk is not visible to
// a test.
TEST(FoldersTest, SyncsAFolder) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "shards");
  scratch.write("shards/cert.der", hex("30 00"));
  const Check synced = syncFolder((scratch.path() / "shards").string());
  EXPECT_TRUE(synced.ok()) << synced.failure().text;
#ifndef _WIN32
  // On Windows the renames were written through and nothing is opened here.
  const std::string missing = (scratch.path() / "missing").string();
  const Check failed = syncFolder(missing);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.failure().text.starts_with("open " + missing + ": ")) << failed.failure().text;
#endif
}

}  // namespace
}  // namespace certlist
