#pragma once

#include <cstdint>
#include <string>

#include "basics/result.h"
#include "gathering/gather_output.h"
#include "transparency/log_reader.h"

namespace certlist {

// The line of --ct-entries for a certificate that came from a log: its number in the whole
// output (its listing line, from 0), the log entry's index, the entry's timestamp in
// milliseconds and its type, tab-separated: "12\t70001\t1704067270001\tx509\n" (or "precert").
[[nodiscard]] std::string ctEntryLine(std::uint64_t number, const LoggedCertificate& entry);

// The --ct-entries FILE of a gather: one ctEntryLine per certificate from a log, in output
// order, written and replaced like the output (GatherOutput).
class CtEntriesFile {
 public:
  // Fails as GatherOutput::open does.
  [[nodiscard]] static Result<CtEntriesFile> open(const std::string& file);

  [[nodiscard]] Check add(std::uint64_t number, const LoggedCertificate& entry);

  // Fails as GatherOutput::commit does, FILE as it was.
  [[nodiscard]] Check commit() { return lines_.commit(); }

 private:
  explicit CtEntriesFile(GatherOutput lines) : lines_(std::move(lines)) {}
  GatherOutput lines_;
};

}  // namespace certlist
