// The built tool, run as its users run it: a working directory holding (or not) cert.der, the
// three standard streams, the exit status.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <openssl/asn1.h>
#endif

#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/der_builder.h"
#ifndef _WIN32
#include "support/fifo_feeder.h"
#endif
#include "support/reference_digest.h"
#include "support/run_tool.h"

namespace certlist::testing {
namespace {

Octets certificateWithSubject(const Octets& subject) {
  CertificateFields fields;
  fields.subject = subject;
  return fields.certificate();
}

// The line the tool must write for a certificate built from these fields.
std::string expectedLine(const std::string& subjectText, const CertificateFields& fields) {
  return "[" + subjectText + "]: " + referenceSha256Hex(view(fields.tbsCertificate())) + "\n";
}

Octets repeated(const Octets& octets, std::size_t times) {
  Octets out;
  out.reserve(octets.size() * times);
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), octets.begin(), octets.end());
  return out;
}

struct ListingCase {
  std::string label;
  Octets input;
  std::vector<std::string> arguments;
  std::string expectedOutput;
};

TEST(ListingEndToEnd, ListsEveryCertificateAndExitsZero) {
  const CertificateFields plain;
  CertificateFields other;
  other.serialNumber = integer(7);
  other.subject = name({{"2.5.4.6", "DE"}, {"2.5.4.3", "Other"}});
  const std::string plainLine = expectedLine("CN=Subject", plain);
  const std::string otherLine = expectedLine("CN=Other,C=DE", other);

  const std::vector<ListingCase> cases = {
      {"empty file", {}, {}, ""},
      {"one certificate", plain.certificate(), {}, plainLine},
      {"two certificates, in file order",
       cat({other.certificate(), plain.certificate()}),
       {},
       otherLine + plainLine},
      {"two identical certificates",
       cat({plain.certificate(), plain.certificate()}),
       {},
       plainLine + plainLine},
      {"arguments are ignored", plain.certificate(), {"--help", "other.der", "-", ""}, plainLine},
      {"arguments with an empty file", {}, {"cert.der"}, ""},
  };
  for (const ListingCase& row : cases) {
    SCOPED_TRACE(row.label + "; cert.der: " + toHex(view(row.input)));
    ScratchDirectory directory;
    directory.write("cert.der", row.input);
    const ToolRun run = runTool(directory.path(), {.arguments = row.arguments});
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.described();
    EXPECT_EQ(run.output, row.expectedOutput);
    EXPECT_EQ(run.error, "");
  }
}

struct FailureCase {
  std::string label;
  std::function<void(const ScratchDirectory&)> prepare;
  std::string firstLine;
  // The trace's lines before "trace:": the certificate that failed, and a hint.
  std::string traceHead;
  std::vector<std::string> notInTrace;  // input octets, as text and in hexadecimal
  // Where the system words the reason: on Windows the first line starts with one of these and
  // the reason after it is one line of the system's own (Wine's wording differs from Windows',
  // and under Wine a directory already fails at open, where Windows fails at the read).
  std::vector<std::string> windowsStarts = {};
};

// The first line of the report, as far as the rows can tell it on this system.
void expectFirstLine(const FailureCase& row, const std::string& error) {
  const std::string firstLine = error.substr(0, error.find('\n'));
#ifdef _WIN32
  if (!row.windowsStarts.empty()) {
    bool started = false;
    for (const std::string& start : row.windowsStarts) {
      started = started || (firstLine.starts_with(start) && firstLine.size() > start.size());
    }
    EXPECT_TRUE(started) << "first line: " << firstLine;
    EXPECT_EQ(firstLine.find('\r'), std::string::npos) << "a CR in the reason: " << firstLine;
    return;
  }
#endif
  EXPECT_EQ(firstLine, row.firstLine);
}

// The trace's first line names the certificate that failed.
std::string certificateAt(std::size_t index, std::size_t offset) {
  return "certificate " + std::to_string(index) + " at octet " + std::to_string(offset) +
         ", counting from 0\n";
}

