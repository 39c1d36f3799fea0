#include <array>

#include "basics/utf16.h"
#include "platform/wide_path.h"

namespace certlist {

std::wstring widePath(const std::string& utf8) {
  // wchar_t is Windows' UTF-16 unit, of char16_t's size and representation.
  std::wstring wide;
  wide.reserve(utf8.size());
  std::string_view rest = utf8;
  std::array<char16_t, 256> units{};
  while (!rest.empty()) {
    const Utf16Piece piece = utf16FromUtf8(rest, units);
    wide.append(reinterpret_cast<const wchar_t*>(units.data()), piece.unitsWritten);
    rest.remove_prefix(piece.octetsRead);
  }
  return wide;
}

}  // namespace certlist
