#pragma once

// What the HTTP client does after each attempt at a request, the same on every system: answer,
// try again after a backoff (connection failures, timeouts, 429 and 5xx), or fail with a text
// that names the URL. Plain computation, shared by http_client_posix.cpp and
// http_client_windows.cpp.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "basics/result.h"
#include "platform/http_client.h"

namespace certlist {

// The longest wait before another attempt, whatever the backoff or the server's Retry-After.
inline constexpr std::chrono::seconds kLongestRetryWait{60};
// Redirects followed for one request (RFC 9110 15.4 leaves the bound to the client).
inline constexpr long kMostRedirects = 10;
// What the client calls itself in its requests.
inline constexpr const char* kHttpUserAgent = "certlist-gather";

// How one attempt at a request ended.
struct HttpAttempt {
  enum class End {
    kAnswered,    // a whole response came: status and retryAfter hold what it said
    kTooLarge,    // its body went past HttpSettings::maxBodySize, and the transfer was stopped
    kNoResponse,  // no response began: no connection, a name that did not resolve, a timeout,
                  // a TLS handshake that failed
    kCutOff,      // the response began but did not end well: reset, stalled, cut short, a
                  // content coding that does not decode, too many redirects
  };
  End end = End::kAnswered;
  long status = 0;                                 // kAnswered
  std::optional<std::chrono::seconds> retryAfter;  // kAnswered: the server's Retry-After delay
  std::string reason;                              // kNoResponse, kCutOff: the system's text
  bool lasting = false;  // kNoResponse, kCutOff: another attempt would fail alike (a
                         // certificate not trusted, a malformed URL, a corrupt gzip stream)
};

// What to do after an attempt.
struct HttpVerdict {
  enum class Next { kAnswer, kRetry, kFail };
  Next next = Next::kAnswer;
  std::chrono::milliseconds wait{0};  // kRetry: before the next attempt
  std::string text;                   // kRetry: the line for HttpSettings::report; kFail: the
                                      // failure's text
};

// The verdict on attempt number `attempt` (1 for the first) at url, which ended as `outcome`:
// - kAnswer for a status that is neither 429 nor 5xx;
// - kRetry for 429, 5xx, and failures that are not lasting, while attempts remain: the wait is
//   firstBackoff doubled for each attempt before this one, or the server's Retry-After when
//   that is longer, and never more than kLongestRetryWait; the text reads "URL: HTTP 503;
//   attempt 2 of 6 in 250 ms" or "URL: could not connect: REASON; attempt 2 of 6 in 250 ms";
// - kFail otherwise, with the text "URL: HTTP 503 after 6 attempts", "URL: could not connect:
//   REASON (after 6 attempts)", "URL: transfer failed: REASON (after 6 attempts)" (a lasting
//   failure: the same without the count), or "URL: response larger than N octets".
[[nodiscard]] HttpVerdict judgeAttempt(const HttpSettings& settings, const std::string& url,
                                       unsigned attempt, const HttpAttempt& outcome);

// Whether url begins with "http://" or "https://" (in any case). Fails with "URL: not an
// http:// or https:// URL".
[[nodiscard]] Check checkHttpUrl(const std::string& url);

// A Retry-After header's value in its delta-seconds form (RFC 9110 10.2.3): digits only, with
// spaces or tabs around them; nullopt for anything else, an HTTP date included. A value above
// kLongestRetryWait reads as kLongestRetryWait, the most that is waited anyway.
[[nodiscard]] std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value);

}  // namespace certlist
