#pragma once

// POSIX only: the shard runner's helper, which starts certlist for each shard, is built where
// the runner runs (bash and GNU parallel), not for Windows.

#include <string>
#include <vector>

#include "basics/result.h"

namespace certlist {

// How a child process ended: its exit status, or the signal that ended it.
struct ChildEnding {
  bool signalled = false;
  int code = 0;  // the exit status, or the signal's number
};

// A program run in a folder of its own choosing: standard input from the null device, standard
// output and standard error into new files.
class ChildProcess final {
 public:
  // Starts program (a path, or a name looked up on PATH) with arguments in folder, its standard
  // output into outputFile and its standard error into errorFile, which must not exist yet.
  // Fails with "create FILE: REASON" or "run PROGRAM: REASON". A program that cannot be found or
  // run, or a folder that cannot be entered, shows only when the child ends: with status 127,
  // 126 or 125.
  [[nodiscard]] static Result<ChildProcess> start(const std::string& program,
                                                  const std::string& folder,
                                                  const std::string& outputFile,
                                                  const std::string& errorFile,
                                                  const std::vector<std::string>& arguments = {});

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  // Waits for the child if wait was not called, so that none is left behind.
  ~ChildProcess();

  // Waits for the child to end. Fails with "wait for PROGRAM: REASON".
  [[nodiscard]] Result<ChildEnding> wait();

 private:
  ChildProcess(int process, std::string program)
      : process_(process), program_(std::move(program)) {}

  int process_;  // -1 once waited for
  std::string program_;
};

// The path of name beside this program's own executable, where it is there and can be run;
// otherwise name itself, to be looked up on PATH.
[[nodiscard]] std::string programBesideThisOne(const std::string& name);

// This machine's name, as the system gives it; "this machine" where it gives none.
[[nodiscard]] std::string hostName();

}  // namespace certlist