constexpr const char* kPemHint =
    "./cert.der holds PEM text, not DER: certlist-gather FILE writes its certificates to "
    "cert.der\n";
constexpr const char* kTextHint =
    "./cert.der looks like text, not DER: certlist-gather converts PEM, PKCS#7 and DER files to "
    "cert.der\n";

TEST(ListingEndToEnd, FailureWritesOnlyTheReportAndExitsTwo) {
  const Octets good = CertificateFields{}.certificate();
  const std::size_t size = good.size();
  CertificateFields badSerial;
  badSerial.serialNumber = der(0x02, {});
  const Octets pemText = text("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUZ\n");
  const Octets refusedSubject = certificateWithSubject(name({{"2.5.4.3", "Secret@Value"}}));
  const std::string letters63(63, 'a');

  const auto input = [](Octets octets) {
    return [octets](const ScratchDirectory& directory) { directory.write("cert.der", octets); };
  };
  const std::vector<FailureCase> cases = {
      // Failures of the file name no certificate.
      {"no cert.der",
       [](const ScratchDirectory&) {},
       "panic: open ./cert.der: No such file or directory",
       "",
       {},
       {"panic: open ./cert.der: "}},
      {"cert.der is a directory",
       [](const ScratchDirectory& directory) {
         std::filesystem::create_directory(directory.path() / "cert.der");
       },
       "panic: read ./cert.der: Is a directory",
       "",
       {},
       {"panic: open ./cert.der: ", "panic: read ./cert.der: "}},
      // The certificate that failed, by its index and the offset of its outer element.
      {"a bad certificate first",
       input(badSerial.certificate()),
       "panic: x509: malformed serial number",
       certificateAt(0, 0),
       {}},
      {"a good certificate, then a bad one",
       input(cat({good, badSerial.certificate()})),
       "panic: x509: malformed serial number",
       certificateAt(1, size),
       {}},
      {"two good certificates, then a bad one",
       input(cat({good, good, badSerial.certificate()})),
       "panic: x509: malformed serial number",
       certificateAt(2, 2 * size),
       {}},
      {"a good certificate, then one whose subject is refused",
       input(cat({good, refusedSubject})),
       "panic: x509: invalid RDNSequence: invalid attribute value: invalid PrintableString",
       certificateAt(1, size),
       {"Secret", "536563726574"}},
      {"a good certificate, then one cut short by an octet",
       input(cat({good, Octets(good.begin(), good.end() - 1)})),
       "panic: x509: malformed certificate",
       certificateAt(1, size),
       {}},
      // Octets after the last certificate: the index and offset they would have had.
      {"a good certificate, then one zero octet",
       input(cat({good, hex("00")})),
       "panic: x509: malformed certificate",
       certificateAt(1, size),
       {}},
      {"two good certificates, then a line end",
       input(cat({good, good, text("\n")})),
       "panic: x509: malformed certificate",
       certificateAt(2, 2 * size),
       {}},
      // Text: a hint at the gatherer.
      {"a certificate in PEM text",
       input(pemText),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kPemHint,
       {"BEGIN", "MIIB", "2d2d2d2d2d", "2D2D2D2D2D"}},
      {"comments, then a certificate in PEM text",
       input(cat({text("# Trusted roots\n\n"), pemText})),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kPemHint,
       {"Trusted"}},
      {"ASCII text",
       input(text("hello, world\n")),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kTextHint,
       {"hello"}},
      {"UTF-8 text",
       input(text("Zertifikat f\xC3\xBCr M\xC3\xBCnchen\n")),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kTextHint,
       {"Zertifikat"}},
      // The first 64 octets decide; a UTF-8 sequence that begins inside them is read whole.
      {"63 letters, then a control character",
       input(cat({text(letters63), hex("01")})),
       "panic: x509: malformed certificate",
       certificateAt(0, 0),
       {}},
      {"64 letters, then a control character",
       input(cat({text(letters63 + "a"), hex("01")})),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kTextHint,
       {}},
      {"63 letters, then a two-octet UTF-8 sequence",
       input(cat({text(letters63), hex("C3 BC 01")})),
       "panic: x509: malformed certificate",
       certificateAt(0, 0) + kTextHint,
       {}},
      {"63 letters, then a UTF-8 sequence cut short",
       input(cat({text(letters63), hex("C3 01")})),
       "panic: x509: malformed certificate",
       certificateAt(0, 0),
       {}},
  };
  for (const FailureCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    row.prepare(directory);
    const ToolRun run = runTool(directory.path());
    EXPECT_TRUE(run.exited && run.exitStatus == 2) << run.described();
    EXPECT_EQ(run.output, "");

    // "panic: TEXT", an empty line, then a trace of at least one line.
    expectFirstLine(row, run.error);
    const std::size_t emptyLine = run.error.find("\n\n");
    ASSERT_NE(emptyLine, std::string::npos) << "stderr: " << run.error;
    EXPECT_EQ(run.error.find('\n'), emptyLine) << "the report's first line spans lines";
    const std::string trace = run.error.substr(emptyLine + 2);
    EXPECT_FALSE(trace.empty()) << "no trace after the empty line";
    EXPECT_EQ(trace.back(), '\n') << "the trace's last line is not ended";
    const std::size_t frames = trace.find("trace:\n");
    ASSERT_NE(frames, std::string::npos) << "trace: " << trace;
    EXPECT_EQ(trace.substr(0, frames), row.traceHead);
    for (const std::string& octets : row.notInTrace) {
      EXPECT_EQ(trace.find(octets), std::string::npos) << "input in the trace: " << trace;
    }
  }
}

