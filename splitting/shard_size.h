#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace certlist {

// A shard size as the command line gives it: decimal octets, optionally followed by K, M or G
// (1024, 1024^2, 1024^3 octets). At least one octet and at most 2^64 - 1; nothing else, no
// sign, no space, no fraction.
[[nodiscard]] std::optional<std::uint64_t> parseShardSize(std::string_view text);

}  // namespace certlist
