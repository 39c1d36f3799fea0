#include "listing/listing_run.h"

#include <algorithm>

#include "certificates/certificate_reader.h"
#include "certificates/name_decoding.h"
#include "names/name_text.h"
#include "platform/sha256.h"

namespace certlist {

namespace {

constexpr std::string_view kPanicPrefix = "panic: ";
// The front of the next TBSCertificate, its subject in it, is loaded while a line is written;
// the digest then reads on in order, which the processor foresees by itself.
constexpr std::size_t kPrefetchedOctets = 512;
constexpr std::string_view kTraceHeading = "trace:\n";
// "[", "]: ", 64 hexadecimal digits, "\n".
constexpr std::size_t kLineFraming = 1 + 3 + 64 + 1;

void appendHex(std::string& out, const Sha256Digest& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  const std::size_t start = out.size();
  out.resize(start + 2 * digest.size());
  char* digits = out.data() + start;
  for (const std::uint8_t octet : digest) {
    *digits++ = kDigits[octet >> 4];
    *digits++ = kDigits[octet & 0x0F];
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

// What writing the subject text takes, kept from one line to the next so that the lines of a run
// allocate only while they grow.
struct LineRoom {
  AttributeViews subject;
  NameTextWriter nameText;
};

void appendDigestLine(std::string& line, const CertificateRecord& record, LineRoom& room) {
  line += '[';
  room.subject.fill(record.subject);
  room.nameText.append(line, room.subject.attributes());
  line += "]: ";
  appendHex(line, sha256(record.tbsRaw));
  line += '\n';
}

}  // namespace

std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom) {
  std::string report(kPanicPrefix);
  report += failure.text;
  report += "\n\n";
  report += kTraceHeading;
  appendFrame(report, failure.raisedAt);
  const bool samePlace = failure.raisedAt.line == reportedFrom.line &&
                         std::string_view(failure.raisedAt.file) == reportedFrom.file;
  if (!samePlace) appendFrame(report, reportedFrom);
  return report;
}

std::string digestLine(const CertificateRecord& record) {
  std::string line;
  LineRoom room;
  appendDigestLine(line, record, room);
  return line;
}

int reportFailure(const Failure& failure, RunStreams& streams, const char* file, unsigned line,
                  const char* function) {
  streams.writeError(failureReport(failure, SourcePlace{file, line, function}));
  return kExitNothingListed;
}

void writeDigestLines(const RecordList& records, RunStreams& streams) {
  // All the room the lines need is taken before the first is written: running out of memory
  // must end the run before any output, never after part of the listing.
  std::size_t largestSubject = 0;
  for (const CertificateRecord& record : records) {
    largestSubject = std::max(largestSubject, record.subject.size());
  }
  std::string line;
  line.reserve(kLineFraming + maximumNameTextSize(largestSubject));
  LineRoom room;
  room.subject.reserveFor(largestSubject);
  room.nameText.reserveFor(largestSubject);
  for (std::size_t index = 0; index < records.size(); ++index) {
    const CertificateRecord& record = records[index];
    if (index + 1 < records.size()) {
      const Bytes next = records[index + 1].tbsRaw;
      prefetch(next.first(std::min(next.size(), kPrefetchedOctets)));
    }
    // Each line reaches the stream before the next digest is computed.
    line.clear();
    appendDigestLine(line, record, room);
    streams.writeOutput(line);
  }
}

int listCertificates(Bytes input, RunStreams& streams) {
  auto records = readCertificates(input);
  if (!records.ok()) return reportFailure(records.failure(), streams);
  writeDigestLines(records.value(), streams);
  return kExitListed;
}

}  // namespace certlist
