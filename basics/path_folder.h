#pragma once

#include <string>
#include <string_view>

namespace certlist {

// How a system writes paths.
enum class PathStyle {
  kPosix,    // entries separated by '/'
  kWindows,  // by '\\' or '/'; "C:" before the first entry names a drive
};

// The front of path that names the folder holding its last entry, separator and all: "a/" of
// "a/b", "/" of "/b"; on Windows also "C:\\x\\" of "C:\\x\\b" and "C:" of "C:b" (the drive's
// current folder). Empty for a bare name, which lies in the working folder. A relative link
// target is read from this front.
[[nodiscard]] std::string_view folderPartOf(std::string_view path, PathStyle style);

// The folder that holds the entry at path, as a path that can be opened: folderPartOf, or "."
// for a bare name.
[[nodiscard]] std::string folderOf(std::string_view path, PathStyle style);

}  // namespace certlist
