#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace certlist {

// certlist's report on a shard, with the certificate it names counted in the whole bundle: its
// line "certificate INDEX at octet OFFSET, counting from 0" (the third, after "panic: ..." and
// an empty line) gets firstIndex and firstOffset, where the shard's first certificate stands in
// the bundle, added. A report without that line (no certificate failed) is returned unchanged.
[[nodiscard]] std::string reportInBundle(std::string_view report, std::uint64_t firstIndex,
                                         std::uint64_t firstOffset);

}  // namespace certlist
