#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "basics/bytes.h"

namespace certlist {

// Elements that passed a check whose verdict depends on their octets alone, seen earlier in the
// same input. The certificates of a bundle share a few issuers, and a log holds the same key in
// many certificates (a precertificate and its certificate, renewals, cross-signed CAs): an
// element equal octet for octet to one that passed needs no second check.
//
// One element per slot, the slot picked by the element's size and some of its octets; a newer
// element takes the slot over. The elements stay views into the input, so a hit costs one
// comparison of octets and the memo never allocates.
template <std::size_t SlotBits>
class CheckedElementMemo {
 public:
  bool contains(Bytes element) const {
    const Bytes& slot = slots_[slotOf(element)];
    // An empty slot never matches: every element has at least its two header octets.
    return slot.data() != nullptr && sameOctets(slot, element);
  }

  void add(Bytes element) { slots_[slotOf(element)] = element; }

 private:
  static std::size_t slotOf(Bytes element) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    // Eight octets from the middle and eight from the end, where names and keys differ, and
    // the size.
    std::uint64_t key = element.size();
    if (element.size() >= 16) {
      std::uint64_t middle = 0;
      std::uint64_t end = 0;
      std::memcpy(&middle, element.data() + element.size() / 2, 8);
      std::memcpy(&end, element.data() + element.size() - 8, 8);
      key = (key * kMultiplier) ^ middle;
      key = (key * kMultiplier) ^ end;
    }
    return static_cast<std::size_t>((key * kMultiplier) >> (64 - SlotBits));
  }

  std::array<Bytes, std::size_t{1} << SlotBits> slots_{};
};

}  // namespace certlist
