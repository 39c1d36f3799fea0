#pragma once

// A bundle in memory handed out in pieces, and shards kept in memory, for the split's tests and
// its fuzz check.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "splitting/bundle_split.h"

namespace certlist::testing {

// Hands out the octets at most piece octets per read; fails the read numbered failAtRead
// (from 0), if set.
class PieceSource final : public OctetSource {
 public:
  PieceSource(Bytes octets, std::size_t piece, std::optional<std::size_t> failAtRead = {})
      : rest_(octets), piece_(piece), failAtRead_(failAtRead) {}

  Result<std::size_t> read(std::span<std::uint8_t> into) override {
    if (failAtRead_ && reads_++ == *failAtRead_) return Failure("read bundle: Input/output error");
    const std::size_t n = std::min({into.size(), piece_, rest_.size()});
    std::copy_n(rest_.begin(), n, into.begin());
    rest_ = rest_.subspan(n);
    return n;
  }

 private:
  Bytes rest_;
  std::size_t piece_;
  std::optional<std::size_t> failAtRead_;
  std::size_t reads_ = 0;
};

// Keeps every shard whole, and what broke the order of calls, if anything: shards begun in
// index order, each finished before the next, no empty append, no empty shard, no append
// larger than largestAppend.
class ShardsInMemory final : public ShardSink {
 public:
  explicit ShardsInMemory(std::size_t largestAppend = SIZE_MAX) : largestAppend_(largestAppend) {}

  Check beginShard(std::uint64_t index) override {
    if (open_ || index != shards.size()) misuse += "shard " + std::to_string(index) + " begun; ";
    shards.emplace_back();
    open_ = true;
    return {};
  }
  Check append(Bytes octets) override {
    if (!open_ || octets.empty() || octets.size() > largestAppend_) {
      misuse += "append of " + std::to_string(octets.size()) + "; ";
    }
    if (!shards.empty()) shards.back().insert(shards.back().end(), octets.begin(), octets.end());
    return {};
  }
  Check finishShard(std::uint64_t certificateCount) override {
    if (!open_ || shards.back().empty() || certificateCount == 0) misuse += "finish; ";
    open_ = false;
    certificates.push_back(certificateCount);
    return {};
  }

  std::vector<std::vector<std::uint8_t>> shards;
  std::vector<std::uint64_t> certificates;  // as each shard's finish gave them
  std::string misuse;

 private:
  std::size_t largestAppend_;
  bool open_ = false;
};

}  // namespace certlist::testing
