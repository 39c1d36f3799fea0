#include "splitting/shard_manifest.h"

#include "basics/decimal.h"

namespace certlist {

namespace {

constexpr int kShardNameDigits = 12;
constexpr std::string_view kHeading = "certlist shards 2";
// Compared with the whole first line, so beginning like kHeading does not make the two headings
// match each other.
constexpr std::string_view kOlderHeading = "certlist shards";
constexpr std::string_view kBundleKey = "bundle ";
constexpr std::string_view kOctetsKey = "octets ";
constexpr std::string_view kCountKey = "count ";

constexpr const char* kNotAManifest = "not a shards manifest";
constexpr const char* kOlderManifest =
    "a shards manifest of an earlier certlist-split, without what this version records: split "
    "the bundle again";
constexpr const char* kBadLine = "not a shards manifest: line ";
constexpr const char* kOctetsDiffer = "not a shards manifest: the shards' octets do not add up";

// Takes the next line, without its line feed; false when none is left or the last has none.
bool takeLine(std::string_view& rest, std::string_view& line) {
  // A last line without its line feed is refused, since it may be cut short: "count 12" would
  // otherwise pass as "count 1".
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return false;
  line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return true;
}

bool keyedNumber(std::string_view line, std::string_view key, std::uint64_t& value) {
  if (!line.starts_with(key)) return false;
  line.remove_prefix(key.size());
  return takeDecimal(line, value) && line.empty();
}

// "NNNNNNNNNNNN OCTETS CERTIFICATES" for shard index.
bool shardLine(std::string_view line, std::uint64_t index, ShardEntry& entry) {
  const std::string name = shardName(index);
  // The name must be that of this index, so a missing, repeated or swapped shard fails at its own
  // line. The size is checked before the octet after the name is looked at.
  if (!line.starts_with(name) || line.size() == name.size() || line[name.size()] != ' ') {
    return false;
  }
  line.remove_prefix(name.size() + 1);
  if (!takeDecimal(line, entry.octets) || line.empty() || line[0] != ' ') return false;
  line.remove_prefix(1);
  return takeDecimal(line, entry.certificates) && line.empty() && entry.octets > 0 &&
         entry.certificates > 0;
}

Failure badLine(std::uint64_t number) {
  return Failure(kBadLine + std::to_string(number));
}

}  // namespace

std::string shardName(std::uint64_t index) {
  std::string digits = std::to_string(index);
  // A least width, not a limit: 7 becomes 000000000007, while an index of thirteen digits is kept
  // whole and no longer sorts in order.
  if (digits.size() < kShardNameDigits) {
    digits.insert(0, kShardNameDigits - digits.size(), '0');
  }
  return digits;
}

// Checks nothing: an empty bundle, or octets that differ from the shards' sum, gives a text that
// parseManifest refuses.
std::string manifestText(const ShardManifest& manifest) {
  std::string text(kHeading);
  text += '\n';
  text += kBundleKey;
  text += manifest.bundle;
  text += '\n';
  text += kOctetsKey;
  text += std::to_string(manifest.octets);
  text += '\n';
  text += kCountKey;
  text += std::to_string(manifest.shards.size());
  text += '\n';
  for (std::size_t index = 0; index < manifest.shards.size(); ++index) {
    text += shardName(index);
    text += ' ';
    text += std::to_string(manifest.shards[index].octets);
    text += ' ';
    text += std::to_string(manifest.shards[index].certificates);
    text += '\n';
  }
  return text;
}

Result<ShardManifest> parseManifest(std::string_view text) {
  std::string_view rest = text;
  std::string_view line;
  if (!takeLine(rest, line)) return Failure(kNotAManifest);
  if (line == kOlderHeading) return Failure(kOlderManifest);
  if (line != kHeading) return Failure(kNotAManifest);

  ShardManifest manifest;
  if (!takeLine(rest, line) || !line.starts_with(kBundleKey) || line.size() == kBundleKey.size()) {
    return badLine(2);
  }
  manifest.bundle = std::string(line.substr(kBundleKey.size()));
  if (!takeLine(rest, line) || !keyedNumber(line, kOctetsKey, manifest.octets)) return badLine(3);
  std::uint64_t count = 0;
  if (!takeLine(rest, line) || !keyedNumber(line, kCountKey, count)) return badLine(4);
  // Each shard's line is longer than 16 octets: a count the text cannot hold is refused before
  // any room is taken for it.
  if (count > rest.size() / 16) return badLine(5);
  manifest.shards.resize(count);
  std::uint64_t octets = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    ShardEntry& entry = manifest.shards[index];
    if (!takeLine(rest, line) || !shardLine(line, index, entry)) return badLine(5 + index);
    // Compares with what is left of the total, because a sum could wrap: with 100 in all and 60
    // counted, an entry may have at most 40. As octets never passes the total, the subtraction
    // cannot wrap.
    if (entry.octets > manifest.octets - octets) return Failure(kOctetsDiffer);
    octets += entry.octets;
  }
  if (!rest.empty()) return badLine(5 + count);
  // Only a sum that is too small gets this far; one too large failed in the loop.
  if (octets != manifest.octets) return Failure(kOctetsDiffer);
  return manifest;
}

}  // namespace certlist
