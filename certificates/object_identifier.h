#pragma once

#include <cstdint>
#include <vector>

namespace certlist {

// An OBJECT IDENTIFIER as its arcs: at least two, each at most 268,435,455 (four base-128
// octets), as the reader's object identifier rules guarantee.
struct ObjectIdentifier {
  std::vector<std::uint32_t> arcs;

  friend bool operator==(const ObjectIdentifier&, const ObjectIdentifier&) = default;
};

}  // namespace certlist
