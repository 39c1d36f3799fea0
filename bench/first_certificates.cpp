// Copies the first COUNT elements of a file of DER certificates, cut by their outer lengths
// alone, so that a benchmark can count a fixed number of certificates of any input:
//   first_certificates COUNT IN OUT
// Where the elements end sooner, or a header the element rules refuse (or one cut short) stands
// before the COUNT-th, the whole file is copied: such an input fails the run where it fails.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "basics/bytes.h"
#include "der/element_header.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: first_certificates COUNT IN OUT\n");
    return 2;
  }
  const unsigned long long count = std::strtoull(argv[1], nullptr, 10);
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "first_certificates: cannot read %s\n", argv[2]);
    return 2;
  }
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(in.tellg());

  // Only the headers are read: the inputs may be gigabytes.
  std::uint64_t cut = 0;
  unsigned long long taken = 0;
  while (taken < count && cut < size) {
    std::array<char, certlist::kLargestElementHeader> front{};
    const auto frontSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(front.size(), size - cut));
    in.seekg(static_cast<std::streamoff>(cut));
    in.read(front.data(), static_cast<std::streamsize>(frontSize));
    certlist::ElementHeader header;
    const certlist::Bytes octets(reinterpret_cast<const std::uint8_t*>(front.data()), frontSize);
    if (certlist::readElementHeader(octets, header) != certlist::HeaderRead::kComplete ||
        header.elementSize() > size - cut) {
      cut = size;
      break;
    }
    cut += header.elementSize();
    ++taken;
  }

  in.seekg(0);
  std::ofstream out(argv[3], std::ios::binary);
  std::vector<char> buffer(1 << 20);
  for (std::uint64_t left = cut; left > 0;) {
    const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    in.read(buffer.data(), static_cast<std::streamsize>(chunk));
    out.write(buffer.data(), static_cast<std::streamsize>(chunk));
    left -= chunk;
  }
  if (!in || !out.flush()) {
    std::fprintf(stderr, "first_certificates: cannot copy %s to %s\n", argv[2], argv[3]);
    return 2;
  }
  std::printf("%llu\n", taken);
  return 0;
}
