// Writes a DER bundle as PEM text, each certificate a CERTIFICATE block of 64-character lines,
// as trust bundles are laid out; and, with --base64, the bundle's base64 alone in lines of 64,
// the same text without the boundaries, for GNU base64 -d to decode as a floor:
//   make_pem [--base64] BUNDLE.der OUT
// Elements are cut by their outer lengths only (definite, at most four length octets), as the
// workloads hold them.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "make_pem: %s\n", what);
  std::exit(2);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Appends the base64 of octets in lines of 64 characters.
void appendBase64(const std::uint8_t* octets, std::size_t size, std::string& out) {
  std::size_t column = 0;
  for (std::size_t at = 0; at < size; at += 3) {
    const std::size_t n = size - at < 3 ? size - at : 3;
    std::uint32_t quantum = 0;
    for (std::size_t i = 0; i < 3; ++i) quantum = quantum << 8 | (i < n ? octets[at + i] : 0u);
    for (std::size_t i = 0; i < 4; ++i) {
      out.push_back(i <= n ? kAlphabet[(quantum >> (18 - 6 * i)) & 0x3F] : '=');
    }
    column += 4;
    if (column == 64) {
      out.push_back('\n');
      column = 0;
    }
  }
  if (column != 0) out.push_back('\n');
}

// The size of the SEQUENCE at data, or 0 when the rest holds only part of it.
std::size_t elementSize(const std::uint8_t* data, std::size_t rest) {
  if (rest < 2) return 0;
  if (data[0] != 0x30) fail("not a SEQUENCE");
  std::size_t length = data[1];
  std::size_t header = 2;
  if (length >= 0x80) {
    const std::size_t octets = length & 0x7F;
    if (octets == 0 || octets > 4) fail("bad length");
    if (rest < 2 + octets) return 0;
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = length << 8 | data[2 + i];
    header += octets;
  }
  return rest - header < length ? 0 : header + length;
}

}  // namespace

int main(int argc, char** argv) {
  const bool base64Only = argc == 4 && std::strcmp(argv[1], "--base64") == 0;
  if (argc != 3 && !base64Only) fail("usage: make_pem [--base64] BUNDLE.der OUT");
  std::FILE* in = std::fopen(argv[argc - 2], "rb");
  std::FILE* out = std::fopen(argv[argc - 1], "wb");
  if (in == nullptr || out == nullptr) fail("cannot open the files");
  // The bundle in pieces of a few MiB, each cut at a certificate's end.
  std::vector<std::uint8_t> buffer(std::size_t{8} << 20);
  std::size_t held = 0;
  std::string text;
  for (;;) {
    held += std::fread(buffer.data() + held, 1, buffer.size() - held, in);
    if (held == 0) break;
    std::size_t at = 0;
    if (base64Only) {
      // Whole quanta of three octets so that the lines run on from piece to piece.
      const std::size_t whole = std::feof(in) ? held : held / 192 * 192;
      appendBase64(buffer.data(), whole, text);
      at = whole;
    } else {
      while (at < held) {
        const std::size_t size = elementSize(buffer.data() + at, held - at);
        if (size == 0) break;
        text += "-----BEGIN CERTIFICATE-----\n";
        appendBase64(buffer.data() + at, size, text);
        text += "-----END CERTIFICATE-----\n";
        at += size;
      }
    }
    if (at == 0 && std::feof(in)) fail("trailing octets");
    std::fwrite(text.data(), 1, text.size(), out);
    text.clear();
    std::memmove(buffer.data(), buffer.data() + at, held - at);
    held -= at;
    if (held == 0 && std::feof(in)) break;
  }
  if (std::fclose(out) != 0) fail("cannot write");
  return 0;
}
