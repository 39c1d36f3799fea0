#pragma once

#include <string_view>

namespace certlist {

// Hands octets to standard output or standard error in one call, unchanged (no line-end
// conversion). On Windows a stream that is an interactive console gets the octets, read as
// UTF-8, as the characters they stand for (U+FFFD for octets that are not UTF-8), in one call
// unless the text is too long for one; files, pipes and NUL get the octets. The outcome is not
// reported: a closed stream or a pipe without a reader loses the octets and nothing else
// happens.
void writeStandardOutput(std::string_view octets);
void writeStandardError(std::string_view octets);

// Readies the streams before the first write: a write to a pipe without a reader must fail, not
// end the process, and no octet may be converted on its way out (no CR before a line feed).
void prepareStandardStreams();

// Ends the process at once with the exit status; nothing is torn down.
[[noreturn]] void endProcess(int status);

}  // namespace certlist
