#pragma once

#include <filesystem>
#include <string>

#include "support/der_builder.h"

namespace certlist::testing {

// A fresh, empty directory under the system's temporary directory, removed with all it holds.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file of that name in the directory.
  void write(const std::string& name, const Octets& content) const;

 private:
  std::filesystem::path path_;
};

}  // namespace certlist::testing
