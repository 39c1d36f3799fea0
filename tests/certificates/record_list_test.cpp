#include "certificates/record_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace certlist {
namespace {

// A record told apart by its index: raw views that many octets of a shared buffer.
CertificateRecord recordNumber(const std::vector<std::uint8_t>& octets, std::size_t index) {
  return CertificateRecord{Bytes(octets.data(), index), {}, {}, {}};
}

TEST(RecordList, KeepsRecordsInOrderAcrossBlocks) {
  // Sizes at the block boundaries: just inside one block, filling it, one into the next, and
  // more than two blocks.
  const std::vector<std::uint8_t> octets(3 * RecordList::kBlockRecords);
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{1}, RecordList::kBlockRecords - 1, RecordList::kBlockRecords,
        RecordList::kBlockRecords + 1, 2 * RecordList::kBlockRecords + 5}) {
    SCOPED_TRACE(count);
    RecordList list;
    for (std::size_t index = 0; index < count; ++index) list.push_back(recordNumber(octets, index));
    ASSERT_EQ(list.size(), count);
    EXPECT_EQ(list.empty(), count == 0);
    std::size_t expected = 0;
    for (const CertificateRecord& record : list) {
      ASSERT_EQ(record.raw.size(), expected);
      ++expected;
    }
    EXPECT_EQ(expected, count);
    if (count > 0) {
      EXPECT_EQ(list[count - 1].raw.size(), count - 1);
    }

    // Moving hands the blocks over whole.
    RecordList moved = std::move(list);
    EXPECT_EQ(moved.size(), count);
    if (count > 0) {
      EXPECT_EQ(moved[count - 1].raw.size(), count - 1);
    }
  }
}

}  // namespace
}  // namespace certlist
