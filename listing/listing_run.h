#pragma once

#include <span>
#include <string>
#include <string_view>

#include "basics/bytes.h"
#include "basics/failure.h"
#include "basics/result.h"
#include "certificates/certificate_reader.h"
#include "certificates/certificate_record.h"
#include "certificates/record_list.h"

namespace certlist {

// Where the run's octets go: the process's standard streams, or a test's buffers.
class RunStreams {
 public:
  virtual ~RunStreams() = default;
  // Fails when the octets could not be written and the run must end with a report; a reader
  // that has gone or a closed stream is no failure.
  virtual Check writeOutput(std::string_view octets) = 0;
  virtual void writeError(std::string_view octets) = 0;
};

inline constexpr const char* kInputPath = "./cert.der";
// Every certificate decoded and its line handed to standard output (or lost to a reader that
// has gone or a closed stream); also for an empty input.
inline constexpr int kExitListed = 0;
// The input could not be read or a certificate did not decode: nothing on standard output,
// the failure report on standard error. Also when writing a line failed: the lines before it
// stay written.
inline constexpr int kExitNothingListed = 2;

// "[subject text]: sha256(tbsRaw) in lowercase hexadecimal\n"
std::string digestLine(const CertificateRecord& record);

// The failure report: "panic: TEXT\n", an empty line, then the trace: traceHead as it is
// (whole lines, or nothing), "trace:" and where the failure was raised and where it was
// reported. Input octets never appear in the trace.
std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom,
                          std::string_view traceHead = {});

// The lines that begin the trace of a certificate of input that did not decode:
// "certificate INDEX at octet OFFSET, counting from 0", then, when input is plainly text and
// not DER, a line that names what turns it into cert.der.
[[nodiscard]] std::string certificateTraceHead(Bytes input, CertificatePosition failedAt);

// Writes the failure report to standard error, naming the caller as the place that reported it.
// Returns the exit status of a failed run.
int reportFailure(const Failure& failure, RunStreams& streams, const char* file = __builtin_FILE(),
                  unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION());

// As reportFailure, for the certificate of input at failedAt that did not decode: the trace
// begins with certificateTraceHead.
int reportCertificateFailure(const Failure& failure, Bytes input, CertificatePosition failedAt,
                             RunStreams& streams, const char* file = __builtin_FILE(),
                             unsigned line = __builtin_LINE(),
                             const char* function = __builtin_FUNCTION());

// One digest line per record, in order, each handed to standard output in one write. Fails at
// the first write that fails; the lines before it stay written.
Check writeDigestLines(const RecordList& records, RunStreams& streams);

// The run on input bytes already read: decodes every certificate, then writes the lines or,
// when a certificate fails, only the report; a failed write ends the lines with the report.
// Returns the exit status.
int listCertificates(Bytes input, RunStreams& streams);

}  // namespace certlist
