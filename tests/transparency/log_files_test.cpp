#include "transparency/log_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

// What a log's prefix may be, and how messages name the places under it.
TEST(LogFiles, OpensAPrefixAndNamesItsPlacesWithoutAPassword) {
  struct PrefixRow {
    std::string prefix;
    std::string checkpoint;  // placeOf("checkpoint"), when opened
    std::string failure;
  };
  const std::vector<PrefixRow> rows = {
      {"https://ct.example/log/", "https://ct.example/log/checkpoint", ""},
      {"https://ct.example/log", "https://ct.example/log/checkpoint", ""},
      // The scheme in any case.
      {"HTTPS://ct.example/log/", "HTTPS://ct.example/log/checkpoint", ""},
      {"Http://127.0.0.1:8080", "Http://127.0.0.1:8080/checkpoint", ""},
      // A user name and password are kept for the requests, never named.
      {"https://user:secret@ct.example/log/", "https://ct.example/log/checkpoint", ""},
      // A folder, as it is.
      {"mirror/log", "mirror/log/checkpoint", ""},
      // A query or a fragment: the paths would be appended to it.
      {"https://ct.example/log/?key=1", "",
       "https://ct.example/log/?key=1: a log's prefix has no query or fragment"},
      {"https://user:secret@ct.example/log?", "",
       "https://ct.example/log?: a log's prefix has no query or fragment"},
      {"https://ct.example/log/#top", "",
       "https://ct.example/log/#top: a log's prefix has no query or fragment"},
      // Another scheme, or nothing.
      {"ftp://ct.example/log/", "", "--ct-log: not an https:// or http:// URL, nor a folder"},
      {"", "", "--ct-log: not an https:// or http:// URL, nor a folder"},
  };
  for (const PrefixRow& row : rows) {
    SCOPED_TRACE(row.prefix);
    auto files = LogFiles::open(row.prefix, {});
    if (!row.failure.empty()) {
      ASSERT_FALSE(files.ok());
      EXPECT_EQ(files.failure().text, row.failure);
      continue;
    }
    ASSERT_TRUE(files.ok()) << files.failure().text;
    EXPECT_EQ(files.value().placeOf("checkpoint"), row.checkpoint);
  }
}

}  // namespace
}  // namespace certlist
