#include "listing/listing_run.h"

#include "certificates/certificate_reader.h"
#include "names/name_text.h"
#include "platform/input_file.h"
#include "platform/sha256.h"

namespace certlist {

namespace {

constexpr std::string_view kPanicPrefix = "panic: ";
constexpr std::string_view kTraceHeading = "trace:\n";

void appendHex(std::string& out, const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (const std::uint8_t octet : digest) {
    out.push_back(kDigits[octet >> 4]);
    out.push_back(kDigits[octet & 0x0F]);
  }
}

// The last two components of a source path: "certificates/certificate_reader.cpp".
std::string_view shortFileName(std::string_view path) {
  std::size_t cut = path.find_last_of("/\\");
  if (cut != std::string_view::npos && cut > 0) cut = path.find_last_of("/\\", cut - 1);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

void appendFrame(std::string& out, const SourcePlace& where) {
  out += "  ";
  out += where.function;
  out += "\n      ";
  out += shortFileName(where.file);
  out += ':';
  out += std::to_string(where.line);
  out += '\n';
}

}  // namespace

std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom) {
  std::string report(kPanicPrefix);
  report += failure.text;
  report += "\n\n";
  report += kTraceHeading;
  appendFrame(report, failure.raisedAt);
  appendFrame(report, reportedFrom);
  return report;
}

std::string digestLine(const CertificateRecord& record) {
  std::string line = "[";
  line += nameText(record.subject);
  line += "]: ";
  appendHex(line, sha256(record.tbsRaw));
  line += '\n';
  return line;
}

namespace {

int fail(const Failure& failure, RunStreams& streams, const char* file = __builtin_FILE(),
         unsigned line = __builtin_LINE(), const char* function = __builtin_FUNCTION()) {
  streams.writeError(failureReport(failure, SourcePlace{file, line, function}));
  return kExitFailure;
}

}  // namespace

int listCertificates(Bytes input, RunStreams& streams) {
  auto records = readCertificates(input);
  if (!records.ok()) return fail(records.failure(), streams);
  for (const CertificateRecord& record : records.value()) streams.writeOutput(digestLine(record));
  return kExitSuccess;
}

int runListing(RunStreams& streams) {
  auto input = readWholeFile(kInputPath);
  if (!input.ok()) return fail(input.failure(), streams);
  return listCertificates(input.value().bytes(), streams);
}

}  // namespace certlist
