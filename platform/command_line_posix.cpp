/*
 * Copies argv without its first entry; an argc of 0 gives an empty list.
 */
#include "platform/command_line.h"

namespace certlist {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace certlist
