// Writes inputs of adversarial size into a directory, for measuring time and peak memory:
//   make_adversarial_inputs DIR

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/der_builder.h"
#include "typical_certificate.h"

namespace {

using namespace certlist::testing;

// Writes octets the given number of times, then the tail.
void writeFile(const std::filesystem::path& path, const Octets& octets, std::size_t times = 1,
               const Octets& tail = {}) {
  std::ofstream out(path, std::ios::binary);
  for (std::size_t i = 0; i < times; ++i) {
    out.write(reinterpret_cast<const char*>(octets.data()),
              static_cast<std::streamsize>(octets.size()));
  }
  out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
  std::printf("%-28s %12zu octets\n", path.filename().string().c_str(),
              octets.size() * times + tail.size());
}

// A certificate whose subject holds count RDNs of one short organizationalUnitName each, and
// as many of an unlabelled type.
Octets manyRdns(std::size_t count) {
  const Octets labelled = set({attribute("2.5.4.11", "a")});
  const Octets unlabelled = set({attribute("2.5.4.12", "b")});
  Octets rdns;
  rdns.reserve(count * (labelled.size() + unlabelled.size()) / 2);
  for (std::size_t i = 0; i < count; ++i) {
    const Octets& rdn = i % 2 == 0 ? labelled : unlabelled;
    rdns.insert(rdns.end(), rdn.begin(), rdn.end());
  }
  CertificateFields fields;
  fields.subject = der(0x30, rdns);
  return fields.certificate();
}

// A certificate whose subject holds one commonName and one unlabelled value of size octets.
Octets bigValues(std::size_t size) {
  CertificateFields fields;
  fields.subject = sequence({set({attributeElement("2.5.4.3", der(0x0C, Octets(size, 'x')))}),
                             set({attributeElement("2.5.4.12", der(0x0C, Octets(size, 'y')))})});
  return fields.certificate();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path directory = argv[1];
  std::filesystem::create_directories(directory);

  // Three sizes, so that time and memory can be seen to grow linearly.
  writeFile(directory / "quarter-million-rdns.der", manyRdns(250000));
  writeFile(directory / "half-million-rdns.der", manyRdns(500000));
  writeFile(directory / "million-rdns.der", manyRdns(1000000));
  writeFile(directory / "16mib-values.der", bigValues(16u << 20));

  const Octets typical = typicalCertificate();
  const std::size_t perGiB = (std::size_t{1} << 30) / typical.size() + 1;
  writeFile(directory / "gigabyte.der", typical, perGiB);
  writeFile(directory / "gigabyte-cut.der", typical, perGiB,
            Octets(typical.begin(), typical.end() - 1));

  // Lengths near 2^32 on a few octets.
  writeFile(directory / "length-near-2-32.der", hex("30 84 FF FF FF FA 30 84 FF FF FF F4 02 01"));
  writeFile(directory / "inner-length-near-2-32.der",
            cat({hex("30 0C 30 84 FF FF FF F0"), Octets(6, 0)}));

  // The first 40 octets of a certificate, again and again (about 40 MiB).
  const Octets header(typical.begin(), typical.begin() + 40);
  writeFile(directory / "repeated-header.der", header, 1u << 20);
  return 0;
}
