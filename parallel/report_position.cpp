#include "parallel/report_position.h"

#include <optional>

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

// certlist's line that names the failing certificate: where it stands in the report, and the
// certificate's index and octet offset in certlist's input.
struct CertificateLine {
  std::size_t begin = 0;  // the line's first octet
  std::size_t end = 0;    // its line end
  std::uint64_t index = 0;
  std::uint64_t offset = 0;
};

std::optional<CertificateLine> certificateLine(std::string_view report) {
  CertificateLine line;
  for (std::size_t count = 0; count < kCertificateLine; ++count) {
    line.begin = report.find('\n', line.begin);
    if (line.begin == std::string_view::npos) return std::nullopt;
    ++line.begin;
  }
  line.end = report.find('\n', line.begin);
  if (line.end == std::string_view::npos) return std::nullopt;
  std::string_view rest = report.substr(line.begin, line.end - line.begin);
  if (!skip(rest, kCertificate) || !takeDecimal(rest, line.index) || !skip(rest, kAtOctet) ||
      !takeDecimal(rest, line.offset) || rest != kCounting) {
    return std::nullopt;
  }
  return line;
}

}  // namespace

std::string reportInBundle(std::string_view report, std::uint64_t firstIndex,
                           std::uint64_t firstOffset) {
  const std::optional<CertificateLine> line = certificateLine(report);
  if (!line) return std::string(report);
  std::string placed(report.substr(0, line->begin));
  placed += kCertificate;
  placed += std::to_string(line->index + firstIndex);
  placed += kAtOctet;
  placed += std::to_string(line->offset + firstOffset);
  placed += kCounting;
  std::string_view after = report.substr(line->end);
  // certlist's hint that its input is text, not DER, speaks of the whole input: it holds for
  // the bundle only where the shard is the bundle's beginning.
  if (firstOffset > 0 && after.substr(1).starts_with(kInputHint)) {
    const std::size_t hintEnd = after.find('\n', 1);
    after.remove_prefix(hintEnd == std::string_view::npos ? after.size() : hintEnd);
  }
  placed += after;
  return placed;
}

std::string reportInLog(std::string_view report, std::uint64_t first, std::uint64_t last) {
  const std::optional<CertificateLine> line = certificateLine(report);
  // A certificate past the shard's entries would be none of the log's: left as certlist said.
  if (!line || first > last || line->index > last - first) return std::string(report);
  std::string placed(report.substr(0, line->begin));
  // The shard holds one certificate an entry, so its index is the entry's place in the shard.
  placed += "entry " + std::to_string(first + line->index) + " of the log, ";
  placed += kCertificate;
  placed += std::to_string(line->index);
  placed += kAtOctet;
  placed += std::to_string(line->offset);
  placed += " of entries " + std::to_string(first) + "-" + std::to_string(last);
  placed += kCounting;
  placed += report.substr(line->end);
  return placed;
}

}  // namespace certlist
