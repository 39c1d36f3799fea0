// Throughput of the listing against SHA-256 alone over the same TBSCertificates, measured in
// one run so that the ratio holds on a shared, noisy machine.
//   listing_bench [FILE | MIB]   a certificate bundle, or a built one of MIB MiB (256).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "certificates/certificate_reader.h"
#include "certificates/name_decoding.h"
#include "listing/listing_run.h"
#include "names/name_text.h"
#include "platform/sha256.h"
#include "support/der_builder.h"
#include "typical_certificate.h"

namespace {

using namespace certlist;
using namespace certlist::testing;

// Appends whole copies until the target is reached, so the last one may overshoot: a target of
// 1000 with a certificate of 300 octets gives four copies, 1200 octets. The reserve leaves room
// for that extra copy, so the buffer is not moved while it grows.
Octets bundle(const Octets& certificate, std::size_t targetSize) {
  Octets out;
  out.reserve(targetSize + certificate.size());
  while (out.size() < targetSize) out.insert(out.end(), certificate.begin(), certificate.end());
  return out;
}

Octets readFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Octets(std::istreambuf_iterator<char>(in), {});
}

// Counts octets instead of storing or printing them, so the listing's time holds no I/O. Both
// kinds of output add to the one counter.
class DiscardingStreams final : public RunStreams {
 public:
  Check writeOutput(std::string_view octets) override {
    written += octets.size();
    return {};
  }
  void writeError(std::string_view octets) override { written += octets.size(); }
  std::size_t written = 0;
};

// The best of a few rounds, in seconds.
template <class Work>
double bestSeconds(Work work) {
  // Larger than any real round, so the first one replaces it. The minimum is kept because other
  // load on the machine can only lengthen a round.
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  // A number names the size of a built bundle in MiB; anything else a file.
  const std::string argument = argc > 1 ? argv[1] : "256";
  // Digits alone are a size: "64" builds at least 64 << 20 = 67108864 octets, while "./64" reads a
  // file of that name.
  const bool isSize = argument.find_first_not_of("0123456789") == std::string::npos;
  const Octets input = isSize ? bundle(typicalCertificate(), std::stoul(argument) << 20)
                              : readFile(argument.c_str());
  auto records = readCertificates(view(input));
  if (!records.ok()) {
    std::fprintf(stderr, "input does not read: %s\n", records.failure().text.c_str());
    return 2;
  }
  const std::size_t count = records.value().size();
  std::size_t tbsOctets = 0;
  for (const CertificateRecord& record : records.value()) tbsOctets += record.tbsRaw.size();

  // Volatile, so the compiler must keep each update and cannot drop the timed work as unused.
  volatile std::uint8_t sink = 0;
  const double hashing = bestSeconds([&] {
    for (const CertificateRecord& record : records.value()) sink = sink ^ sha256(record.tbsRaw)[0];
  });
  const double reading = bestSeconds([&] {
    auto again = readCertificates(view(input));
    sink = sink ^ static_cast<std::uint8_t>(again.ok());
  });
  // The records were read before the clock starts, so this times only the names. The writer and
  // the string serve a whole round.
  const double naming = bestSeconds([&] {
    AttributeViews subject;
    NameTextWriter writer;
    std::string text;
    for (const CertificateRecord& record : records.value()) {
      subject.fill(record.subject);
      text.clear();
      writer.append(text, subject.attributes());
      sink = sink ^ static_cast<std::uint8_t>(text.size());
    }
  });
  DiscardingStreams streams;
  const double listing = bestSeconds([&] { (void)listCertificates(view(input), streams); });

  // Every row divides the whole input by its time, even the hashing row, which covers only the
  // TBSCertificates. With 256 MiB, 0.5 s shows as 512.0 MiB/s, and as x2.00 if hashing took 0.25
  // s.
  const double mib = static_cast<double>(input.size()) / (1 << 20);
  std::printf("input: %.1f MiB, %zu certificates, %.1f MiB of TBSCertificates\n", mib, count,
              static_cast<double>(tbsOctets) / (1 << 20));
  const auto row = [&](const char* what, double seconds) {
    std::printf("%-40s %8.3f s %9.1f MiB/s %8.0f ns/cert  x%.2f of SHA-256 alone\n", what, seconds,
                mib / seconds, seconds * 1e9 / static_cast<double>(count), seconds / hashing);
  };
  row("SHA-256 of every tbsRaw (baseline)", hashing);
  row("readCertificates (walk, checks, names)", reading);
  row("nameText of every subject", naming);
  row("whole listing in memory", listing);
  return 0;
}
