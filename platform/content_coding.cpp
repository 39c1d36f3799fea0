#include "platform/content_coding.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace certlist {

namespace {

constexpr const char* kCutShort = "compressed content cut short";
constexpr const char* kDoesNotDecode = "content does not decode: ";
// zlib's window bits: 15, plus 16 for a gzip header only (RFC 1952), or none for a zlib header
// (RFC 1950), which is what deflate means in HTTP (RFC 9110 8.4.1.2).
constexpr int kGzipWindow = 15 + 16;
constexpr int kZlibWindow = 15;
constexpr std::size_t kFirstRoom = 64 * 1024;

char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameText(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return lowerCase(x) == lowerCase(y); });
}

// A z_stream for inflating, ended with the object.
class Inflater {
 public:
  explicit Inflater(int window) { ready_ = inflateInit2(&stream_, window) == Z_OK; }
  ~Inflater() {
    if (ready_) inflateEnd(&stream_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ready() const { return ready_; }
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

DecodedBody corrupt(std::string reason) {
  return {DecodedBody::End::kCorrupt, std::move(reason)};
}

}  // namespace

std::optional<ContentCoding> contentCodingOf(std::string_view value) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  if (value.empty() || sameText(value, "identity")) return ContentCoding::kIdentity;
  if (sameText(value, "gzip") || sameText(value, "x-gzip")) return ContentCoding::kGzip;
  if (sameText(value, "deflate")) return ContentCoding::kDeflate;
  return std::nullopt;
}

DecodedBody decodeBody(ContentCoding coding, std::vector<std::uint8_t>& body, std::size_t cap) {
  if (coding == ContentCoding::kIdentity) {
    if (body.size() > cap) return {DecodedBody::End::kTooLarge, {}};
    return {};
  }
  Inflater inflater(coding == ContentCoding::kGzip ? kGzipWindow : kZlibWindow);
  if (!inflater.ready()) return corrupt(std::string(kDoesNotDecode) + "zlib did not initialise");
  z_stream& stream = inflater.stream();
  constexpr std::size_t kMostAtOnce = std::numeric_limits<uInt>::max();
  std::vector<std::uint8_t> decoded;
  std::size_t at = 0;  // octets of body inflated
  bool ended = false;  // the stream begun last has ended
  for (;;) {
    if (ended) {
      if (at == body.size()) break;
      // After a gzip member only another may follow.
      if (coding != ContentCoding::kGzip) {
        return corrupt(std::string(kDoesNotDecode) + "octets after the end of the stream");
      }
      inflateReset(&stream);
      ended = false;
    }
    if (decoded.size() == decoded.capacity()) {
      // Room for one octet beyond the cap tells a body at the cap from a larger one.
      if (decoded.size() > cap) return {DecodedBody::End::kTooLarge, {}};
      decoded.reserve(std::min(std::max(kFirstRoom, 2 * decoded.capacity()), cap + 1));
    }
    const std::size_t before = decoded.size();
    const std::size_t given = std::min(body.size() - at, kMostAtOnce);
    decoded.resize(decoded.capacity());
    stream.next_in = body.data() + at;
    stream.avail_in = static_cast<uInt>(given);
    stream.next_out = decoded.data() + before;
    stream.avail_out = static_cast<uInt>(std::min(decoded.size() - before, kMostAtOnce));
    const int status = inflate(&stream, Z_NO_FLUSH);
    at += given - stream.avail_in;
    decoded.resize(decoded.size() - stream.avail_out);
    if (status == Z_STREAM_END) {
      ended = true;
    } else if (status == Z_BUF_ERROR && stream.avail_out > 0) {
      // No progress with room to write: the input ended inside the stream.
      return corrupt(kCutShort);
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      return corrupt(std::string(kDoesNotDecode) + (stream.msg != nullptr
                                                        ? stream.msg
                                                        : "zlib status " + std::to_string(status)));
    }
  }
  if (decoded.size() > cap) return {DecodedBody::End::kTooLarge, {}};
  body = std::move(decoded);
  return {};
}

}  // namespace certlist
