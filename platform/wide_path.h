#pragma once

// Windows only: paths for the system's wide-character calls, for the platform's _windows files.

#include <string>

namespace certlist {

// The UTF-16 form of a path given as UTF-8, as CreateFileW and the other wide calls take it: any
// Unicode name, whatever the ANSI code page. Octets that are not UTF-8 become U+FFFD.
std::wstring widePath(const std::string& utf8);

}  // namespace certlist
