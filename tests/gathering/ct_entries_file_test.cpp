#include "gathering/ct_entries_file.h"

#include <gtest/gtest.h>

namespace certlist {
namespace {

// The fields as a script cuts them: decimal, tab-separated, the type in words; the largest
// leaf_index and timestamp written out whole.
TEST(CtEntriesFile, WritesOneTabSeparatedLinePerCertificate) {
  const struct {
    std::uint64_t number;
    LoggedCertificate entry;
    const char* line;
  } rows[] = {
      {0, {0, 1704067200000, false, {}}, "0\t0\t1704067200000\tx509\n"},
      {12, {70001, 1704067270001, true, {}}, "12\t70001\t1704067270001\tprecert\n"},
      {4294967296,
       {1099511627775, 18446744073709551615u, false, {}},
       "4294967296\t1099511627775\t18446744073709551615\tx509\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(ctEntryLine(row.number, row.entry), row.line);
}

}  // namespace
}  // namespace certlist
