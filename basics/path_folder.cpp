/*
 * Splits the folder off a path by its text alone, without asking the file system: folderPartOf
 * cuts after the last separator of the given style, and folderOf turns an empty cut into a path
 * that can be opened.
 */
#include "basics/path_folder.h"

namespace certlist {

namespace {

constexpr std::string_view kPosixSeparators = "/";
constexpr std::string_view kWindowsSeparators = "\\/";
constexpr std::size_t kDriveLength = 2;  // "C:"
constexpr const char* kWorkingFolder = ".";

bool isAsciiLetter(char character) {
  return (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z');
}

}  // namespace

std::string_view folderPartOf(std::string_view path, PathStyle style) {
  const std::string_view separators =
      style == PathStyle::kWindows ? kWindowsSeparators : kPosixSeparators;
  const std::size_t last = path.find_last_of(separators);
  if (last != std::string_view::npos) return path.substr(0, last + 1);
  // Only a path without a separator gets here; "C:/b" has already been cut after its slash.
  if (style == PathStyle::kWindows && path.size() >= kDriveLength && isAsciiLetter(path[0]) &&
      path[1] == ':') {
    return path.substr(0, kDriveLength);
  }
  return {};
}

std::string folderOf(std::string_view path, PathStyle style) {
  const std::string_view part = folderPartOf(path, style);
  return part.empty() ? std::string(kWorkingFolder) : std::string(part);
}

}  // namespace certlist
