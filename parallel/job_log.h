#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace certlist {

// One try of a job, as GNU parallel's --joblog records it: Seq, Host, Starttime, JobRuntime,
// Send, Receive, Exitval, Signal, Command, tab-separated, after a heading line.
struct JobTry {
  std::uint64_t sequence = 0;  // the job's place in its input, from 1
  std::string host;            // the --sshlogin it ran on; ":" for this machine
  int exitValue = 0;
  int signal = 0;
};

// Every try in the log's text, in its order; lines that do not read as one (the heading, a line
// cut short) are left out.
[[nodiscard]] std::vector<JobTry> readJobLog(std::string_view text);

// ssh's own status when it could not reach the machine or log in.
inline constexpr int kSshFailed = 255;

}  // namespace certlist
