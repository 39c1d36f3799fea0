#include "der/object_identifier.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace certlist {
namespace {

std::vector<std::uint32_t> arcsOf(std::size_t count) {
  std::vector<std::uint32_t> arcs;
  for (std::size_t i = 0; i < count; ++i) arcs.push_back(static_cast<std::uint32_t>(i * 7 + 1));
  return arcs;
}

// Eight arcs stay inside the object, nine move to the heap: copies and moves of both must keep
// the arcs and leave no dangling storage (run under AddressSanitizer).
TEST(Arcs, CopiesAndMovesOnBothSidesOfTheInlineCapacity) {
  for (const std::size_t count :
       {std::size_t{0}, std::size_t{2}, std::size_t{8}, std::size_t{9}, std::size_t{40}}) {
    const std::vector<std::uint32_t> expected = arcsOf(count);
    Arcs built;
    for (const std::uint32_t arc : expected) built.push_back(arc);
    EXPECT_EQ(built, expected) << count << " arcs";

    Arcs copy(built);
    EXPECT_EQ(copy, expected) << count << " arcs";
    Arcs moved(std::move(copy));
    EXPECT_EQ(moved, expected) << count << " arcs";
    EXPECT_TRUE(copy.empty()) << count << " arcs";  // NOLINT: a moved-from Arcs is empty

    Arcs small{1, 2};
    small = built;
    EXPECT_EQ(small, expected) << count << " arcs";
    Arcs large(arcsOf(20));
    large = std::move(moved);
    EXPECT_EQ(large, expected) << count << " arcs";
    const Arcs& same = large;
    large = same;
    EXPECT_EQ(large, expected) << count << " arcs";
  }
}

TEST(Arcs, ComparesArcByArc) {
  EXPECT_EQ((Arcs{2, 5, 4, 3}), (Arcs{2, 5, 4, 3}));
  EXPECT_FALSE((Arcs{2, 5, 4, 3}) == (Arcs{2, 5, 4}));
  EXPECT_FALSE((Arcs{2, 5, 4, 3}) == (Arcs{2, 5, 4, 4}));
}

}  // namespace
}  // namespace certlist
