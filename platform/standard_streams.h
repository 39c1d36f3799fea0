#pragma once

#include <string_view>

#include "basics/result.h"

namespace certlist {

// Hands octets to standard output or standard error in one call, unchanged (no line-end
// conversion). On Windows a stream that is an interactive console gets the octets, read as
// UTF-8, as the characters they stand for (U+FFFD for octets that are not UTF-8), in one call
// unless the text is too long for one; files, pipes and NUL get the octets. A short write goes
// on with the rest. The outcome is not reported: a stream that fails loses the octets and
// nothing else happens.
void writeStandardOutput(std::string_view octets);
void writeStandardError(std::string_view octets);

// Whether standard error is a terminal (a console on Windows), where a person may watch a
// progress line being redrawn.
[[nodiscard]] bool standardErrorIsTerminal();

// As writeStandardOutput, and fails with "write standard output: REASON" (REASON: the system's
// text for the error) when a write fails: a full disk, an I/O error, a file size limit. A
// closed standard output or a pipe whose reader has gone is no failure: no one is left to read
// the rest. Octets written before a failure stay written.
Check writeStandardOutputChecked(std::string_view octets);
inline constexpr const char* kWriteStandardOutputFailed = "write standard output: ";

// Readies the streams before the first write: a write to a pipe without a reader must fail, not
// end the process, and no octet may be converted on its way out (no CR before a line feed).
void prepareStandardStreams();

// A write past the process's file size limit (RLIMIT_FSIZE) then fails with EFBIG, which the
// writer can report, instead of SIGXFSZ ending the process. Windows has no such limit.
void failWritesPastFileSizeLimit();

// Ends the process at once with the exit status; nothing is torn down.
[[noreturn]] void endProcess(int status);

}  // namespace certlist
