#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cwchar>

#include "platform/command_line.h"
#include "basics/utf16.h"

namespace certlist {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) {
    // wchar_t is Windows' UTF-16 unit, of char16_t's size and representation.
    arguments.push_back(
        utf8FromUtf16({reinterpret_cast<const char16_t*>(wide[i]), std::wcslen(wide[i])}));
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace certlist
