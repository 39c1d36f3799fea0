#pragma once

#include <string>

#include "basics/result.h"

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
// not at all. Fails with "rename FROM to TO: REASON". Durable only after syncFolder on the
// folder that holds to.
[[nodiscard]] Check renameEntry(const std::string& from, const std::string& to);

// Gives the file at from the name to, replacing a file of that name, in one step. Fails with
// "rename FROM to TO: REASON".
[[nodiscard]] Check replaceFile(const std::string& from, const std::string& to);

// The folder that holds the entry at path, as this system writes paths (folderOf in
// basics/path_folder.h): "a/" for "a/b", "." for a bare name.
[[nodiscard]] std::string folderHolding(const std::string& path);

// Removes the file at path. Fails with "remove PATH: REASON".
[[nodiscard]] Check removeFile(const std::string& path);

// Removes the folder at path and everything in it, links not followed; nothing of that name is
// no failure. Fails with "remove PATH: REASON".
[[nodiscard]] Check removeFolderTree(const std::string& path);

// Waits until the entries of the folder at path (files and folders created in it, renamed into
// or out of it) are on the storage device, so that they survive a power loss; what the files
// hold is each file's own flush. On Windows renameEntry writes its change through already and
// NTFS journals folder changes in order, so nothing is left to wait for. Fails with
// "sync PATH: REASON".
[[nodiscard]] Check syncFolder(const std::string& path);

}  // namespace certlist
