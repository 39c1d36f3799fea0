/*
 * Turns a shard's verdict into a short text and back, and measures files by length and SHA-256 so
 * that a verdict can be checked against them later. verdictText and parseVerdict share the heading
 * and keys and must keep the same line order, since the parser takes the lines strictly in turn.
 */
#include "parallel/shard_verdict.h"

#include <optional>
#include <vector>

#include "basics/decimal.h"
#include "basics/hex.h"
#include "platform/sequential_file.h"

namespace certlist {

namespace {

// Changing this makes verdicts already on disk unreadable, and heldVerdict then treats their
// shards as having none.
constexpr std::string_view kHeading = "certlist verdict 1\n";
constexpr std::string_view kStatusKey = "status ";
constexpr std::string_view kShardKey = "shard ";
constexpr std::string_view kListingKey = "out ";
constexpr std::string_view kReportKey = "err ";
constexpr const char* kNotAVerdict = "not a verdict";
// Held files are read back through a buffer of this size.
constexpr std::size_t kDigestBuffer = std::size_t{1} << 20;

// rest moves on only when the line is taken. For "status 0\n" and the key "status " the line feed
// is at 8, so value is the 1 octet from 7 and 9 octets are dropped. A last line without its line
// feed is refused, which catches a text cut short.
bool takeLine(std::string_view& rest, std::string_view key, std::string_view& value) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos || !rest.starts_with(key)) return false;
  value = rest.substr(key.size(), end - key.size());
  rest.remove_prefix(end + 1);
  return true;
}

// "OCTETS SHA256": plain decimal, one space, 64 lowercase hexadecimal digits.
bool heldFile(std::string_view text, HeldFile& file) {
  if (!takeDecimal(text, file.octets) || !text.starts_with(' ')) return false;
  const std::string_view digits = text.substr(1);
  // The exact length keeps the indexing below in range and refuses anything after the digest.
  if (digits.size() != 2 * file.digest.size()) return false;
  for (std::size_t at = 0; at < file.digest.size(); ++at) {
    const std::optional<std::uint8_t> high = lowercaseHexDigitValue(digits[2 * at]);
    const std::optional<std::uint8_t> low = lowercaseHexDigitValue(digits[2 * at + 1]);
    if (!high || !low) return false;
    // "a3" gives 10 << 4 | 3, which is 163.
    file.digest[at] = static_cast<std::uint8_t>(*high << 4 | *low);
  }
  return true;
}

void appendHeldFile(std::string& text, std::string_view key, const HeldFile& file) {
  text += key;
  text += std::to_string(file.octets);
  text += ' ';
  appendHex(text, file.digest);
  text += '\n';
}

}  // namespace

// verdict.shard must be one line and not empty, or parseVerdict will not read the text back.
std::string verdictText(const ShardVerdict& verdict) {
  std::string text(kHeading);
  text += kStatusKey;
  text += std::to_string(verdict.status);
  text += '\n';
  text += kShardKey;
  text += verdict.shard;
  text += '\n';
  appendHeldFile(text, kListingKey, verdict.listing);
  appendHeldFile(text, kReportKey, verdict.report);
  return text;
}

Result<ShardVerdict> parseVerdict(std::string_view text) {
  if (!text.starts_with(kHeading)) return Failure(kNotAVerdict);
  std::string_view rest = text.substr(kHeading.size());
  std::string_view status;
  std::string_view shard;
  std::string_view listing;
  std::string_view report;
  ShardVerdict verdict;
  if (!takeLine(rest, kStatusKey, status) || !takeLine(rest, kShardKey, shard) ||
      !takeLine(rest, kListingKey, listing) || !takeLine(rest, kReportKey, report) ||
      !rest.empty() || shard.empty() || !heldFile(listing, verdict.listing) ||
      !heldFile(report, verdict.report)) {
    return Failure(kNotAVerdict);
  }
  // Compared as text, so other spellings such as "00" are refused too.
  if (status == "0") {
    verdict.status = kCertlistListed;
  } else if (status == "2") {
    verdict.status = kCertlistFailed;
  } else {
    return Failure(kNotAVerdict);
  }
  verdict.shard = std::string(shard);
  return verdict;
}

std::string runFolderOf(const std::string& results, const std::string& name) {
  return results + "/" + name + std::string(kRunFolderSuffix);
}

// An empty file is a valid result, with 0 octets and the digest of no input; only a failed open or
// read gives nothing.
std::optional<HeldFile> heldFileAsItIs(const std::string& path) {
  auto input = SequentialInput::open(path);
  if (!input.ok()) return std::nullopt;
  Sha256Stream digest;
  HeldFile file;
  std::vector<std::uint8_t> buffer(kDigestBuffer);
  for (;;) {
    auto got = input.value().read(buffer);
    if (!got.ok()) return std::nullopt;
    if (got.value() == 0) break;
    // Only the octets just read are added: after a short read the rest of the buffer still holds
    // older ones.
    digest.add(Bytes(buffer).first(got.value()));
    file.octets += got.value();
  }
  file.digest = digest.finish();
  return file;
}

}  // namespace certlist
