/*
 * Makes a randomly named directory that lives as long as its object, and writes and reads whole
 * files in binary, so that octets pass unchanged.
 */
#include "support/scratch_directory.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace certlist::testing {

ScratchDirectory::ScratchDirectory() {
  // create_directory tells whether it made the directory, so a name another test took is
  // never shared; a fresh random name is tried instead.
  std::random_device entropy;
  // Two draws of 32 bits fill the seed's high and low halves.
  std::mt19937_64 names(static_cast<std::uint64_t>(entropy()) << 32 | entropy());
  const std::filesystem::path parent = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = parent / ("certlist-test-" + std::to_string(names()));
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("no scratch directory could be made in " + parent.string());
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The overload with an error_code reports a failure instead of throwing it, since an exception
  // leaving a destructor would end the test program.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const Octets& content) const {
  std::ofstream file(path_ / name, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(content.data()),
             static_cast<std::streamsize>(content.size()));
  // A failed open, for instance in a subdirectory that does not exist, leaves the stream in a
  // failed state, so this one check covers opening, writing and flushing.
  if (!file.flush()) throw std::runtime_error("cannot write " + (path_ / name).string());
}

Octets fileOctets(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Octets(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string fileText(const std::filesystem::path& path) {
  const Octets octets = fileOctets(path);
  return std::string(octets.begin(), octets.end());
}

}  // namespace certlist::testing
