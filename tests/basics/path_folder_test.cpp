/*
 * Checks how a path is cut after its last separator, under POSIX and Windows rules on whatever
 * system runs the test, since the style is an argument. Each row goes through two functions that
 * differ where the path names no folder: folderPartOf gives an empty text, folderOf gives ".".
 */
#include "basics/path_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

struct PathRow {
  PathStyle style;
  std::string path;
  std::string folderPart;  // folderPartOf
  std::string folder;      // folderOf
};

TEST(PathFolderTest, TakesTheFolderOfAPath) {
  // The separator stays on the result, so the folder part and the last name joined give the path
  // again. In the Windows "C:b" the colon ends the folder part, and no slash is added after it:
  // "C:\" would be the root of the drive, another folder.
  const std::vector<PathRow> rows = {
      // POSIX: '/' alone separates.
      {PathStyle::kPosix, "a/b", "a/", "a/"},
      {PathStyle::kPosix, "b", "", "."},
      {PathStyle::kPosix, "/b", "/", "/"},
      {PathStyle::kPosix, "a/b/", "a/b/", "a/b/"},
      {PathStyle::kPosix, "../b", "../", "../"},
      {PathStyle::kPosix, "dir\\b", "", "."},
      {PathStyle::kPosix, "C:b", "", "."},
      {PathStyle::kPosix, "", "", "."},
      // Windows: either slash separates, and a drive letter leads.
      {PathStyle::kWindows, "a/b", "a/", "a/"},
      {PathStyle::kWindows, "b", "", "."},
      {PathStyle::kWindows, "/b", "/", "/"},
      {PathStyle::kWindows, "dir\\b", "dir\\", "dir\\"},
      {PathStyle::kWindows, "C:\\x\\b", "C:\\x\\", "C:\\x\\"},
      {PathStyle::kWindows, "C:\\b", "C:\\", "C:\\"},
      {PathStyle::kWindows, "C:b", "C:", "C:"},
      {PathStyle::kWindows, "z:b", "z:", "z:"},
      {PathStyle::kWindows, "a\\b/c", "a\\b/", "a\\b/"},
      {PathStyle::kWindows, "\\\\server\\share\\b", "\\\\server\\share\\", "\\\\server\\share\\"},
      // No drive: a colon after a longer name, or after no letter.
      {PathStyle::kWindows, "CC:b", "", "."},
      {PathStyle::kWindows, "1:b", "", "."},
      {PathStyle::kWindows, "C", "", "."},
      {PathStyle::kWindows, "", "", "."},
  };
  for (const PathRow& row : rows) {
    SCOPED_TRACE((row.style == PathStyle::kPosix ? "POSIX " : "Windows ") + row.path);
    EXPECT_EQ(folderPartOf(row.path, row.style), row.folderPart);
    EXPECT_EQ(folderOf(row.path, row.style), row.folder);
  }
}

}  // namespace
}  // namespace certlist
