#pragma once

#include <string>
#include <string_view>

#include "certificates/bytes.h"
#include "certificates/certificate_record.h"
#include "certificates/failure.h"

namespace certlist {

// Where the run's octets go: the process's standard streams, or a test's buffers.
class RunStreams {
 public:
  virtual ~RunStreams() = default;
  virtual void writeOutput(std::string_view octets) = 0;
  virtual void writeError(std::string_view octets) = 0;
};

inline constexpr const char* kInputPath = "./cert.der";
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 2;

// "[subject text]: sha256(tbsRaw) in lowercase hexadecimal\n"
std::string digestLine(const CertificateRecord& record);

// The failure report: "panic: TEXT\n", an empty line, then where the failure was raised and
// the run's frames above it. Input octets never appear in the trace.
std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom);

// Decodes every certificate of the input, then writes one digest line per certificate, each in
// one write. Returns the exit status; on failure only the report is written.
int listCertificates(Bytes input, RunStreams& streams);

// The whole run: reads ./cert.der, then lists it. Returns the exit status.
int runListing(RunStreams& streams);

}  // namespace certlist
