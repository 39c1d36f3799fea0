#include "platform/replacing_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::fileText;
using testing::ScratchDirectory;

// How a row's file ends.
enum class Ending { kCommit, kDiscard, kDestroy };

struct ReplacementRow {
  std::string label;
  Replacement replacement;
  std::function<void(const fs::path& folder, const fs::path& target)> prepare;
  Ending ending;
  // The failure's text up to its reason, COMPANION, TARGET and FOLDER standing for the paths;
  // empty for none.
  std::string failureStart;
  std::string after;  // the target's folder, as folderState gives it
};

void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The entries of folder in the order of their names, "NAME=CONTENT" for a file and "NAME/" for a
// folder, separated by "; ".
std::string folderState(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    entries[name] = entry.is_directory() ? name + "/" : name + "=" + fileText(entry.path());
  }
  std::string state;
  for (const auto& [name, entry] : entries) state += (state.empty() ? "" : "; ") + entry;
  return state;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Whether a folder made unreadable can still be listed, as by a process that permissions do not
// bind (root).
bool unreadableInVain(const fs::path& folder) {
  if ((fs::status(folder).permissions() & fs::perms::owner_read) != fs::perms::none) return false;
  std::error_code error;
  const fs::directory_iterator listing(folder, error);
  return !error;
}

TEST(ReplacingFileTest, ReplacesWholeOrLeavesTheTargetAsItWas) {
  const auto nothing = [](const fs::path&, const fs::path&) {};
  const auto oldFile = [](const fs::path&, const fs::path& target) {
    writeText(target, "as it was");
  };
  const auto emptyFile = [](const fs::path&, const fs::path& target) { writeText(target, ""); };
  const auto folderThere = [](const fs::path&, const fs::path& target) {
    fs::create_directory(target);
  };
  const auto companionTaken = [](const fs::path&, const fs::path& target) {
    writeText(target, "as it was");
    writeText(target.string() + ".0badcafe.partial", "another's");
  };
  const auto kCommit = Ending::kCommit;
  const auto kDurable = Replacement::kDurable;
  std::vector<ReplacementRow> rows = {
      // Replaced, or made where nothing was.
      {"a new file", kDurable, nothing, kCommit, "", "cert.der=new text"},
      {"a file replaced", kDurable, oldFile, kCommit, "", "cert.der=new text"},
      {"an empty file replaced", kDurable, emptyFile, kCommit, "", "cert.der=new text"},
      {"replaced, not flushed", Replacement::kAtomic, oldFile, kCommit, "", "cert.der=new text"},
      // Given up: the companion removed, the target as it was.
      {"discarded", kDurable, oldFile, Ending::kDiscard, "", "cert.der=as it was"},
      {"neither committed nor discarded", kDurable, oldFile, Ending::kDestroy, "",
       "cert.der=as it was"},
      {"a rename that fails: a folder at the target", kDurable, folderThere, kCommit,
       "rename COMPANION to TARGET: ", "cert.der/"},
      // The companion cannot be made: nothing is left, and a file of its name is not touched.
      {"a companion of that name already", kDurable, companionTaken, kCommit,
       "create COMPANION: ", "cert.der=as it was; cert.der.0badcafe.partial=another's"},
  };
#ifndef _WIN32
  // A folder that cannot be opened to be synced (no read permission): a durable replacement
  // fails before the rename, one that does not sync is made.
  const auto unreadable = [](const fs::path& folder, const fs::path& target) {
    writeText(target, "as it was");
    fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);
  };
  rows.push_back({"a folder that cannot be synced", kDurable, unreadable, kCommit,
                  "open FOLDER: ", "cert.der=as it was"});
  rows.push_back({"a folder that cannot be synced, no sync asked", Replacement::kAtomic, unreadable,
                  kCommit, "", "cert.der=new text"});
#endif
  for (const ReplacementRow& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDirectory scratch;
    const fs::path folder = scratch.path() / "out";
    fs::create_directory(folder);
    const fs::path target = folder / "cert.der";
    const std::string companion = target.string() + ".0badcafe.partial";
    row.prepare(folder, target);
    if (unreadableInVain(folder)) {
      fs::permissions(folder, fs::perms::owner_all);
      GTEST_LOG_(INFO) << "skipped: permissions are not enforced for this process";
      continue;
    }

    Check outcome;
    {
      auto file = ReplacingFile::create(target.string(), companion, row.replacement);
      if (!file.ok()) {
        outcome = std::move(file.failure());
      } else {
        EXPECT_EQ(file.value().companion(), companion);
        ASSERT_TRUE(file.value().write(testing::view(testing::text("new text"))).ok());
        if (row.ending == Ending::kCommit) outcome = file.value().commit();
        if (row.ending == Ending::kDiscard) file.value().discard();
      }
    }
    fs::permissions(folder, fs::perms::owner_all);

    std::string expected = row.failureStart;
    replaceAll(expected, "COMPANION", companion);
    replaceAll(expected, "TARGET", target.string());
    replaceAll(expected, "FOLDER", folder.string() + "/");
    if (expected.empty()) {
      EXPECT_TRUE(outcome.ok()) << outcome.failure().text;
    } else {
      ASSERT_FALSE(outcome.ok());
      EXPECT_TRUE(outcome.failure().text.starts_with(expected)) << outcome.failure().text;
    }
    EXPECT_EQ(folderState(folder), row.after);
  }
}

TEST(ReplacingFileTest, ReplacesWithAText) {
  ScratchDirectory scratch;
  const fs::path target = scratch.path() / "verdict";
  const std::string companion = target.string() + ".partial";
  // Zero octets are text too.
  const std::string text("certlist\0verdict\n", 17);
  for (const Replacement replacement : {Replacement::kDurable, Replacement::kAtomic}) {
    const Check replaced = replaceWithText(target.string(), companion, text, replacement);
    ASSERT_TRUE(replaced.ok()) << replaced.failure().text;
    EXPECT_EQ(fileText(target), text);
    EXPECT_FALSE(fs::exists(companion));
  }
  const std::string orphan = (scratch.path() / "missing" / "verdict").string();
  const Check failed = replaceWithText(orphan, orphan + ".partial", text, Replacement::kAtomic);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.failure().text.starts_with("create " + orphan + ".partial: "))
      << failed.failure().text;
}

}  // namespace
}  // namespace certlist