struct LostOutputCase {
  std::string label;
  OutputEnd output;
};

// Many more lines than a pipe holds, so that writes go on after the reader is gone.
TEST(ListingEndToEnd, LostStandardOutputIsNoFailure) {
  constexpr std::size_t kCertificates = 20000;
  const CertificateFields fields;
  const Octets input = repeated(fields.certificate(), kCertificates);
  const std::string firstLine = expectedLine("CN=Subject", fields);

  const std::vector<LostOutputCase> cases = {
      {"standard output closed", OutputEnd::kClosed},
      {"a pipe without a reader", OutputEnd::kPipeWithoutReader},
      {"a reader that leaves after the first line", OutputEnd::kReaderLeavesAfterFirstLine},
  };
  for (const LostOutputCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    directory.write("cert.der", input);
    const ToolRun run = runTool(directory.path(), {.arguments = {}, .output = row.output});
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.ending();
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.output.substr(0, firstLine.size()),
              row.output == OutputEnd::kReaderLeavesAfterFirstLine ? firstLine : "");
  }
}

#ifndef _WIN32
struct FailedWriteCase {
  std::string label;
  OutputEnd output;
  std::size_t fileSizeLimit;
  int exitStatus;
  std::string firstErrorLine;  // empty: nothing on standard error
  std::string written;         // what standard output holds afterwards
};

