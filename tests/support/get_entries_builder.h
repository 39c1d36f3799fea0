#pragma once

// Builds RFC 6962 get-entries responses for tests: the TLS structures of leaf_input and
// extra_data, and the JSON around their base64.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/pem_builder.h"

namespace certlist::testing {

// An unsigned integer of size octets, most significant first.
inline Octets tlsUint(std::size_t size, std::uint64_t value) {
  Octets octets(size);
  for (std::size_t i = size; i > 0; --i, value >>= 8) {
    octets[i - 1] = static_cast<std::uint8_t>(value);
  }
  return octets;
}

// opaque x<..> behind a length prefix of prefixSize octets.
inline Octets tlsOpaque(std::size_t prefixSize, const Octets& content) {
  return cat({tlsUint(prefixSize, content.size()), content});
}

// MerkleTreeLeaf { v1, timestamped_entry, TimestampedEntry { timestamp, x509_entry, ASN.1Cert,
// no extensions } }, version and leaf_type as given.
inline Octets x509Leaf(const Octets& certificate, std::uint8_t version = 0,
                       std::uint8_t leafType = 0) {
  return cat({{version, leafType},
              tlsUint(8, 1700000000000),
              tlsUint(2, 0),
              tlsOpaque(3, certificate),
              tlsOpaque(2, {})});
}

// The same for a precert_entry: issuer_key_hash and tbs_certificate.
inline Octets precertLeaf(const Octets& tbsCertificate) {
  return cat({{0, 0},
              tlsUint(8, 1700000000000),
              tlsUint(2, 1),
              Octets(32, 0x1F),
              tlsOpaque(3, tbsCertificate),
              tlsOpaque(2, {})});
}

// ASN.1Cert chain<0..2^24-1>: an x509_entry's extra_data.
inline Octets certificateChain(const std::vector<Octets>& certificates) {
  Octets content;
  for (const Octets& certificate : certificates) {
    const Octets field = tlsOpaque(3, certificate);
    content.insert(content.end(), field.begin(), field.end());
  }
  return tlsOpaque(3, content);
}

// PrecertChainEntry { pre_certificate, precertificate_chain }: a precert_entry's extra_data.
inline Octets precertExtraData(const Octets& preCertificate,
                               const std::vector<Octets>& chain = {}) {
  return cat({tlsOpaque(3, preCertificate), certificateChain(chain)});
}

struct GetEntry {
  Octets leafInput;
  Octets extraData;
};

// {"entries": [{"leaf_input": "...", "extra_data": "..."}, ...]}, as a log answers.
inline std::string getEntriesJson(const std::vector<GetEntry>& entries) {
  std::string json = "{\"entries\": [";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    json += (i == 0 ? "" : ", ");
    json += "{\"leaf_input\": \"" + base64(entries[i].leafInput) + "\", \"extra_data\": \"" +
            base64(entries[i].extraData) + "\"}";
  }
  return json + "]}";
}

}  // namespace certlist::testing
