/*
 * Table tests for two functions that reword the position line of a failure report, whose numbers a
 * shard counts from its own beginning. reportInBundle adds what lies before the shard to both
 * numbers, while reportInLog puts the log's entry index in front and keeps the shard's own
 * numbers. Both act only when the report's third line is a complete position line with readable
 * numbers, and otherwise must return the report as it came. Each row gives a report and the whole
 * text expected back, so a stray change elsewhere in the report fails too.
 */
#include "parallel/report_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

struct Row {
  std::string label;
  std::string report;
  // The shard's place in the bundle: the number of certificates and of octets before it. Both are
  // 0 for the first shard, whose report therefore stays as it is.
  std::uint64_t firstIndex;
  std::uint64_t firstOffset;
  std::string placed;
};

// Follows the position line in many rows and must come through untouched, its own number (157)
// included.
const std::string kTrace =
    "trace:\n  readCertificate\n      certificates/certificate_reader.cpp:157\n";

TEST(ReportInBundleTest, CountsTheCertificateInTheWholeBundle) {
  // The row of large numbers ends exactly at the top of 64 bits: octet 9 + 18446744073709551606 =
  // 18446744073709551615, which is 2^64 - 1. The overflowing row's 99999999999999999999 is beyond
  // that, so the line can't be read as a number and has to stay, rather than be placed with a
  // wrapped value.
  const std::vector<Row> rows = {
      {"the first shard",
       "panic: x509: malformed certificate\n\ncertificate 3 at octet 653, counting from 0\n" +
           kTrace,
       0, 0,
       "panic: x509: malformed certificate\n\ncertificate 3 at octet 653, counting from 0\n" +
           kTrace},
      {"a later shard",
       "panic: x509: malformed certificate\n\ncertificate 0 at octet 0, counting from 0\n" + kTrace,
       40, 123456,
       "panic: x509: malformed certificate\n\ncertificate 40 at octet 123456, counting from 0\n" +
           kTrace},
      {"large numbers",
       "panic: x\n\ncertificate 18446744073709 at octet 9, counting from 0\n" + kTrace, 1,
       18446744073709551606u,
       "panic: x\n\ncertificate 18446744073710 at octet 18446744073709551615, counting from 0\n" +
           kTrace},
      // The hint that the input is text holds for a shard at the bundle's beginning only.
      {"hint, first shard",
       "panic: x\n\ncertificate 0 at octet 0, counting from 0\n./cert.der looks like text, not "
       "DER: ...\n" +
           kTrace,
       0, 0,
       "panic: x\n\ncertificate 0 at octet 0, counting from 0\n./cert.der looks like text, not "
       "DER: ...\n" +
           kTrace},
      {"hint, later shard",
       "panic: x\n\ncertificate 0 at octet 0, counting from 0\n./cert.der looks like text, not "
       "DER: ...\n" +
           kTrace,
       3, 653, "panic: x\n\ncertificate 3 at octet 653, counting from 0\n" + kTrace},
      // No certificate failed: the report as it is.
      {"open failed", "panic: open ./cert.der: No such file or directory\n\n" + kTrace, 3, 653,
       "panic: open ./cert.der: No such file or directory\n\n" + kTrace},
      {"out of memory", "panic: out of memory\n\ntrace:\n", 3, 653,
       "panic: out of memory\n\ntrace:\n"},
      {"empty", "", 3, 653, ""},
      // A line that only looks like it, or not in its place, is left alone.
      {"not third", "panic: x\ncertificate 0 at octet 0, counting from 0\n\n", 3, 653,
       "panic: x\ncertificate 0 at octet 0, counting from 0\n\n"},
      {"no line end", "panic: x\n\ncertificate 0 at octet 0, counting from 0", 3, 653,
       "panic: x\n\ncertificate 0 at octet 0, counting from 0"},
      {"other words", "panic: x\n\ncertificate 0 at octet 0\n", 3, 653,
       "panic: x\n\ncertificate 0 at octet 0\n"},
      {"no number", "panic: x\n\ncertificate  at octet 0, counting from 0\n", 3, 653,
       "panic: x\n\ncertificate  at octet 0, counting from 0\n"},
      {"overflowing number",
       "panic: x\n\ncertificate 99999999999999999999 at octet 0, counting from 0\n", 3, 653,
       "panic: x\n\ncertificate 99999999999999999999 at octet 0, counting from 0\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(reportInBundle(row.report, row.firstIndex, row.firstOffset), row.placed) << row.label;
  }
}

struct LogRow {
  std::string label;
  std::string report;
  // Both ends belong to the shard: entries 512-1023 are 512 certificates, numbered 0 to 511 in its
  // report.
  std::uint64_t first;
  std::uint64_t last;
  std::string placed;
};

// The entry is the shard's first plus the certificate's number: 512 + 511 = 1023 is still the
// shard's, while 512 + 512 = 1024 is past its last, so that line isn't reworded. The octet is not
// shifted, since it counts within the shard's entries; the new line names their range for that
// reason.
TEST(ReportInLogTest, NamesTheCertificateByItsLogEntry) {
  const std::vector<LogRow> rows = {
      {"the first certificate of a shard",
       "panic: x509: malformed certificate\n\ncertificate 0 at octet 0, counting from 0\n" + kTrace,
       512, 1023,
       "panic: x509: malformed certificate\n\nentry 512 of the log, certificate 0 at octet 0 of "
       "entries 512-1023, counting from 0\n" +
           kTrace},
      // The pair at the shard's end: its last entry, and one past it (none of the shard's).
      {"the shard's last entry", "panic: x\n\ncertificate 511 at octet 90000, counting from 0\n",
       512, 1023,
       "panic: x\n\nentry 1023 of the log, certificate 511 at octet 90000 of entries 512-1023, "
       "counting from 0\n"},
      {"past the shard's entries", "panic: x\n\ncertificate 512 at octet 90000, counting from 0\n",
       512, 1023, "panic: x\n\ncertificate 512 at octet 90000, counting from 0\n"},
      {"large indexes", "panic: x\n\ncertificate 3 at octet 653, counting from 0\n",
       18446744073709551610u, 18446744073709551614u,
       "panic: x\n\nentry 18446744073709551613 of the log, certificate 3 at octet 653 of entries "
       "18446744073709551610-18446744073709551614, counting from 0\n"},
      // No certificate failed, or a line that only looks like it: the report as it is.
      {"out of memory", "panic: out of memory\n\ntrace:\n", 512, 1023,
       "panic: out of memory\n\ntrace:\n"},
      {"not third", "panic: x\ncertificate 0 at octet 0, counting from 0\n\n", 512, 1023,
       "panic: x\ncertificate 0 at octet 0, counting from 0\n\n"},
      {"empty", "", 512, 1023, ""},
  };
  for (const LogRow& row : rows) {
    EXPECT_EQ(reportInLog(row.report, row.first, row.last), row.placed) << row.label;
  }
}

}  // namespace
}  // namespace certlist
