#include "listing/listing_run.h"

#include <algorithm>

#include "basics/hex.h"
#include "basics/utf8.h"
#include "basics/whitespace.h"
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
// The trace's first line for a certificate that did not decode, "certificate INDEX at octet
// OFFSET, counting from 0": other tools find it by this form and rewrite its numbers.
constexpr std::string_view kCertificateAt = "certificate ";
constexpr std::string_view kAtOctet = " at octet ";
constexpr std::string_view kCountingFromZero = ", counting from 0\n";
// What follows it when the first certificate failed in a file that is text.
constexpr std::string_view kPemHint =
    "./cert.der holds PEM text, not DER: certlist-gather FILE writes its certificates to "
    "cert.der\n";
constexpr std::string_view kTextHint =
    "./cert.der looks like text, not DER: certlist-gather converts PEM, PKCS#7 and DER files to "
    "cert.der\n";
// The start of a PEM encapsulation boundary (RFC 7468), as in "-----BEGIN CERTIFICATE-----".
constexpr std::string_view kPemBegin = "-----BEGIN";
// Octets looked at to tell text from DER.
constexpr std::size_t kTextWindow = 64;
// "[", "]: ", 64 hexadecimal digits, "\n".
constexpr std::size_t kLineFraming = 1 + 3 + 64 + 1;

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

// Whether the first kTextWindow octets of input (all of a shorter one) are text: printable
// ASCII, white space or well-formed UTF-8, a sequence that begins inside the window read to
// its end. A DER certificate's SEQUENCE identifier is followed by a long-form length octet
// (0x81 to 0x84), which is neither.
bool looksLikeText(std::string_view input) {
  std::size_t at = 0;
  while (at < std::min(input.size(), kTextWindow)) {
    const auto octet = static_cast<unsigned char>(input[at]);
    if (octet < 0x80) {
      const bool printable = octet >= 0x20 && octet < 0x7F;
      if (!printable && !isWhitespace(octet)) return false;
      ++at;
      continue;
    }
    const std::size_t length = wellFormedSequenceLength(input, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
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

std::string failureReport(const Failure& failure, const SourcePlace& reportedFrom,
                          std::string_view traceHead) {
  std::string report(kPanicPrefix);
  report += failure.text;
  report += "\n\n";
  report += traceHead;
  report += kTraceHeading;
  appendFrame(report, failure.raisedAt);
  const bool samePlace = failure.raisedAt.line == reportedFrom.line &&
                         std::string_view(failure.raisedAt.file) == reportedFrom.file;
  if (!samePlace) appendFrame(report, reportedFrom);
  return report;
}

std::string certificateTraceHead(Bytes input, CertificatePosition failedAt) {
  std::string head(kCertificateAt);
  head += std::to_string(failedAt.index);
  head += kAtOctet;
  head += std::to_string(failedAt.offset);
  head += kCountingFromZero;
  // Only the first certificate: a bundle whose first certificates decoded is DER.
  if (failedAt.index != 0) return head;
  const std::string_view text = asText(input);
  if (text.starts_with(kPemBegin)) {
    head += kPemHint;
  } else if (looksLikeText(text)) {
    // Text before a PEM block, as a bundle's comments, is no obstacle to the gatherer.
    head += text.find(kPemBegin) != std::string_view::npos ? kPemHint : kTextHint;
  }
  return head;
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

int reportCertificateFailure(const Failure& failure, Bytes input, CertificatePosition failedAt,
                             RunStreams& streams, const char* file, unsigned line,
                             const char* function) {
  streams.writeError(failureReport(failure, SourcePlace{file, line, function},
                                   certificateTraceHead(input, failedAt)));
  return kExitNothingListed;
}

Check writeDigestLines(const RecordList& records, RunStreams& streams) {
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
    if (Check written = streams.writeOutput(line); !written.ok()) return written;
  }
  return {};
}

int listCertificates(Bytes input, RunStreams& streams) {
  CertificatePosition stoppedAt;
  auto records = readCertificates(input, stoppedAt);
  if (!records.ok()) return reportCertificateFailure(records.failure(), input, stoppedAt, streams);
  if (Check written = writeDigestLines(records.value(), streams); !written.ok()) {
    return reportFailure(written.failure(), streams);
  }
  return kExitListed;
}

}  // namespace certlist