// A write that fails for any other cause than a reader that has gone ends the listing with a
// report; the lines written before it stay written.
TEST(ListingEndToEnd, FailedWriteOfTheListingEndsWithAReport) {
  Octets input;
  std::vector<std::string> lines;
  for (const std::string_view commonName : {"first", "second", "third"}) {
    CertificateFields fields;
    fields.subject = name({{"2.5.4.3", commonName}});
    input = cat({input, fields.certificate()});
    lines.push_back(expectedLine("CN=" + std::string(commonName), fields));
  }
  const std::string listing = lines[0] + lines[1] + lines[2];
  const std::string full = "panic: write standard output: No space left on device";
  const std::string tooLarge = "panic: write standard output: File too large";

  const std::vector<FailedWriteCase> cases = {
      {"/dev/full", OutputEnd::kFullDevice, 0, 2, full, ""},
      // A file size limit: the write that meets it is cut short, the next one fails.
      {"a limit at the end of the first line", OutputEnd::kFile, lines[0].size(), 2, tooLarge,
       lines[0]},
      {"a limit one octet into the second line", OutputEnd::kFile, lines[0].size() + 1, 2, tooLarge,
       lines[0] + lines[1].substr(0, 1)},
      {"a limit one octet short of the listing", OutputEnd::kFile, listing.size() - 1, 2, tooLarge,
       listing.substr(0, listing.size() - 1)},
      {"a limit the listing just fits", OutputEnd::kFile, listing.size(), 0, "", listing},
  };
  for (const FailedWriteCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    directory.write("cert.der", input);
    ToolOptions options;
    options.output = row.output;
    options.fileSizeLimit = row.fileSizeLimit;
    const ToolRun run = runTool(directory.path(), options);
    EXPECT_TRUE(run.exited && run.exitStatus == row.exitStatus) << run.described();
    EXPECT_EQ(run.output, row.written);
    if (row.firstErrorLine.empty()) {
      EXPECT_EQ(run.error, "");
    } else {
      // No certificate is named: the trace's frames follow the empty line.
      EXPECT_TRUE(run.error.starts_with(row.firstErrorLine + "\n\ntrace:\n")) << run.error;
    }
  }
}

std::string repeated(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// A full pipe that does not block its writer is no failure: the tool waits for room.
TEST(ListingEndToEnd, WaitsForRoomInAPipeThatDoesNotBlock) {
  constexpr std::size_t kCertificates = 20000;
  const CertificateFields fields;
  ScratchDirectory directory;
  directory.write("cert.der", repeated(fields.certificate(), kCertificates));
  ToolOptions options;
  options.output = OutputEnd::kNonBlockingPipe;
  const ToolRun run = runTool(directory.path(), options);
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.ending() << "\nstderr: " << run.error;
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, repeated(expectedLine("CN=Subject", fields), kCertificates));
}

TEST(ListingEndToEnd, ReadsAFifoToItsEnd) {
  // Several times the size of a pipe, written in pieces: one read cannot take it all.
  constexpr std::size_t kCertificates = 3000;
  const CertificateFields fields;
  ScratchDirectory directory;
  FifoFeeder feeder(directory.path() / "cert.der", repeated(fields.certificate(), kCertificates));
  const ToolRun run = runTool(directory.path());
  EXPECT_TRUE(feeder.wroteEverything());
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.ending() << "\nstderr: " << run.error;
  EXPECT_EQ(run.error, "");
  EXPECT_EQ(run.output, repeated(expectedLine("CN=Subject", fields), kCertificates));
}

#endif

const std::filesystem::path kExamples = std::filesystem::path(CERTLIST_SOURCE_DIR) / "examples";

TEST(ListingEndToEnd, ExampleBundleGivesTheCommittedListing) {
  ScratchDirectory directory;
  directory.write("cert.der", fileOctets(kExamples / "cert.der"));
  const ToolRun run = runTool(directory.path());
  EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.described();
  EXPECT_EQ(run.output, fileText(kExamples / "expected-output.txt"));
  EXPECT_EQ(run.error, "");
}

