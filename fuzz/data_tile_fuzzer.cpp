// A static-ct-api data tile's reading, on arbitrary octets: every entry of the input read as a
// tile's, its leaf hashed, and each precertificate bound to its logged TBSCertificate.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "basics/bytes.h"
#include "transparency/data_tile.h"
#include "transparency/precert_binding.h"

namespace {

using certlist::Bytes;

// Whether part lies inside whole.
bool inside(Bytes part, Bytes whole) {
  return part.data() >= whole.data() && part.size() <= whole.size() &&
         static_cast<std::size_t>(part.data() - whole.data()) <= whole.size() - part.size();
}

// The entries read one after the other: each a view of the octets right after the one before,
// beginning with its TimestampedEntry, its certificate (and a precertificate's TBSCertificate)
// inside it and never empty. Reading stops at the first failure, which has a text.
std::string tileProblem(Bytes tile) {
  certlist::DataTileReader reader(tile);
  Bytes rest = tile;
  while (!reader.atEnd()) {
    const auto entry = reader.next();
    if (!entry.ok()) {
      return entry.failure().text.empty() ? "a failure without a text" : "";
    }
    const certlist::TileEntry& read = entry.value();
    if (read.timestampedEntry.data() != rest.data() || !inside(read.timestampedEntry, rest)) {
      return "an entry's TimestampedEntry is not where the entry before it ended";
    }
    if (read.certificate.empty() || !inside(read.certificate, rest)) {
      return "an empty certificate, or one outside the entry";
    }
    const bool tbsInside =
        !read.tbsCertificate.empty() && inside(read.tbsCertificate, read.timestampedEntry);
    if (read.precertificate ? !tbsInside : !read.tbsCertificate.empty()) {
      return "a precertificate's TBSCertificate empty or outside its TimestampedEntry, or an "
             "x509 entry's not empty";
    }
    (void)certlist::leafHashOf(read.timestampedEntry);
    if (read.precertificate) {
      const certlist::Check bound =
          certlist::bindPrecertificate(read.certificate, read.tbsCertificate);
      if (!bound.ok() && bound.failure().text.empty()) return "a binding failure without a text";
      // A pre_certificate never binds to a TBSCertificate one octet longer.
      if (bound.ok() && read.tbsCertificate.size() < rest.size()) {
        const Bytes longer(read.tbsCertificate.data(), read.tbsCertificate.size() + 1);
        if (inside(longer, tile) && certlist::bindPrecertificate(read.certificate, longer).ok()) {
          return "a pre_certificate bound to two TBSCertificates";
        }
      }
    }
    // What follows: a precertificate's pre_certificate, then the certificate_chain.
    const Bytes before = read.precertificate ? read.certificate : read.timestampedEntry;
    rest = rest.subspan(static_cast<std::size_t>(before.data() + before.size() - rest.data()));
    // The certificate_chain closes the entry: its length and fingerprints.
    if (rest.size() < 2) return "an entry read without its certificate_chain";
    const std::size_t chain = (static_cast<std::size_t>(rest[0]) << 8) | rest[1];
    if (chain % 32 != 0 || chain > rest.size() - 2) {
      return "a certificate_chain not of whole fingerprints";
    }
    rest = rest.subspan(2 + chain);
  }
  return rest.empty() ? "" : "the reader at its end with octets left";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem = tileProblem({data, size});
  if (!problem.empty()) {
    std::fprintf(stderr, "data tile: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
