#pragma once

// Windows only: the system's text for an error code, for the platform's _windows files.

#include <string>

namespace certlist {

// The system's message for the calling thread's last error (GetLastError), as one line of
// UTF-8, whatever the system's language.
std::string lastWindowsErrorText();

}  // namespace certlist
