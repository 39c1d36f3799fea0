#include "platform/http_url.h"

#include <algorithm>

namespace certlist {

namespace {

constexpr std::string_view kSchemeEnd = "://";

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool beginsWithScheme(std::string_view url, std::string_view scheme) {
  return url.size() >= scheme.size() &&
         std::equal(scheme.begin(), scheme.end(), url.begin(),
                    [](char wanted, char given) { return wanted == lowerCase(given); });
}

}  // namespace

bool hasHttpScheme(std::string_view url) {
  return beginsWithScheme(url, "http://") || beginsWithScheme(url, "https://");
}

std::string printableUrl(std::string_view url) {
  const std::size_t schemeEnd = url.find(kSchemeEnd);
  if (schemeEnd == std::string_view::npos) return std::string(url);
  // RFC 3986 3.2: authority = [ userinfo "@" ] host [ ":" port ], ended by "/", "?" or "#".
  const std::size_t authority = schemeEnd + kSchemeEnd.size();
  const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authority), url.size());
  const std::size_t at = url.substr(0, authorityEnd).rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(url);
  return std::string(url.substr(0, authority)) + std::string(url.substr(at + 1));
}

}  // namespace certlist
