/*
 * Turns base64 characters into octets through a table built at compile time, which gives each
 * character its sextet or a mark. decode takes four characters at once while no quantum is open,
 * and one at a time around whitespace, padding and quanta split between calls. The open quantum
 * lives in the decoder's fields, so it carries over from one decode to the next; finish, called
 * after the last run, tells whether one is still open.
 */
#include "basics/base64_decoder.h"

#include <array>

#include "basics/whitespace.h"

namespace certlist {

namespace {

// The marks use bits 6 and 7, which no sextet (0 to 63) sets, so one OR over several table values
// shows whether a mark is among them.
constexpr std::uint8_t kWhitespace = 0x40;
constexpr std::uint8_t kPad = 0x41;
constexpr std::uint8_t kOutside = 0x80;
// Any of these bits: not a sextet.
constexpr std::uint8_t kNotSextet = 0xC0;

// The value of each octet as a base64 character: 0 to 63, or one of the marks above.
constexpr std::array<std::uint8_t, 256> kCharacterValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kOutside);
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::uint8_t value = 0; value < 64; ++value) {
    values[static_cast<std::uint8_t>(kAlphabet[value])] = value;
  }
  for (std::size_t octet = 0; octet < values.size(); ++octet) {
    if (isWhitespace(static_cast<std::uint8_t>(octet))) values[octet] = kWhitespace;
  }
  values['='] = kPad;
  return values;
}();

}  // namespace

Base64Status Base64Decoder::decode(Bytes characters, std::vector<std::uint8_t>& out,
                                   std::uint8_t& offending) {
  const std::size_t count = characters.size();
  // The room made next is an upper bound: with three sextets held, 5 characters complete two
  // quanta, and (5 / 4 + 1) * 3 gives their 6 octets.
  std::size_t written = out.size();
  // Room for every quantum the characters can complete, with the one begun before.
  out.resize(written + (count / 4 + 1) * 3);
  std::uint8_t* const octets = out.data();
  const std::uint8_t* const text = characters.data();
  std::size_t at = 0;
  Base64Status status = Base64Status::kDecoded;
  while (at < count) {
    // Whole quanta of four sextets straight through, as most of a block is.
    if (sextets_ == 0 && !padded_) {
      while (count - at >= 4) {
        const std::uint8_t a = kCharacterValues[text[at]];
        const std::uint8_t b = kCharacterValues[text[at + 1]];
        const std::uint8_t c = kCharacterValues[text[at + 2]];
        const std::uint8_t d = kCharacterValues[text[at + 3]];
        if (((a | b | c | d) & kNotSextet) != 0) break;
        const std::uint32_t quantum =
            std::uint32_t{a} << 18 | std::uint32_t{b} << 12 | std::uint32_t{c} << 6 | d;
        octets[written] = static_cast<std::uint8_t>(quantum >> 16);
        octets[written + 1] = static_cast<std::uint8_t>(quantum >> 8);
        octets[written + 2] = static_cast<std::uint8_t>(quantum);
        written += 3;
        at += 4;
      }
      // Without this the single read below would go past the end of the characters.
      if (at == count) break;
    }
    // One character on its own.
    const std::uint8_t character = text[at];
    const std::uint8_t value = kCharacterValues[character];
    ++at;
    if (value == kWhitespace) continue;
    if (value == kOutside) {
      status = Base64Status::kOutsideAlphabet;
    } else if (value == kPad) {
      // "=" ends a quantum of two sextets (one octet) or three (two octets).
      if (padded_ || sextets_ + padding_ < 2) {
        status = Base64Status::kBadPadding;
      } else if (++padding_ + sextets_ == 4) {
        // Zero bits stand in for the padding: "TQ==" holds the sextets 19 and 16, so bits_ is
        // 0x4D0, the shift by 12 makes it 0x4D0000, and the one octet written is 0x4D.
        const std::uint32_t quantum = bits_ << (6 * padding_);
        octets[written++] = static_cast<std::uint8_t>(quantum >> 16);
        if (sextets_ == 3) octets[written++] = static_cast<std::uint8_t>(quantum >> 8);
        bits_ = 0;
        sextets_ = 0;
        padding_ = 0;
        padded_ = true;
      }
    } else if (padding_ != 0) {
      // A sextet where the second "=" is due, as in "TQ=A".
      status = Base64Status::kBadPadding;
    } else if (padded_) {
      status = Base64Status::kDataAfterPadding;
    } else {
      bits_ = bits_ << 6 | value;
      if (++sextets_ == 4) {
        octets[written] = static_cast<std::uint8_t>(bits_ >> 16);
        octets[written + 1] = static_cast<std::uint8_t>(bits_ >> 8);
        octets[written + 2] = static_cast<std::uint8_t>(bits_);
        written += 3;
        bits_ = 0;
        sextets_ = 0;
      }
    }
    if (status != Base64Status::kDecoded) {
      offending = character;
      break;
    }
  }
  // Cuts off the unused room, after a fault too: the octets decoded before it stay in out.
  out.resize(written);
  return status;
}

Base64Status Base64Decoder::finish() const {
  return sextets_ == 0 && padding_ == 0 ? Base64Status::kDecoded : Base64Status::kBadPadding;
}

}  // namespace certlist
