// The floor for a listing run: the least work that gives each certificate's digest line.
//   floor [--map] [FILE]   (FILE defaults to ./cert.der)
//
// It reads the file into memory (by default read() into an anonymous mapping on 2 MiB pages,
// populated up front; --map maps the file and populates it instead), splits it by the outer lengths
// alone, hashes each TBSCertificate with libgcrypt's one-shot SHA-256 and hands each line to
// standard output in one write. It decodes nothing else, so a listing run that does decode can be
// measured against it.

#include <fcntl.h>
#include <gcrypt.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "floor: %s\n", what);
  std::exit(2);
}

// The header of the DER element at data[at], which must be a SEQUENCE: sets the content's
// offset and length. Definite lengths of up to four octets, as a certificate has.
void sequenceHeader(const std::uint8_t* data, std::size_t size, std::size_t at,
                    std::size_t& contentAt, std::size_t& contentLength) {
  if (size - at < 2 || data[at] != 0x30) fail("not a SEQUENCE");
  std::size_t length = data[at + 1];
  std::size_t header = 2;
  if (length >= 0x80) {
    const std::size_t octets = length & 0x7F;
    if (octets == 0 || octets > 4 || size - at - 2 < octets) fail("bad length");
    length = 0;
    for (std::size_t i = 0; i < octets; ++i) length = (length << 8) | data[at + 2 + i];
    header += octets;
  }
  if (size - at - header < length) fail("element runs past the end");
  contentAt = at + header;
  contentLength = length;
}

}  // namespace

int main(int argc, char** argv) {
  bool mapFile = false;
  const char* path = "./cert.der";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--map") == 0) {
      mapFile = true;
    } else {
      path = argv[i];
    }
  }
  if (!gcry_check_version(GCRYPT_VERSION)) fail("libgcrypt version");
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

  const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) fail(std::strerror(errno));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) fail(std::strerror(errno));
  const std::size_t size = static_cast<std::size_t>(status.st_size);

  const std::uint8_t* data = nullptr;
  if (size != 0 && mapFile) {
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
    if (mapped == MAP_FAILED) fail(std::strerror(errno));
    data = static_cast<const std::uint8_t*>(mapped);
  } else if (size != 0) {
    // 2 MiB pages back only aligned stretches: map one more and start at a boundary.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) fail(std::strerror(errno));
    auto* bytes = reinterpret_cast<std::uint8_t*>(
        (reinterpret_cast<std::uintptr_t>(mapped) + kHugePage - 1) / kHugePage * kHugePage);
    ::madvise(bytes, size, MADV_HUGEPAGE);
    // All pages at once, without a trap into the kernel per page.
    ::madvise(bytes, size, MADV_POPULATE_WRITE);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(descriptor, bytes + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(std::strerror(errno));
      if (n == 0) fail("file shrank while read");
      got += static_cast<std::size_t>(n);
    }
    data = bytes;
  }
  ::close(descriptor);

  static constexpr char kDigits[] = "0123456789abcdef";
  char line[65];
  line[64] = '\n';
  std::uint8_t digest[32];
  std::size_t at = 0;
  while (at < size) {
    std::size_t certificateAt = 0;
    std::size_t certificateLength = 0;
    sequenceHeader(data, size, at, certificateAt, certificateLength);
    std::size_t tbsContentAt = 0;
    std::size_t tbsContentLength = 0;
    sequenceHeader(data, certificateAt + certificateLength, certificateAt, tbsContentAt,
                   tbsContentLength);
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest, data + certificateAt,
                        tbsContentAt + tbsContentLength - certificateAt);
    for (std::size_t i = 0; i < 32; ++i) {
      line[2 * i] = kDigits[digest[i] >> 4];
      line[2 * i + 1] = kDigits[digest[i] & 0x0F];
    }
    (void)!::write(STDOUT_FILENO, line, sizeof line);
    at = certificateAt + certificateLength;
  }
  return 0;
}
