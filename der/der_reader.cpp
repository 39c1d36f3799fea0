#include "der/der_reader.h"

#include <algorithm>

namespace certlist {

namespace {

constexpr std::size_t kMostSmallIntegerOctets = 8;
constexpr std::size_t kMostSubIdentifierOctets = 4;
constexpr std::size_t kArcsWithoutCounting = Arcs::kInline;

}  // namespace

std::optional<std::int64_t> DerReader::readSmallInteger() {
  const auto integer = readInteger();
  if (!integer || integer->content.size() > kMostSmallIntegerOctets) return std::nullopt;
  // Sign-extend from the first octet, then shift in the rest.
  std::uint64_t value = integer->isNegative() ? ~std::uint64_t{0} : 0;
  for (const std::uint8_t octet : integer->content) value = (value << 8) | octet;
  return static_cast<std::int64_t>(value);
}

std::optional<Integer> DerReader::readInteger() {
  const auto content = readContent(identifier::kInteger);
  if (!content || !isValidIntegerContent(*content)) return std::nullopt;
  return Integer{*content};
}

std::optional<BitString> DerReader::readBitString() {
  const auto content = readContent(identifier::kBitString);
  if (!content) return std::nullopt;
  return parseBitStringContent(*content);
}

std::optional<bool> DerReader::readBoolean() {
  const auto content = readContent(identifier::kBoolean);
  if (!content || content->size() != 1) return std::nullopt;
  if ((*content)[0] == 0x00) return false;
  if ((*content)[0] == 0xFF) return true;
  return std::nullopt;
}

std::optional<ObjectIdentifier> DerReader::readObjectIdentifier() {
  const auto content = readContent(identifier::kObjectIdentifier);
  if (!content) return std::nullopt;
  return parseObjectIdentifierContent(*content);
}

bool isValidIntegerContent(Bytes content) {
  if (content.empty()) return false;
  if (content.size() == 1) return true;
  // X.690 8.3.2: the first nine bits are neither all zero nor all one.
  const bool highBitOfSecond = (content[1] & 0x80) != 0;
  if (content[0] == 0x00 && !highBitOfSecond) return false;
  if (content[0] == 0xFF && highBitOfSecond) return false;
  return true;
}

std::optional<BitString> parseBitStringContent(Bytes content) {
  if (content.empty()) return std::nullopt;
  const std::uint8_t unusedBits = content[0];
  const Bytes octets = content.subspan(1);
  if (unusedBits > 7) return std::nullopt;
  if (octets.empty() && unusedBits != 0) return std::nullopt;
  // X.690 11.2.1: the unused bits are zero in DER.
  if (!octets.empty()) {
    const std::uint8_t unusedMask = static_cast<std::uint8_t>((1u << unusedBits) - 1);
    if ((octets.back() & unusedMask) != 0) return std::nullopt;
  }
  return BitString{8 * octets.size() - unusedBits, octets};
}

bool isValidObjectIdentifierContent(Bytes content) {
  if (content.empty() || (content.back() & 0x80) != 0) return false;
  // No sub-identifier of a content this short can take more than four octets.
  if (content.size() <= kMostSubIdentifierOctets) return true;
  std::size_t octetsInSubIdentifier = 0;
  for (const std::uint8_t octet : content) {
    if (++octetsInSubIdentifier > kMostSubIdentifierOctets) return false;
    if ((octet & 0x80) == 0) octetsInSubIdentifier = 0;
  }
  return true;
}

std::optional<ObjectIdentifier> parseObjectIdentifierContent(Bytes content) {
  if (content.empty() || (content.back() & 0x80) != 0) return std::nullopt;
  ObjectIdentifier oid;
  // One arc per closing octet, plus one for the first sub-identifier's pair; a content this
  // short gives no more arcs than an ObjectIdentifier holds without allocating.
  if (content.size() >= kArcsWithoutCounting) {
    oid.arcs.reserve(1 + static_cast<std::size_t>(std::ranges::count_if(
                             content, [](std::uint8_t octet) { return (octet & 0x80) == 0; })));
  }
  std::uint32_t value = 0;
  std::size_t octetsInSubIdentifier = 0;
  for (const std::uint8_t octet : content) {
    if (++octetsInSubIdentifier > kMostSubIdentifierOctets) return std::nullopt;
    value = (value << 7) | (octet & 0x7F);
    if ((octet & 0x80) != 0) continue;
    if (oid.arcs.empty()) {
      // X.690 8.19.4: the first sub-identifier packs the first two arcs.
      const std::uint32_t first = value < 80 ? value / 40 : 2;
      oid.arcs.push_back(first);
      oid.arcs.push_back(value - 40 * first);
    } else {
      oid.arcs.push_back(value);
    }
    value = 0;
    octetsInSubIdentifier = 0;
  }
  return oid;
}

bool hasArcs(Bytes validContent, std::span<const std::uint32_t> arcs) {
  std::size_t next = 0;  // the next arc to compare
  std::uint32_t value = 0;
  for (const std::uint8_t octet : validContent) {
    value = (value << 7) | (octet & 0x7F);
    if ((octet & 0x80) != 0) continue;
    if (next == 0) {
      // X.690 8.19.4: the first sub-identifier packs the first two arcs.
      const std::uint32_t first = value < 80 ? value / 40 : 2;
      if (arcs.size() < 2 || arcs[0] != first || arcs[1] != value - 40 * first) return false;
      next = 2;
    } else {
      if (next == arcs.size() || arcs[next] != value) return false;
      ++next;
    }
    value = 0;
  }
  return next == arcs.size();
}

}  // namespace certlist
