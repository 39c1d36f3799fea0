/*
 * Tests the text form of a shard's verdict: a version line, the status, the shard's identity, then
 * an octet count and a digest each for the listing and the report. One test writes a verdict,
 * compares the exact text and parses it back to an equal value. The other feeds the parser
 * truncated and altered texts, which must fail with one and the same message.
 */
#include "parallel/shard_verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist {
namespace {

const std::string kDigest(64, 'a');
const std::string kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The report's digest is left as constructed, which the round trip expects to be written as 64
// zeros. The listing's 32 octets of 0xAA come out as 64 letters a.
ShardVerdict verdict(int status) {
  ShardVerdict made;
  made.status = status;
  made.shard = "855 1797418028822135385 65024 10953172";
  made.listing.octets = 120;
  made.listing.digest.fill(0xAA);
  made.report.octets = 0;
  return made;
}

TEST(ShardVerdictTest, ReadsWhatItWrites) {
  // 0 and 2 are the statuses a verdict can carry here; status 1 is among the refused texts below.
  for (const int status : {0, 2}) {
    const std::string text = verdictText(verdict(status));
    EXPECT_EQ(text, "certlist verdict 1\nstatus " + std::to_string(status) +
                        "\nshard 855 1797418028822135385 65024 10953172\nout 120 " +
                        std::string(64, 'a') + "\nerr 0 " + std::string(64, '0') + "\n");
    const auto parsed = parseVerdict(text);
    ASSERT_TRUE(parsed.ok()) << text;
    EXPECT_EQ(parsed.value(), verdict(status));
  }
}

// A verdict cut short or written otherwise is none: its shard is listed again.
TEST(ShardVerdictTest, RefusesAnythingElse) {
  const std::string whole = verdictText(verdict(0));
  std::vector<std::string> texts;
  // Every proper beginning of a good verdict, from the empty text to the one that lacks only its
  // last line end.
  for (std::size_t size = 0; size < whole.size(); ++size) texts.push_back(whole.substr(0, size));
  // A well-formed remainder, so that the three texts ending in it differ from a verdict in their
  // version or status line alone.
  const std::string tail = "\nshard 1 2 3 4\nout 1 " + kDigest + "\nerr 0 " + kEmptyDigest + "\n";
  texts.push_back("certlist verdict 1\nstatus 1" + tail);
  texts.push_back("certlist verdict 1\nstatus 02" + tail);
  texts.push_back("certlist verdict 2\nstatus 0" + tail);
  texts.push_back("certlist verdict 1\nstatus 0\nshard \nout 1 " + kDigest + "\nerr 0 " +
                  kEmptyDigest + "\n");
  texts.push_back("certlist verdict 1\nstatus 0\nshard 1\nout 01 " + kDigest + "\nerr 0 " +
                  kEmptyDigest + "\n");
  texts.push_back("certlist verdict 1\nstatus 0\nshard 1\nout 1 " + kDigest.substr(1) + "\nerr 0 " +
                  kEmptyDigest + "\n");
  texts.push_back("certlist verdict 1\nstatus 0\nshard 1\nout 1 " + std::string(64, 'A') +
                  "\nerr 0 " + kEmptyDigest + "\n");
  texts.push_back("certlist verdict 1\nstatus 0\nshard 1\nout 99999999999999999999 " + kDigest +
                  "\nerr 0 " + kEmptyDigest + "\n");
  texts.push_back(whole + "\n");
  for (const std::string& text : texts) {
    const auto parsed = parseVerdict(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_EQ(parsed.failure().text, "not a verdict");
  }
}

}  // namespace
}  // namespace certlist
