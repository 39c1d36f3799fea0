#pragma once

// Runs the built tool as a separate process, in a directory of the test's choosing, and
// captures what it writes to each standard stream and how it ended.

#include <filesystem>
#include <string>
#include <vector>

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

// Where the tool's standard output goes.
enum class OutputEnd {
  kCaptured,                   // a pipe read to its end
  kClosed,                     // descriptor 1 is not open at all
  kPipeWithoutReader,          // a pipe whose read end was closed before the tool started
  kReaderLeavesAfterFirstLine  // a pipe whose reader takes one line, then closes its end
};

struct ToolOptions {
  std::vector<std::string> arguments;
  OutputEnd output = OutputEnd::kCaptured;
  std::size_t addressSpaceLimit = 0;  // octets of address space the tool may map; 0: no limit
};

struct ToolRun {
  std::string output;  // what the reader took from standard output
  std::string error;
  bool exited = false;  // ended by exit, not by a signal
  int exitStatus = -1;  // when exited
  int signal = 0;       // the signal that ended it, when not exited

  // "exit 2" or "killed by signal 13", for messages.
  std::string ending() const;
};

// Runs the binary at CERTLIST_BINARY with directory as its working directory. SIGPIPE has its
// default action in the tool whatever this process does with it, so the tool must ignore it
// itself.
ToolRun runTool(const std::filesystem::path& directory, const ToolOptions& options = {});

}  // namespace certlist::testing
