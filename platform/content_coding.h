#pragma once

// The content codings an HTTP answer may come in (RFC 9110 8.4.1): identity, gzip and deflate,
// undone with zlib once the whole body has come, so that a stream cut short is told from one
// that ended.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace certlist {

enum class ContentCoding { kIdentity, kGzip, kDeflate };

// The coding a Content-Encoding value names (no value, "identity", "gzip", "x-gzip" or
// "deflate", in any case, blanks around it allowed), or nullopt for another or a list of them.
[[nodiscard]] std::optional<ContentCoding> contentCodingOf(std::string_view value);

// How undoing a body's coding ended.
struct DecodedBody {
  enum class End {
    kDecoded,   // body now holds the decoded octets
    kTooLarge,  // more than cap decoded octets
    kCorrupt,   // not a stream of the coding, or one cut short: reason says which
  };
  End end = End::kDecoded;
  std::string reason;  // kCorrupt: "compressed content cut short", "content does not decode: ..."
};

// Replaces body, as sent in coding, by its decoded octets, at most cap of them. A gzip body may
// hold several members back to back (RFC 1952 2.2); each must end where its trailer says. After
// a failure body holds nothing of use.
[[nodiscard]] DecodedBody decodeBody(ContentCoding coding, std::vector<std::uint8_t>& body,
                                     std::size_t cap);

}  // namespace certlist
