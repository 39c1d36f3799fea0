#include "platform/http_retry.h"

#include <algorithm>
#include <cstdint>

#include "platform/http_url.h"

namespace certlist {

namespace {

constexpr const char* kNotHttp = ": not an http:// or https:// URL";
constexpr const char* kNoConnection = ": could not connect: ";
constexpr const char* kTransferFailed = ": transfer failed: ";

// RFC 9110 15.5.20 (429 Too Many Requests, RFC 6585 4) and 15.6: the server may answer
// another attempt.
bool worthRetrying(long status) {
  return status == 429 || (status >= 500 && status <= 599);
}

std::string attemptsText(unsigned count) {
  return std::to_string(count) + (count == 1 ? " attempt" : " attempts");
}

// firstBackoff doubled for each attempt before `attempt`, capped, or Retry-After when longer.
std::chrono::milliseconds waitAfter(const HttpSettings& settings, unsigned attempt,
                                    const HttpAttempt& outcome) {
  const std::chrono::milliseconds longest = kLongestBackoff;
  std::chrono::milliseconds wait = std::min(settings.firstBackoff, longest);
  for (unsigned doubled = 1; doubled < attempt && wait < longest; ++doubled) {
    wait = std::min(wait * 2, longest);
  }
  if (outcome.retryAfter.has_value()) {
    wait =
        std::max<std::chrono::milliseconds>(wait, std::min(*outcome.retryAfter, kLongestRetryWait));
  }
  return wait;
}

}  // namespace

HttpVerdict judgeAttempt(const HttpSettings& settings, const std::string& url, unsigned attempt,
                         std::chrono::milliseconds elapsed, const HttpAttempt& outcome) {
  const bool patienceLeft = elapsed < settings.patience;
  const std::string spent =
      attemptsText(attempt) + " over the patience of " + durationText(settings.patience);
  std::string what;
  switch (outcome.end) {
    case HttpAttempt::End::kAnswered:
      if (!worthRetrying(outcome.status)) return {HttpVerdict::Next::kAnswer, {}, {}, false};
      what = url + ": HTTP " + std::to_string(outcome.status);
      if (!patienceLeft) return {HttpVerdict::Next::kFail, {}, what + " after " + spent, true};
      break;
    case HttpAttempt::End::kTooLarge:
      return {HttpVerdict::Next::kFail,
              {},
              url + ": response larger than " + std::to_string(settings.maxBodySize) + " octets",
              false};
    case HttpAttempt::End::kNoResponse:
    case HttpAttempt::End::kCutOff:
      what = url +
             (outcome.end == HttpAttempt::End::kNoResponse ? kNoConnection : kTransferFailed) +
             outcome.reason;
      if (outcome.lasting) return {HttpVerdict::Next::kFail, {}, what, false};
      if (!patienceLeft) {
        return {HttpVerdict::Next::kFail, {}, what + " (after " + spent + ")", true};
      }
      break;
  }
  // The last attempt is made when the patience ends, not after.
  const std::chrono::milliseconds wait =
      std::min(waitAfter(settings, attempt, outcome), settings.patience - elapsed);
  return {HttpVerdict::Next::kRetry, wait,
          what + "; attempt " + std::to_string(attempt + 1) + " in " +
              std::to_string(wait.count()) + " ms",
          false};
}

std::string durationText(std::chrono::milliseconds duration) {
  const auto count = duration.count();
  if (count != 0 && count % 3'600'000 == 0) return std::to_string(count / 3'600'000) + "h";
  if (count != 0 && count % 60'000 == 0) return std::to_string(count / 60'000) + "m";
  if (count % 1000 == 0) return std::to_string(count / 1000) + "s";
  return std::to_string(count) + " ms";
}

Check checkHttpUrl(const std::string& url) {
  if (hasHttpScheme(url)) return {};
  return Failure(printableUrl(url) + kNotHttp);
}

std::optional<std::chrono::seconds> retryAfterSeconds(std::string_view value) {
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && isBlank(value.front())) value.remove_prefix(1);
  while (!value.empty() && isBlank(value.back())) value.remove_suffix(1);
  if (value.empty()) return std::nullopt;
  const std::int64_t longest = kLongestRetryWait.count();
  std::int64_t seconds = 0;
  for (const char digit : value) {
    if (digit < '0' || digit > '9') return std::nullopt;
    seconds = std::min(seconds * 10 + (digit - '0'), longest);
  }
  return std::chrono::seconds(seconds);
}

}  // namespace certlist
