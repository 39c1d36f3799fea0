#include "platform/http_retry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace certlist::testing {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using End = HttpAttempt::End;
using Next = HttpVerdict::Next;

struct VerdictCase {
  std::string label;
  milliseconds patience;  // HttpSettings::patience
  milliseconds firstBackoff;
  unsigned attempt;      // the one that ended
  milliseconds elapsed;  // since the first attempt began
  HttpAttempt outcome;
  Next next;
  milliseconds wait;
  std::string text;
  bool unreachable;
};

HttpAttempt answered(long status, std::optional<seconds> retryAfter = std::nullopt) {
  return {End::kAnswered, status, retryAfter, "", false};
}
HttpAttempt failed(End end, bool lasting) {
  return {end, 0, std::nullopt, "REASON", lasting};
}

// The attempts are judged by the time given, never by a clock: no test here waits.
TEST(HttpRetry, JudgesEachAttemptByItsPatience) {
  const milliseconds quarter(250);
  const milliseconds tenMinutes = std::chrono::minutes(10);
  const milliseconds fiveSeconds = seconds(5);
  const std::vector<VerdictCase> cases = {
      // Answers, whatever their status, but 429 and 5xx; also when the patience has run out.
      {"200", tenMinutes, quarter, 1, milliseconds(3), answered(200), Next::kAnswer,
       milliseconds(0), "", false},
      {"404", tenMinutes, quarter, 1, milliseconds(3), answered(404), Next::kAnswer,
       milliseconds(0), "", false},
      {"499", tenMinutes, quarter, 1, milliseconds(3), answered(499), Next::kAnswer,
       milliseconds(0), "", false},
      {"600", tenMinutes, quarter, 1, milliseconds(3), answered(600), Next::kAnswer,
       milliseconds(0), "", false},
      {"200 after the patience", fiveSeconds, quarter, 9, seconds(7), answered(200), Next::kAnswer,
       milliseconds(0), "", false},
      // Retried while the patience lasts: the backoff doubles per attempt made.
      {"429", tenMinutes, quarter, 1, milliseconds(3), answered(429), Next::kRetry,
       milliseconds(250), "URL: HTTP 429; attempt 2 in 250 ms", false},
      {"500", tenMinutes, quarter, 2, milliseconds(300), answered(500), Next::kRetry,
       milliseconds(500), "URL: HTTP 500; attempt 3 in 500 ms", false},
      {"599", tenMinutes, quarter, 5, seconds(4), answered(599), Next::kRetry, milliseconds(4000),
       "URL: HTTP 599; attempt 6 in 4000 ms", false},
      // Up to the cap of 30 s, however many attempts and however long the first.
      {"8th attempt", tenMinutes, quarter, 8, seconds(40), answered(503), Next::kRetry,
       milliseconds(30000), "URL: HTTP 503; attempt 9 in 30000 ms", false},
      {"90th attempt", std::chrono::hours(2), quarter, 90, std::chrono::minutes(50), answered(503),
       Next::kRetry, milliseconds(30000), "URL: HTTP 503; attempt 91 in 30000 ms", false},
      {"long first backoff", tenMinutes, milliseconds(90000), 1, milliseconds(3), answered(503),
       Next::kRetry, milliseconds(30000), "URL: HTTP 503; attempt 2 in 30000 ms", false},
      // Retry-After: longer than the backoff, it is waited; shorter, the backoff is; capped at
      // 60 s.
      {"Retry-After longer", tenMinutes, quarter, 1, milliseconds(3), answered(429, seconds(3)),
       Next::kRetry, milliseconds(3000), "URL: HTTP 429; attempt 2 in 3000 ms", false},
      {"Retry-After shorter", tenMinutes, quarter, 4, seconds(2), answered(503, seconds(1)),
       Next::kRetry, milliseconds(2000), "URL: HTTP 503; attempt 5 in 2000 ms", false},
      {"Retry-After 60 s", tenMinutes, quarter, 1, milliseconds(3), answered(429, seconds(60)),
       Next::kRetry, milliseconds(60000), "URL: HTTP 429; attempt 2 in 60000 ms", false},
      {"Retry-After 61 s", tenMinutes, quarter, 1, milliseconds(3), answered(429, seconds(61)),
       Next::kRetry, milliseconds(60000), "URL: HTTP 429; attempt 2 in 60000 ms", false},
      // The end of the patience: the last attempt is made when it ends, and one that ends
      // after it is the last.
      {"wait cut to the patience", fiveSeconds, quarter, 5, milliseconds(4500), answered(503),
       Next::kRetry, milliseconds(500), "URL: HTTP 503; attempt 6 in 500 ms", false},
      {"1 ms of patience left", fiveSeconds, quarter, 5, milliseconds(4999), answered(503),
       Next::kRetry, milliseconds(1), "URL: HTTP 503; attempt 6 in 1 ms", false},
      {"patience just run out", fiveSeconds, quarter, 6, milliseconds(5000), answered(503),
       Next::kFail, milliseconds(0), "URL: HTTP 503 after 6 attempts over the patience of 5s",
       true},
      {"no patience", milliseconds(0), quarter, 1, milliseconds(0), answered(502), Next::kFail,
       milliseconds(0), "URL: HTTP 502 after 1 attempt over the patience of 0s", true},
      {"patience in minutes", tenMinutes, quarter, 30, std::chrono::minutes(11), answered(503),
       Next::kFail, milliseconds(0), "URL: HTTP 503 after 30 attempts over the patience of 10m",
       true},
      // Failures of the network: retried, then named with the count; lasting ones at once.
      {"no response", tenMinutes, quarter, 1, milliseconds(3), failed(End::kNoResponse, false),
       Next::kRetry, milliseconds(250), "URL: could not connect: REASON; attempt 2 in 250 ms",
       false},
      {"no response, patience run out", std::chrono::hours(2), quarter, 250, std::chrono::hours(2),
       failed(End::kNoResponse, false), Next::kFail, milliseconds(0),
       "URL: could not connect: REASON (after 250 attempts over the patience of 2h)", true},
      {"no response, lasting", tenMinutes, quarter, 1, milliseconds(3),
       failed(End::kNoResponse, true), Next::kFail, milliseconds(0),
       "URL: could not connect: REASON", false},
      {"cut off", tenMinutes, quarter, 3, seconds(1), failed(End::kCutOff, false), Next::kRetry,
       milliseconds(1000), "URL: transfer failed: REASON; attempt 4 in 1000 ms", false},
      {"cut off, patience run out", milliseconds(1500), quarter, 2, milliseconds(1600),
       failed(End::kCutOff, false), Next::kFail, milliseconds(0),
       "URL: transfer failed: REASON (after 2 attempts over the patience of 1500 ms)", true},
      {"cut off, lasting", tenMinutes, quarter, 1, milliseconds(3), failed(End::kCutOff, true),
       Next::kFail, milliseconds(0), "URL: transfer failed: REASON", false},
      // Too large: never retried.
      {"too large", tenMinutes, quarter, 1, milliseconds(3), failed(End::kTooLarge, false),
       Next::kFail, milliseconds(0), "URL: response larger than 1000 octets", false},
  };
  for (const VerdictCase& row : cases) {
    SCOPED_TRACE(row.label);
    HttpSettings settings;
    settings.patience = row.patience;
    settings.firstBackoff = row.firstBackoff;
    settings.maxBodySize = 1000;
    const HttpVerdict verdict =
        judgeAttempt(settings, "URL", row.attempt, row.elapsed, row.outcome);
    EXPECT_EQ(verdict.next, row.next);
    EXPECT_EQ(verdict.wait.count(), row.wait.count());
    EXPECT_EQ(verdict.text, row.text);
    EXPECT_EQ(verdict.unreachable, row.unreachable);
  }
}

