#pragma once

// A built tool started and left running, for a test that signals it while it waits at a gate
// (a FIFO it reads, say), then sees how it ended.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace certlist::testing {

class RunningTool {
 public:
  // Starts program with arguments in directory: standard input empty, standard output and
  // error discarded, SIGINT, SIGTERM and SIGHUP neither ignored nor blocked whatever this
  // process does with them, as a shell starts a program in the foreground.
  RunningTool(const std::filesystem::path& directory, const std::string& program,
              const std::vector<std::string>& arguments);
  // Kills a tool still running, and waits for it.
  ~RunningTool();
  RunningTool(const RunningTool&) = delete;
  RunningTool& operator=(const RunningTool&) = delete;

  void signal(int number) const;

  // The process's id while it runs.
  pid_t id() const { return child_; }

  // Waits for the tool's end: "exit N", or "killed by signal N" (no signal's name: it differs
  // between C libraries).
  std::string waitForEnd();

 private:
  pid_t child_ = -1;
};

}  // namespace certlist::testing
