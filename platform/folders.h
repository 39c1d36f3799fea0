#pragma once

#include <string>

#include "der/result.h"

namespace certlist {

// What createFolder found.
enum class FolderCreation {
  kCreated,  // a new, empty folder
  kExisted,  // something of that name was there already, folder or not: nothing was changed
};

// Creates the folder at path; its parent must exist. Fails with "create PATH: REASON".
[[nodiscard]] Result<FolderCreation> createFolder(const std::string& path);

// Whether the folder at path holds no entry. Fails with "open PATH: REASON" (as when path is
// not a folder) or "read PATH: REASON".
[[nodiscard]] Result<bool> folderIsEmpty(const std::string& path);

// Gives the file or folder at from the name to, in one step: it shows whole under its new name or
// not at all. Fails with "rename FROM to TO: REASON".
[[nodiscard]] Check renameEntry(const std::string& from, const std::string& to);

// Gives the file at from the name to, replacing a file of that name, in one step. Fails with
// "rename FROM to TO: REASON".
[[nodiscard]] Check replaceFile(const std::string& from, const std::string& to);

// Removes the file at path. Fails with "remove PATH: REASON".
[[nodiscard]] Check removeFile(const std::string& path);

}  // namespace certlist