TEST(HttpRetry, WritesDurations) {
  const std::vector<std::pair<milliseconds, std::string>> cases = {
      {milliseconds(0), "0s"},
      {milliseconds(1), "1 ms"},
      {milliseconds(1500), "1500 ms"},
      {seconds(30), "30s"},
      {seconds(59), "59s"},
      {seconds(60), "1m"},
      {seconds(90), "90s"},
      {std::chrono::minutes(10), "10m"},
      {std::chrono::minutes(90), "90m"},
      {std::chrono::hours(2), "2h"},
  };
  for (const auto& [duration, text] : cases) {
    EXPECT_EQ(durationText(duration), text) << duration.count() << " ms";
  }
}

TEST(HttpRetry, ReadsRetryAfterSeconds) {
  const std::vector<std::pair<std::string, std::optional<long>>> cases = {
      {"0", 0},
      {"1", 1},
      {" \t12 ", 12},
      {"60", 60},
      // Beyond the longest wait: the longest wait.
      {"61", 60},
      {"99999999999999999999999", 60},
      // Not delta-seconds.
      {"", std::nullopt},
      {" ", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"1.5", std::nullopt},
      {"1 2", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:00 GMT", std::nullopt},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE("\"" + value + "\"");
    const std::optional<seconds> read = retryAfterSeconds(value);
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (expected.has_value()) {
      EXPECT_EQ(read->count(), *expected);
    }
  }
}

TEST(HttpRetry, TakesHttpAndHttpsUrlsOnly) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"http://example.com/log/checkpoint", true},
      {"https://example.com/log/checkpoint", true},
      {"HTTPS://example.com/", true},
      {"http://", true},
      {"ftp://example.com/", false},
      {"file:///var/log/checkpoint", false},
      {"https:/example.com", false},
      {"httpss://example.com", false},
      {"/var/log", false},
      {"", false},
  };
  for (const auto& [url, taken] : cases) {
    SCOPED_TRACE(url);
    const Check checked = checkHttpUrl(url);
    EXPECT_EQ(checked.ok(), taken);
    if (!checked.ok()) {
      EXPECT_EQ(checked.failure().text, url + ": not an http:// or https:// URL");
    }
  }
  // The refusal shows no password.
  const Check secret = checkHttpUrl("ftp://user:secret@example.com/log/");
  ASSERT_FALSE(secret.ok());
  EXPECT_EQ(secret.failure().text, "ftp://example.com/log/: not an http:// or https:// URL");
}

}  // namespace
}  // namespace certlist::testing
