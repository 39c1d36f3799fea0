/*
 * Bounds-checked reads that all go through take, which compares the length with what remains
 * before it moves the front.
 */
#include "transparency/tls_reader.h"

namespace certlist {

std::optional<Bytes> TlsReader::take(std::size_t n) {
  if (n > rest_.size()) return std::nullopt;
  const Bytes taken = rest_.first(n);
  rest_ = rest_.subspan(n);
  return taken;
}

std::optional<std::uint64_t> TlsReader::readUint(std::size_t size) {
  const auto octets = take(size);
  if (!octets) return std::nullopt;
  std::uint64_t value = 0;
  // Octets 01 02 give 1 * 256 + 2 = 258; a ninth octet would push the first out.
  for (const std::uint8_t octet : *octets) value = (value << 8) | octet;
  return value;
}

std::optional<Bytes> TlsReader::readFixed(std::size_t size) {
  return take(size);
}

std::optional<Bytes> TlsReader::readOpaque(std::size_t prefixSize) {
  const Bytes before = rest_;
  const auto length = readUint(prefixSize);
  if (!length) return std::nullopt;
  const auto content = take(static_cast<std::size_t>(*length));
  // The prefix is already consumed, so putting it back keeps a failed read from moving the front.
  if (!content) rest_ = before;
  return content;
}

}  // namespace certlist
