#pragma once

// What the HTTP client does after each attempt at a request, the same on every system: answer,
// try again after a backoff (connection failures, timeouts, transfers cut short, 429 and 5xx)
// while the request's patience lasts, or fail with a text that names the URL. Plain computation,
// shared by http_client_posix.cpp and http_client_windows.cpp.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "basics/result.h"
#include "platform/http_client.h"

namespace certlist {

// The longest backoff: it doubles from HttpSettings::firstBackoff up to this.
inline constexpr std::chrono::seconds kLongestBackoff{30};
// The longest server's Retry-After honoured; a longer one is waited for this long.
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
    kCutOff,      // the response began but did not end well: reset, stalled, a body cut short
                  // of its Content-Length, a compressed stream cut short or that does not
                  // decode, too many redirects
  };
  End end = End::kAnswered;
  long status = 0;                                 // kAnswered
  std::optional<std::chrono::seconds> retryAfter;  // kAnswered: the server's Retry-After delay
  std::string reason;                              // kNoResponse, kCutOff: the system's text
  bool lasting = false;  // kNoResponse, kCutOff: another attempt would fail alike (a
                         // certificate not trusted, a malformed URL, a content coding that is
                         // not supported)
};

// What to do after an attempt.
struct HttpVerdict {
  enum class Next { kAnswer, kRetry, kFail };
  Next next = Next::kAnswer;
  std::chrono::milliseconds wait{0};  // kRetry: before the next attempt
  std::string text;                   // kRetry: the line for HttpSettings::report; kFail: the
                                      // failure's text
  bool unreachable = false;           // kFail: because the patience ran out
};

// The verdict on attempt number `attempt` (1 for the first) at url (as messages show it), which
// ended as `outcome`, `elapsed` after the first attempt began:
// - kAnswer for a status that is neither 429 nor 5xx;
// - kRetry for 429, 5xx, and failures that are not lasting, while elapsed is short of
//   settings.patience: the wait is firstBackoff doubled for each attempt before this one, at
//   most kLongestBackoff, or the server's Retry-After (at most kLongestRetryWait) when that is
//   longer, and never past the end of the patience, where one last attempt is made; the text
//   reads "URL: HTTP 503; attempt 2 in 250 ms" or "URL: could not connect: REASON; attempt 2 in
//   250 ms";
// - kFail otherwise, with the text "URL: HTTP 503 after 7 attempts over the patience of 10m",
//   "URL: could not connect: REASON (after 7 attempts over the patience of 10m)", "URL:
//   transfer failed: REASON (after ...)" (a lasting failure: the same without the count), or
//   "URL: response larger than N octets".
[[nodiscard]] HttpVerdict judgeAttempt(const HttpSettings& settings, const std::string& url,
                                       unsigned attempt, std::chrono::milliseconds elapsed,
                                       const HttpAttempt& outcome);

// A duration as messages and the man page write it: "10m", "2h", "30s", "1500 ms".
[[nodiscard]] std::string durationText(std::chrono::milliseconds duration);

// Whether url begins with "http://" or "https://" (in any case). Fails with "URL: not an
// http:// or https:// URL", the URL as printableUrl shows it.
[[nodiscard]] Check checkHttpUrl(const std::string& url);

// A Retry-After header's value in its delta-seconds form (RFC 9110 10.2.3): digits only, with
// spaces or tabs around them; nullopt for anything else, an HTTP date included. A value above
// kLongestRetryWait reads as kLongestRetryWait, the most that is waited anyway.
[[nodiscard]] std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value);

}  // namespace certlist
