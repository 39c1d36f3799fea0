#include "transparency/compact_range.h"

#include <bit>
#include <limits>

namespace certlist {

namespace {

constexpr unsigned kSizeBits = 64;

}  // namespace

std::vector<PerfectSubtree> perfectSubtrees(std::uint64_t begin, std::uint64_t end) {
  std::vector<PerfectSubtree> subtrees;
  while (begin < end) {
    // As high as begin's alignment allows (any height at 0), and no higher than what is left.
    const unsigned aligned =
        begin == 0 ? kSizeBits - 1 : static_cast<unsigned>(std::countr_zero(begin));
    const unsigned fits = static_cast<unsigned>(std::bit_width(end - begin)) - 1;
    const unsigned height = aligned < fits ? aligned : fits;
    subtrees.push_back({begin, height});
    begin += std::uint64_t{1} << height;
  }
  return subtrees;
}

bool CompactRange::appendSubtree(const Hash& root, unsigned height) {
  if (height >= kSizeBits) return false;
  const std::uint64_t leaves = std::uint64_t{1} << height;
  if (size_ % leaves != 0 || leaves > std::numeric_limits<std::uint64_t>::max() - size_) {
    return false;
  }
  // Each set bit of size_ from height up is a subtree of that height at the back: the new one
  // joins it, and the joined subtree the next, as a binary carry.
  Hash joined = root;
  for (unsigned bit = height; bit < kSizeBits && (size_ >> bit & 1) != 0; ++bit) {
    joined = nodeHash(roots_.back(), joined);
    roots_.pop_back();
  }
  roots_.push_back(joined);
  size_ += leaves;
  return true;
}

Hash CompactRange::root() const {
  if (roots_.empty()) return emptyTreeHash();
  Hash folded = roots_.back();
  for (auto left = roots_.rbegin() + 1; left != roots_.rend(); ++left) {
    folded = nodeHash(*left, folded);
  }
  return folded;
}

}  // namespace certlist
