#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "basics/octet_source.h"

namespace certlist {

// "1.2 GB": octets in decimal units, one decimal from a thousand on.
[[nodiscard]] std::string octetsText(std::uint64_t octets);

// The progress line: "splitting: READ of TOTAL (P%)", or "splitting: READ" where the total is
// not known (standard input).
[[nodiscard]] std::string splitProgressText(std::uint64_t read, std::optional<std::uint64_t> total);

// Reads through another source and, for a person watching, draws on standard error how much of
// the bundle has been read: at most once a second, over the line drawn before, and a last time
// with a line end when the bundle has been read.
class ProgressSource final : public OctetSource {
 public:
  ProgressSource(OctetSource& source, std::optional<std::uint64_t> total)
      : source_(source), total_(total) {}

  [[nodiscard]] Result<std::size_t> read(std::span<std::uint8_t> into) override;

 private:
  void draw(bool last);

  OctetSource& source_;
  std::optional<std::uint64_t> total_;
  std::uint64_t read_ = 0;
  std::chrono::steady_clock::time_point drawn_{};
  bool ended_ = false;
};

}  // namespace certlist
