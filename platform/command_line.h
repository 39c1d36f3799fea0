#pragma once

#include <string>
#include <vector>

namespace certlist {

// The arguments after the program's name, as UTF-8. On Windows they are taken from the wide
// command line, so a file name outside the ANSI code page comes through whole; elsewhere they
// are argv's octets as they are.
[[nodiscard]] std::vector<std::string> commandLineArguments(int argc, char** argv);

}  // namespace certlist
