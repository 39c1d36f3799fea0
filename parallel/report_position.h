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

// certlist's report on the certificates of log entries first to last, with the certificate it
// names given as the entry it came from: the line "certificate INDEX at octet OFFSET, counting
// from 0" becomes "entry E of the log, certificate INDEX at octet OFFSET of entries FIRST-LAST,
// counting from 0", E being first + INDEX. A report without that line is returned unchanged.
[[nodiscard]] std::string reportInLog(std::string_view report, std::uint64_t first,
                                      std::uint64_t last);

}  // namespace certlist
