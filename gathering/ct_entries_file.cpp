/*
 * Formats one line for a certificate from a log and appends it to a GatherOutput, opened first and
 * committed last by the caller.
 */
#include "gathering/ct_entries_file.h"

#include <utility>

namespace certlist {

namespace {

constexpr char kSeparator = '\t';
constexpr const char* kX509 = "x509";
constexpr const char* kPrecert = "precert";

}  // namespace

std::string ctEntryLine(std::uint64_t number, const LoggedCertificate& entry) {
  // Starting from a std::string makes each + a concatenation: number 12 and index 70001 give
  // "12\t70001", where adding a char to an integer would be arithmetic.
  return std::to_string(number) + kSeparator + std::to_string(entry.index) + kSeparator +
         std::to_string(entry.timestamp) + kSeparator + (entry.precertificate ? kPrecert : kX509) +
         '\n';
}

Result<CtEntriesFile> CtEntriesFile::open(const std::string& file) {
  auto lines = GatherOutput::open(file);
  if (!lines.ok()) return std::move(lines.failure());
  return CtEntriesFile(std::move(lines.value()));
}

Check CtEntriesFile::add(std::uint64_t number, const LoggedCertificate& entry) {
  const std::string line = ctEntryLine(number, entry);
  return lines_.append(Bytes(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()));
}

}  // namespace certlist
