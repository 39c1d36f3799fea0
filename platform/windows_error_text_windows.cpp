#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>

#include "basics/utf16.h"
#include "platform/windows_error_text.h"

namespace certlist {

std::string lastWindowsErrorText() {
  const DWORD code = GetLastError();
  const std::string fallback = "error " + std::to_string(code);
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
  // The wide form: the narrow one comes in the ANSI code page of the system's language.
  // wchar_t is Windows' UTF-16 unit, of char16_t's size and representation.
  std::string text =
      length != 0 ? utf8FromUtf16({reinterpret_cast<const char16_t*>(message), length}) : "";
  LocalFree(message);
  // Messages end in a line break and may hold more than one line.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text.empty() ? fallback : text;
}

}  // namespace certlist
