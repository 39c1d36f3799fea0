#include "parallel/report_position.h"

#include "basics/decimal.h"

namespace certlist {

namespace {

constexpr std::string_view kCertificate = "certificate ";
constexpr std::string_view kAtOctet = " at octet ";
constexpr std::string_view kCounting = ", counting from 0";
constexpr std::string_view kInputHint = "./cert.der ";
constexpr std::size_t kCertificateLine = 2;  // from 0: after the first line and an empty one

bool skip(std::string_view& rest, std::string_view text) {
  if (!rest.starts_with(text)) return false;
  rest.remove_prefix(text.size());
  return true;
}

}  // namespace

std::string reportInBundle(std::string_view report, std::uint64_t firstIndex,
                           std::uint64_t firstOffset) {
  std::size_t begin = 0;
  for (std::size_t line = 0; line < kCertificateLine; ++line) {
    begin = report.find('\n', begin);
    if (begin == std::string_view::npos) return std::string(report);
    ++begin;
  }
  const std::size_t end = report.find('\n', begin);
  if (end == std::string_view::npos) return std::string(report);
  std::string_view rest = report.substr(begin, end - begin);
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
  if (!skip(rest, kCertificate) || !takeDecimal(rest, index) || !skip(rest, kAtOctet) ||
      !takeDecimal(rest, offset) || rest != kCounting) {
    return std::string(report);
  }
  std::string placed(report.substr(0, begin));
  placed += kCertificate;
  placed += std::to_string(index + firstIndex);
  placed += kAtOctet;
  placed += std::to_string(offset + firstOffset);
  placed += kCounting;
  std::string_view after = report.substr(end);
  // certlist's hint that its input is text, not DER, speaks of the whole input: it holds for
  // the bundle only where the shard is the bundle's beginning.
  if (firstOffset > 0 && after.substr(1).starts_with(kInputHint)) {
    const std::size_t hintEnd = after.find('\n', 1);
    after.remove_prefix(hintEnd == std::string_view::npos ? after.size() : hintEnd);
  }
  placed += after;
  return placed;
}

}  // namespace certlist
