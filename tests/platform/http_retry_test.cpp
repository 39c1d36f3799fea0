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
  unsigned attempts;  // HttpSettings::attempts
  milliseconds firstBackoff;
  unsigned attempt;  // the one that ended
  HttpAttempt outcome;
  Next next;
  milliseconds wait;
  std::string text;
};

HttpAttempt answered(long status, std::optional<seconds> retryAfter = std::nullopt) {
  return {End::kAnswered, status, retryAfter, "", false};
}
HttpAttempt failed(End end, bool lasting) {
  return {end, 0, std::nullopt, "REASON", lasting};
}

TEST(HttpRetry, JudgesEachAttempt) {
  const milliseconds quarter(250);
  const std::vector<VerdictCase> cases = {
      // Answers, whatever their status, but 429 and 5xx.
      {"200", 6, quarter, 1, answered(200), Next::kAnswer, milliseconds(0), ""},
      {"404", 6, quarter, 1, answered(404), Next::kAnswer, milliseconds(0), ""},
      {"499", 6, quarter, 1, answered(499), Next::kAnswer, milliseconds(0), ""},
      {"600", 6, quarter, 1, answered(600), Next::kAnswer, milliseconds(0), ""},
      {"200 on the last attempt", 6, quarter, 6, answered(200), Next::kAnswer, milliseconds(0), ""},
      // Retried while attempts remain: the backoff doubles per attempt made.
      {"429", 6, quarter, 1, answered(429), Next::kRetry, milliseconds(250),
       "URL: HTTP 429; attempt 2 of 6 in 250 ms"},
      {"500", 6, quarter, 2, answered(500), Next::kRetry, milliseconds(500),
       "URL: HTTP 500; attempt 3 of 6 in 500 ms"},
      {"599", 6, quarter, 5, answered(599), Next::kRetry, milliseconds(4000),
       "URL: HTTP 599; attempt 6 of 6 in 4000 ms"},
      // The last attempt.
      {"503 on the last attempt", 6, quarter, 6, answered(503), Next::kFail, milliseconds(0),
       "URL: HTTP 503 after 6 attempts"},
      {"one attempt", 1, quarter, 1, answered(503), Next::kFail, milliseconds(0),
       "URL: HTTP 503 after 1 attempt"},
      {"no attempts is one", 0, quarter, 1, answered(502), Next::kFail, milliseconds(0),
       "URL: HTTP 502 after 1 attempt"},
      // Retry-After: longer than the backoff, it is waited; shorter, the backoff is; capped.
      {"Retry-After longer", 6, quarter, 1, answered(429, seconds(3)), Next::kRetry,
       milliseconds(3000), "URL: HTTP 429; attempt 2 of 6 in 3000 ms"},
      {"Retry-After shorter", 6, quarter, 4, answered(503, seconds(1)), Next::kRetry,
       milliseconds(2000), "URL: HTTP 503; attempt 5 of 6 in 2000 ms"},
      {"Retry-After 60 s", 6, quarter, 1, answered(429, seconds(60)), Next::kRetry,
       milliseconds(60000), "URL: HTTP 429; attempt 2 of 6 in 60000 ms"},
      {"Retry-After 61 s", 6, quarter, 1, answered(429, seconds(61)), Next::kRetry,
       milliseconds(60000), "URL: HTTP 429; attempt 2 of 6 in 60000 ms"},
      // The backoff is capped too, however many attempts and however long the first.
      {"many attempts", 100, quarter, 90, answered(503), Next::kRetry, milliseconds(60000),
       "URL: HTTP 503; attempt 91 of 100 in 60000 ms"},
      {"long first backoff", 6, milliseconds(90000), 1, answered(503), Next::kRetry,
       milliseconds(60000), "URL: HTTP 503; attempt 2 of 6 in 60000 ms"},
      // Failures of the network: retried, then named with the count; lasting ones at once.
      {"no response", 6, quarter, 1, failed(End::kNoResponse, false), Next::kRetry,
       milliseconds(250), "URL: could not connect: REASON; attempt 2 of 6 in 250 ms"},
      {"no response, last", 6, quarter, 6, failed(End::kNoResponse, false), Next::kFail,
       milliseconds(0), "URL: could not connect: REASON (after 6 attempts)"},
      {"no response, lasting", 6, quarter, 1, failed(End::kNoResponse, true), Next::kFail,
       milliseconds(0), "URL: could not connect: REASON"},
      {"cut off", 6, quarter, 3, failed(End::kCutOff, false), Next::kRetry, milliseconds(1000),
       "URL: transfer failed: REASON; attempt 4 of 6 in 1000 ms"},
      {"cut off, last", 2, quarter, 2, failed(End::kCutOff, false), Next::kFail, milliseconds(0),
       "URL: transfer failed: REASON (after 2 attempts)"},
      {"cut off, lasting", 6, quarter, 1, failed(End::kCutOff, true), Next::kFail, milliseconds(0),
       "URL: transfer failed: REASON"},
      // Too large: never retried.
      {"too large", 6, quarter, 1, failed(End::kTooLarge, false), Next::kFail, milliseconds(0),
       "URL: response larger than 1000 octets"},
  };
  for (const VerdictCase& row : cases) {
    SCOPED_TRACE(row.label);
    HttpSettings settings;
    settings.attempts = row.attempts;
    settings.firstBackoff = row.firstBackoff;
    settings.maxBodySize = 1000;
    const HttpVerdict verdict = judgeAttempt(settings, "URL", row.attempt, row.outcome);
    EXPECT_EQ(verdict.next, row.next);
    EXPECT_EQ(verdict.wait.count(), row.wait.count());
    EXPECT_EQ(verdict.text, row.text);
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
}

}  // namespace
}  // namespace certlist::testing
