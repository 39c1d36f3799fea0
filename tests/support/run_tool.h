#pragma once

// Runs the built tool as a separate process, in a directory of the test's choosing, and
// captures what it writes to each standard stream and how it ended.

#include <filesystem>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist::testing {

// Where the tool's standard output goes.
enum class OutputEnd {
  kCaptured,                    // a pipe read to its end
  kClosed,                      // descriptor 1 is not open at all
  kPipeWithoutReader,           // a pipe whose read end was closed before the tool started
  kReaderLeavesAfterFirstLine,  // a pipe whose reader takes one line, then closes its end
  // POSIX only:
  kFullDevice,       // /dev/full, where every write fails with ENOSPC
  kFile,             // the file "standard-output" in the tool's directory, read back at the end
  kNonBlockingPipe,  // a pipe of one page, read to its end, whose writes fail with EAGAIN when
                     // it is full instead of waiting
};

struct ToolOptions {
  std::vector<std::string> arguments;
  OutputEnd output = OutputEnd::kCaptured;
  // Octets of memory the tool may take (address space on POSIX, committed memory in a job on
  // Windows); 0: no limit.
  std::size_t memoryLimit = 0;
  // Octets a file the tool writes may hold (RLIMIT_FSIZE, with SIGXFSZ at its default action
  // whatever this process does with it); POSIX only; 0: no limit.
  std::size_t fileSizeLimit = 0;
  // The program to run; empty: the tool, CERTLIST_BINARY.
  std::string program = {};
};

struct ToolRun {
  std::string output;  // what the reader took from standard output
  std::string error;
  bool exited = false;  // ended by exit, not by a signal (always so on Windows)
  int exitStatus = -1;  // when exited; on Windows a crash gives its exception code here
  int signal = 0;       // the POSIX signal that ended it, when not exited

  // "exit 2" or "killed by signal 13", for messages.
  std::string ending() const;
  // The ending, then "stdout: ..." and "stderr: ..." on lines of their own, for messages.
  std::string described() const { return ending() + "\nstdout: " + output + "\nstderr: " + error; }
};

// Whether ToolOptions::memoryLimit holds here: Wine accepts a job's memory limit but does not
// enforce it.
bool memoryLimitIsEnforced();

// Runs the binary at options.program (by default CERTLIST_BINARY) with directory as its working
// directory and standard input empty. On POSIX, SIGPIPE has its default action in the tool
// whatever this process does with it, so the tool must ignore it itself. On Windows the tool
// inherits its three standard handles and no other handle of this process.
ToolRun runTool(const std::filesystem::path& directory, const ToolOptions& options = {});

}  // namespace certlist::testing
