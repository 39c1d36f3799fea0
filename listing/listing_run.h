#pragma once

#include <span>
#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/failure.h"
#include "certificates/certificate_record.h"
#include "certificates/record_list.h"

namespace certlist {

// Where the run's octets go: the process's standard streams, or a test's buffers.
class RunStreams {
 public:
  virtual ~RunStreams() = default;
  virtual void writeOutput(std::string_view octets) = 0;
  virtual void writeError(std::string_view octets) = 0;
};

inline constexpr const char* kInputPath = "./cert.der";
// Every certificate decoded and its line handed to standard output (a failed write does not
// change it); also for an empty input.
inline constexpr int kExitListed = 0;
// The input could not be read or a certificate did not decode: nothing on standard output,
// the failure report on standard error.
inline constexpr int kExitNothingListed = 2;

// "[subject text]: sha256(tbsRaw) in lowercase hexadecimal\n"
std::string digestLine(const CertificateRecord& record);

// The failure report: "panic: TEXT\n", an empty line, then where the failure was raised and
// where it was reported. Input octets never appear in the trace.
std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom);

// Writes the failure report to standard error, naming the caller as the place that reported it.
// Returns the exit status of a failed run.
int reportFailure(const Failure& failure, RunStreams& streams, const char* file = __builtin_FILE(),
                  unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION());

// One digest line per record, in order, each handed to standard output in one write.
void writeDigestLines(const RecordList& records, RunStreams& streams);

// The run on input bytes already read: decodes every certificate, then writes the lines or,
// on failure, only the report. Returns the exit status.
int listCertificates(Bytes input, RunStreams& streams);

}  // namespace certlist
