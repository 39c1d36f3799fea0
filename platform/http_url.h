#pragma once

// The parts of an http:// or https:// URL that the HTTP client and its messages need.

#include <string>
#include <string_view>

namespace certlist {

// Whether url begins with "http://" or "https://", in any case (RFC 3986 3.1: schemes are
// case-insensitive).
[[nodiscard]] bool hasHttpScheme(std::string_view url);

// url as messages show it: without the user name and password of its authority
// ("https://user:secret@host/log/" shows as "https://host/log/"). Only the authority, up to the
// first "/", "?" or "#" after the scheme, is looked at; any other text comes back as it is.
[[nodiscard]] std::string printableUrl(std::string_view url);

}  // namespace certlist
