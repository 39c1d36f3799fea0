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

// The whole content of a file, octets as they stand (in a scratch directory, as a rule: what a
// tool wrote there); empty when it cannot be read.
Octets fileOctets(const std::filesystem::path& path);
// The same as text, for comparing with expected texts.
std::string fileText(const std::filesystem::path& path);

}  // namespace certlist::testing
