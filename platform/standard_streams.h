#pragma once

#include <string_view>

namespace certlist {

// Hands octets to standard output or standard error in one call, unchanged (no line-end
// conversion). The outcome is not reported: a closed stream or a pipe without a reader loses
// the octets and nothing else happens.
void writeStandardOutput(std::string_view octets);
void writeStandardError(std::string_view octets);

// Keeps a write to a pipe without a reader from ending the process; the write fails instead.
void ignoreBrokenPipe();

// Ends the process at once with the exit status; nothing is torn down.
[[noreturn]] void endProcess(int status);

}  // namespace certlist