#ifndef _WIN32
// The committed listing could only bless what the tool got wrong when it was made; here each of
// its digests is checked against the TBSCertificate element as libcrypto's DER parser finds it.
TEST(ListingEndToEnd, ExampleListingDigestsAreThoseOfTheTbsElements) {
  const Octets bundle = fileOctets(kExamples / "cert.der");
  std::vector<std::string> tbsDigests;
  const unsigned char* next = bundle.data();
  long remaining = static_cast<long>(bundle.size());
  while (remaining > 0) {
    const unsigned char* const start = next;
    long length = 0;
    int tag = 0;
    int tagClass = 0;
    ASSERT_EQ(ASN1_get_object(&next, &length, &tag, &tagClass, remaining) & 0x80, 0);
    const unsigned char* const content = next;
    const unsigned char* const tbs = next;
    long tbsLength = 0;
    ASSERT_EQ(ASN1_get_object(&next, &tbsLength, &tag, &tagClass, length) & 0x80, 0);
    const auto tbsSize = static_cast<std::size_t>(next - tbs + tbsLength);
    tbsDigests.push_back(referenceSha256Hex({tbs, tbsSize}));
    next = content + length;
    remaining -= next - start;
  }
  ASSERT_GE(tbsDigests.size(), 3u);

  const std::string listingText = fileText(kExamples / "expected-output.txt");
  const std::regex digestLine(R"(\[[^\n]*\]: ([0-9a-f]{64})\n)");
  std::vector<std::string> listedDigests;
  for (auto match = std::sregex_iterator(listingText.begin(), listingText.end(), digestLine);
       match != std::sregex_iterator(); ++match) {
    listedDigests.push_back((*match)[1]);
  }
  EXPECT_EQ(listedDigests, tbsDigests);
}
#endif

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
constexpr bool kAddressSanitizer = __has_feature(address_sanitizer);
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(ListingEndToEnd, InputBeyondMemoryEndsWithAReportNotACrash) {
  // AddressSanitizer maps terabytes of shadow memory, which no address space limit allows.
  if (kAddressSanitizer) GTEST_SKIP() << "the limit cannot apply under AddressSanitizer";
  if (!memoryLimitIsEnforced()) GTEST_SKIP() << "no memory limit can be set for the tool here";
  CertificateFields fields;
  fields.subject =
      sequence({set({attributeElement("2.5.4.3", der(0x0C, Octets(20u << 20, 'x')))}),
                set({attributeElement("2.5.4.12", der(0x0C, Octets(20u << 20, 'y')))})});
  ScratchDirectory directory;
  // A small certificate first: its line must not go out when the next one's cannot be made.
  directory.write("cert.der", cat({CertificateFields{}.certificate(), fields.certificate()}));
  ToolOptions options;
  options.memoryLimit = std::size_t{96} << 20;
  const ToolRun run = runTool(directory.path(), options);
  ASSERT_TRUE(run.exited) << run.described();
  EXPECT_EQ(run.exitStatus, 2) << run.described();
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.error.substr(0, run.error.find('\n')), "panic: out of memory");
}

TEST(ListingEndToEnd, ManyTinyElementsReserveNoMoreThanTheirSize) {
  // The record list and each name are sized by counting elements first; elements too small to
  // decode must not count, or 16 MiB of them would ask for gigabytes before the first failure.
  if (kAddressSanitizer) GTEST_SKIP() << "the limit cannot apply under AddressSanitizer";
  if (!memoryLimitIsEnforced()) GTEST_SKIP() << "no memory limit can be set for the tool here";
  const Octets tinyElements = repeated(hex("30 00"), 8u << 20);
  CertificateFields tinyAttributes;
  tinyAttributes.subject = der(0x30, der(0x31, tinyElements));
  const struct {
    const char* label;
    Octets input;
    const char* firstLine;
  } rows[] = {
      {"16 MiB of empty SEQUENCEs", tinyElements, "panic: x509: malformed tbs certificate"},
      {"a subject of 8 Mi empty attributes", tinyAttributes.certificate(),
       "panic: x509: invalid RDNSequence: invalid attribute type"},
  };
  for (const auto& row : rows) {
    ScratchDirectory directory;
    directory.write("cert.der", row.input);
    ToolOptions options;
    options.memoryLimit = std::size_t{256} << 20;
    const ToolRun run = runTool(directory.path(), options);
    ASSERT_TRUE(run.exited) << row.label << ": " << run.described();
    EXPECT_EQ(run.exitStatus, 2) << row.label;
    EXPECT_EQ(run.error.substr(0, run.error.find('\n')), row.firstLine) << row.label;
  }
}

}  // namespace
}  // namespace certlist::testing
