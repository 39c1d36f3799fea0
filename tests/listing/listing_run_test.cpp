// The listing run in-process: what reaches each stream, in how many writes, and the exit status.

#include "listing/listing_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/der_builder.h"
#include "support/reference_digest.h"

namespace certlist::testing {
namespace {

// Keeps every write apart, so a test sees how the octets were handed over. From the write
// numbered failingWrite (counting from 0) on, standard output fails as a full disk does.
class RecordingStreams final : public RunStreams {
 public:
  Check writeOutput(std::string_view octets) override {
    if (outputAttempts++ >= failingWrite) {
      return Failure("write standard output: No space left on device");
    }
    outputWrites.emplace_back(octets);
    return {};
  }
  void writeError(std::string_view octets) override { errorWrites.emplace_back(octets); }

  std::size_t failingWrite = SIZE_MAX;
  std::size_t outputAttempts = 0;
  std::vector<std::string> outputWrites;
  std::vector<std::string> errorWrites;
};

Octets utf8Name(std::string_view commonName) {
  return sequence({set({attributeElement("2.5.4.3", der(0x0C, text(commonName)))})});
}

struct SubjectCase {
  std::string label;
  Octets subject;
  std::string subjectText;  // between the brackets
};

TEST(ListingRun, WritesOneDigestLinePerCertificate) {
  const std::vector<SubjectCase> cases = {
      {"a Name without RDNs", hex("30 00"), ""},
      {"C, O and CN", name({{"2.5.4.6", "DE"}, {"2.5.4.10", "Example"}, {"2.5.4.3", "Example CA"}}),
       "CN=Example CA,O=Example,C=DE"},
      {"a line feed in a value", utf8Name("line one\nline two"), "CN=line one\nline two"},
      {"brackets and a colon in a value", utf8Name("[x]: y"), "CN=[x]: y"},
  };
  for (const SubjectCase& row : cases) {
    CertificateFields fields;
    fields.subject = row.subject;
    const Octets certificate = fields.certificate();
    SCOPED_TRACE(row.label + "; certificate: " + toHex(view(certificate)));
    RecordingStreams streams;
    EXPECT_EQ(listCertificates(view(certificate), streams), 0);
    const std::string expected =
        "[" + row.subjectText + "]: " + referenceSha256Hex(view(fields.tbsCertificate())) + "\n";
    EXPECT_EQ(streams.outputWrites, std::vector<std::string>{expected});
    EXPECT_TRUE(streams.errorWrites.empty());
  }
}

// Each line goes out whole in its own write, in file order.
TEST(ListingRun, WritesEachLineInOneWriteInFileOrder) {
  Octets input;
  std::vector<std::string> expected;
  for (const std::string_view commonName : {"first", "second", "third"}) {
    CertificateFields fields;
    fields.subject = name({{"2.5.4.3", commonName}});
    const Octets certificate = fields.certificate();
    input.insert(input.end(), certificate.begin(), certificate.end());
    expected.push_back("[CN=" + std::string(commonName) +
                       "]: " + referenceSha256Hex(view(fields.tbsCertificate())) + "\n");
  }
  RecordingStreams streams;
  EXPECT_EQ(listCertificates(view(input), streams), 0);
  EXPECT_EQ(streams.outputWrites, expected);
  EXPECT_TRUE(streams.errorWrites.empty());
}

// The write that fails ends the run: no line is tried after it, the lines before it stay
// written, and the report names no certificate.
TEST(ListingRun, FailedWriteEndsTheRunAtOnce) {
  const CertificateFields fields;
  const Octets input = cat({fields.certificate(), fields.certificate(), fields.certificate()});
  const std::string line =
      "[CN=Subject]: " + referenceSha256Hex(view(fields.tbsCertificate())) + "\n";
  RecordingStreams streams;
  streams.failingWrite = 1;
  EXPECT_EQ(listCertificates(view(input), streams), 2);
  EXPECT_EQ(streams.outputWrites, std::vector<std::string>{line});
  EXPECT_EQ(streams.outputAttempts, 2u);
  ASSERT_EQ(streams.errorWrites.size(), 1u);
  EXPECT_TRUE(streams.errorWrites[0].starts_with(
      "panic: write standard output: No space left on device\n\ntrace:\n"))
      << streams.errorWrites[0];
}

}  // namespace
}  // namespace certlist::testing
