#include "platform/http_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist::testing {
namespace {

TEST(HttpUrl, ShowsAUrlWithoutItsUserNameAndPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      // Nothing to hide.
      {"https://ct.example/log/", "https://ct.example/log/"},
      {"http://127.0.0.1:8080/tile/data/000", "http://127.0.0.1:8080/tile/data/000"},
      {"https://ct.example", "https://ct.example"},
      // A user name, with and without a password, with and without a port.
      {"https://user:secret@ct.example/log/", "https://ct.example/log/"},
      {"http://user@127.0.0.1:8080/log/checkpoint", "http://127.0.0.1:8080/log/checkpoint"},
      {"HTTPS://user:secret@ct.example", "HTTPS://ct.example"},
      {"https://:secret@ct.example/", "https://ct.example/"},
      // A password holding "@" (not escaped, as some write it): the last "@" of the authority.
      {"https://user:se@cret@ct.example/log/", "https://ct.example/log/"},
      // An "@" after the authority is the path's, the query's or the fragment's.
      {"https://ct.example/log/@tile", "https://ct.example/log/@tile"},
      {"https://ct.example?who=a@b", "https://ct.example?who=a@b"},
      {"https://ct.example#a@b", "https://ct.example#a@b"},
      // No URL: a folder, as it is.
      {"mirror/user:secret@log", "mirror/user:secret@log"},
      {"", ""},
  };
  for (const auto& [url, shown] : cases) {
    EXPECT_EQ(printableUrl(url), shown) << url;
  }
}

TEST(HttpUrl, MatchesTheSchemeInAnyCase) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://ct.example/", true},   {"https://ct.example/", true}, {"HTTPS://ct.example/", true},
      {"Http://ct.example/", true},   {"ftp://ct.example/", false},  {"https:/ct.example/", false},
      {"httpss://ct.example", false}, {"ct.example/log", false},     {"", false},
  };
  for (const auto& [url, http] : cases) {
    EXPECT_EQ(hasHttpScheme(url), http) << url;
  }
}

}  // namespace
}  // namespace certlist::testing
