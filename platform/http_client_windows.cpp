/*
 * Fetches URLs through WinHTTP, synchronously on the calling thread. request() just stores a URL;
 * next() takes the earliest one off the queue and runs it through the same retry loop that fetch()
 * uses directly. That loop makes an attempt, lets judgeAttempt weigh the outcome, then returns an
 * answer or a failure, or sleeps and tries again. An attempt sends the request, reads the body up
 * to the cap, checks its length and undoes its content coding. The session, the current connection
 * and the last Content-Type are shared by these steps without a lock, so calls on one client must
 * not overlap.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <utility>

#include "basics/utf16.h"
#include "platform/content_coding.h"
#include "platform/http_client.h"
#include "platform/http_retry.h"
#include "platform/http_url.h"
#include "platform/wide_path.h"
#include "platform/windows_error_text.h"

namespace certlist {

namespace {

constexpr const char* kNothingPending = "no request is pending";
// Offering the codings by hand means the body arrives still encoded, which the Content-Length
// check in attempt() relies on; decodeBody undoes the coding afterwards.
constexpr const wchar_t* kAcceptGzip = L"Accept-Encoding: gzip, deflate\r\n";
constexpr std::size_t kReadSize = 64 * 1024;

// A WinHTTP handle, closed with the object.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  // The swap hands the old handle to other, whose destructor closes it: in "connection =
  // Handle(...)" that happens at the end of the statement.
  Handle& operator=(Handle&& other) noexcept {
    std::swap(handle_, other.handle_);
    return *this;
  }
  ~Handle() {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }
  HINTERNET get() const { return handle_; }

 private:
  HINTERNET handle_ = nullptr;
};

// What WinHTTP's error codes mean. Their texts live in winhttp.dll's message table, which Wine's
// lacks and which FORMAT_MESSAGE_FROM_SYSTEM does not search.
struct WinHttpError {
  DWORD code;
  const char* text;
};
// The count has to match the rows: a larger one would add rows with code 0 and a null text, which
// errorText would then turn into a string for code 0.
constexpr std::array<WinHttpError, 19> kWinHttpErrors = {{
    {ERROR_WINHTTP_OUT_OF_HANDLES, "no more handles could be made"},
    {ERROR_WINHTTP_TIMEOUT, "the request timed out"},
    {ERROR_WINHTTP_INTERNAL_ERROR, "an internal error occurred"},
    {ERROR_WINHTTP_INVALID_URL, "the URL is invalid"},
    {ERROR_WINHTTP_UNRECOGNIZED_SCHEME, "the URL's scheme is neither http nor https"},
    {ERROR_WINHTTP_NAME_NOT_RESOLVED, "the server's name could not be resolved"},
    {ERROR_WINHTTP_OPERATION_CANCELLED, "the operation was cancelled"},
    {ERROR_WINHTTP_CANNOT_CONNECT, "the connection to the server could not be made"},
    {ERROR_WINHTTP_CONNECTION_ERROR, "the connection with the server was reset or ended"},
    {ERROR_WINHTTP_RESEND_REQUEST, "the request has to be sent again"},
    {ERROR_WINHTTP_INVALID_SERVER_RESPONSE, "the server's response could not be read"},
    {ERROR_WINHTTP_REDIRECT_FAILED, "a redirect could not be followed (too many, or to http)"},
    {ERROR_WINHTTP_SECURE_CHANNEL_ERROR, "the TLS connection could not be set up"},
    {ERROR_WINHTTP_SECURE_FAILURE, "the server's certificate was not accepted"},
    {ERROR_WINHTTP_SECURE_INVALID_CERT, "the server's certificate is invalid"},
    {ERROR_WINHTTP_SECURE_CERT_DATE_INVALID, "the server's certificate is out of its validity"},
    {ERROR_WINHTTP_SECURE_CERT_CN_INVALID, "the server's certificate does not name the server"},
    {ERROR_WINHTTP_SECURE_INVALID_CA, "the server's certificate comes from an untrusted issuer"},
    {ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED, "the server asks for a client certificate"},
}};

// The text for an error code of WinHTTP's, or the system's for the others.
std::string errorText(DWORD code) {
  for (const WinHttpError& known : kWinHttpErrors) {
    if (known.code == code) {
      return std::string(known.text) + " (WinHTTP error " + std::to_string(code) + ")";
    }
  }
  // Puts the code back as the last error, since lastWindowsErrorText takes no argument and calls
  // made since the failure may have changed it.
  SetLastError(code);
  return lastWindowsErrorText();
}

// Failures of the network or the peer that another attempt may not meet.
bool passing(DWORD code) {
  switch (code) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_RESEND_REQUEST:
      return true;
    default:
      return false;
  }
}

// For example, ERROR_WINHTTP_TIMEOUT gives the reason "the request timed out (WinHTTP error
// 12002)" and lasting = false.
HttpAttempt failedAttempt(HttpAttempt::End end, DWORD code) {
  HttpAttempt outcome;
  outcome.end = end;
  outcome.reason = errorText(code);
  outcome.lasting = !passing(code);
  return outcome;
}

// For a response that did arrive but cannot be used, hence kCutOff rather than kNoResponse.
HttpAttempt lastingFailure(std::string reason) {
  HttpAttempt outcome;
  outcome.end = HttpAttempt::End::kCutOff;
  outcome.reason = std::move(reason);
  outcome.lasting = true;
  return outcome;
}

// A header of the response as UTF-8, or nullopt when it has none.
std::optional<std::string> headerOf(HINTERNET request, DWORD query) {
  DWORD size = 0;
  // Asks for the size first: with no buffer the call is expected to fail with
  // ERROR_INSUFFICIENT_BUFFER and to set size in bytes, terminator included. Another error, such
  // as a missing header, gives nullopt.
  WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  // On success size no longer counts the terminator, so this trims it. For "gzip" the first call
  // asks for 10 bytes (5 units) and the second reports 8 (4 units).
  value.resize(size / sizeof(wchar_t));
  // wchar_t is Windows' UTF-16 unit, of char16_t's size and representation.
  return utf8FromUtf16({reinterpret_cast<const char16_t*>(value.data()), value.size()});
}

// Retry-After (RFC 9110 10.2.3): seconds, or an HTTP date that is that far ahead.
std::optional<std::chrono::seconds> retryAfterOf(HINTERNET request) {
  const std::optional<std::string> value = headerOf(request, WINHTTP_QUERY_RETRY_AFTER);
  if (!value.has_value()) return std::nullopt;
  if (const std::optional<std::chrono::seconds> seconds = retryAfterSeconds(*value)) {
    return seconds;
  }
  SYSTEMTIME date{};
  FILETIME then{};
  FILETIME now{};
  if (!WinHttpTimeToSystemTime(widePath(*value).c_str(), &date) ||
      !SystemTimeToFileTime(&date, &then)) {
    return std::nullopt;
  }
  GetSystemTimeAsFileTime(&now);
  // A FILETIME is two 32-bit halves, which have to be joined into one 64-bit count before they can
  // be subtracted.
  const auto ticks = [](FILETIME time) {
    return static_cast<long long>(
        ULARGE_INTEGER{{time.dwLowDateTime, time.dwHighDateTime}}.QuadPart);
  };
  // A date 90 seconds ahead differs by 900,000,000 ticks and gives 90. The clamp below turns a
  // date already past into 0 and caps a distant one at kLongestRetryWait.
  const long long ahead = (ticks(then) - ticks(now)) / 10'000'000;  // 100 ns ticks
  return std::chrono::seconds(std::clamp<long long>(ahead, 0, kLongestRetryWait.count()));
}

}  // namespace

struct HttpClient::Transfers {
  explicit Transfers(HttpSettings given) : settings(std::move(given)) {
    const std::wstring agent = widePath(kHttpUserAgent);
    // The system's proxy settings (Windows 8.1 and later); before that, those of netsh winhttp.
    session = Handle(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.get() == nullptr) {
      session = Handle(WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (session.get() == nullptr) {
      // A constructor has no result to return, so the reason is kept and fetch() reports it for
      // each usable URL it is given.
      sessionFailure = lastWindowsErrorText();
      return;
    }
    const auto milliseconds = [](std::chrono::seconds duration) {
      return static_cast<int>(std::chrono::milliseconds(duration).count());
    };
    // Sending and receiving: the longest wait for the next octets.
    WinHttpSetTimeouts(session.get(), milliseconds(settings.connectTimeout),
                       milliseconds(settings.connectTimeout), milliseconds(settings.stallTimeout),
                       milliseconds(settings.stallTimeout));
    DWORD redirects = kMostRedirects;
    WinHttpSetOption(session.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                     sizeof redirects);
  }

  // The connection handle for a server, kept while requests go to the same one.
  HINTERNET connectionTo(const std::wstring& host, INTERNET_PORT port) {
    // A failed connect leaves a null handle here, so the next call tries again even for the same
    // server.
    if (connection.get() == nullptr || host != connectedHost || port != connectedPort) {
      connection = Handle(WinHttpConnect(session.get(), host.c_str(), port, 0));
      connectedHost = host;
      connectedPort = port;
    }
    return connection.get();
  }

  // One attempt at url; the body goes to body.
  HttpAttempt attempt(const std::string& url, std::vector<std::uint8_t>& body) {
    const std::wstring wideUrl = widePath(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks WinHttpCrackUrl to point into wideUrl instead of
    // copying. The parts are therefore not null-terminated, are read with their lengths, and are
    // valid only while wideUrl lives.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUserNameLength = static_cast<DWORD>(-1);
    parts.dwPasswordLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) {
      return failedAttempt(HttpAttempt::End::kNoResponse, GetLastError());
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The path and the query after it, one run in the URL.
    std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength + parts.dwExtraInfoLength);
    // A URL that ends at the host has an empty path, but a request needs at least the root.
    if (path.empty()) path = L"/";
    const HINTERNET server = connectionTo(host, parts.nPort);
    if (server == nullptr) return failedAttempt(HttpAttempt::End::kNoResponse, GetLastError());
    const Handle request(WinHttpOpenRequest(
        server, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    // A user name and password in the URL: HTTP Basic, given before the first request.
    if (request.get() != nullptr && parts.dwUserNameLength > 0) {
      const std::wstring user(parts.lpszUserName, parts.dwUserNameLength);
      // The pointer may be null when the URL names a user without a password, and a wstring must
      // not be built from null.
      const std::wstring password(parts.lpszPassword != nullptr ? parts.lpszPassword : L"",
                                  parts.dwPasswordLength);
      WinHttpSetCredentials(request.get(), WINHTTP_AUTH_TARGET_SERVER, WINHTTP_AUTH_SCHEME_BASIC,
                            user.c_str(), password.c_str(), nullptr);
    }
    // The chain stops at the first step that fails, so the last error read below belongs to that
    // step.
    if (request.get() == nullptr ||
        !WinHttpSendRequest(request.get(), kAcceptGzip, static_cast<DWORD>(-1),
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      const DWORD code = GetLastError();
      // Redirects past the bound come after a response.
      return failedAttempt(code == ERROR_WINHTTP_REDIRECT_FAILED ? HttpAttempt::End::kCutOff
                                                                 : HttpAttempt::End::kNoResponse,
                           code);
    }
    HttpAttempt outcome;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return failedAttempt(HttpAttempt::End::kCutOff, GetLastError());
    }
    // An error status such as 503 is not singled out here: its body is read like any other, and
    // judgeAttempt decides what the status means.
    outcome.status = static_cast<long>(status);
    outcome.retryAfter = retryAfterOf(request.get());

    contentType = headerOf(request.get(), WINHTTP_QUERY_CONTENT_TYPE).value_or("");
    const std::optional<std::string> codingText =
        headerOf(request.get(), WINHTTP_QUERY_CONTENT_ENCODING);
    const std::optional<ContentCoding> coding = contentCodingOf(codingText.value_or(""));
    // Checked before the body is read, so that a coding which cannot be undone costs no download.
    if (!coding.has_value()) {
      return lastingFailure("content coding " + *codingText + " is not supported");
    }
    // Content-Length, when given, is the count of octets as sent (RFC 9110 8.6).
    const std::optional<std::string> lengthText =
        headerOf(request.get(), WINHTTP_QUERY_CONTENT_LENGTH);
    std::vector<std::uint8_t> buffer(kReadSize);
    for (;;) {
      DWORD read = 0;
      if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                           &read)) {
        return failedAttempt(HttpAttempt::End::kCutOff, GetLastError());
      }
      if (read == 0) break;
      // Compared by subtraction so that nothing overflows; body starts empty and never passes the
      // cap, so the difference cannot wrap. With a cap of 100 and 90 octets held, a read of 20
      // exceeds the 10 left and is refused before it is appended.
      if (read > settings.maxBodySize - body.size()) {
        outcome.end = HttpAttempt::End::kTooLarge;
        return outcome;
      }
      body.insert(body.end(), buffer.data(), buffer.data() + read);
    }
    // A read of 0 octets ends the loop without proving the body whole. The count is compared
    // before decodeBody changes the body: 640 octets against a length of "1000" is a cut transfer.
    if (lengthText.has_value() && *lengthText != std::to_string(body.size())) {
      HttpAttempt cut;
      cut.end = HttpAttempt::End::kCutOff;
      cut.reason =
          "body cut short: " + std::to_string(body.size()) + " of " + *lengthText + " octets";
      return cut;
    }
    const DecodedBody decoded = decodeBody(*coding, body, settings.maxBodySize);
    // The cap holds for the decoded size too: under the default 64 MiB, a 1 MiB gzip body that
    // expands to 100 MiB passes the check in the loop and ends here.
    if (decoded.end == DecodedBody::End::kTooLarge) outcome.end = HttpAttempt::End::kTooLarge;
    if (decoded.end == DecodedBody::End::kCorrupt) {
      HttpAttempt corrupt;
      corrupt.end = HttpAttempt::End::kCutOff;
      corrupt.reason = decoded.reason;
      return corrupt;
    }
    return outcome;
  }

  // The answer to url after the attempts the patience allows; synchronous.
  Result<HttpResponse> fetch(const std::string& url) {
    if (Check usable = checkHttpUrl(url); !usable.ok()) return std::move(usable.failure());
    // Messages use this form; the attempt needs the full URL, which may carry a password.
    const std::string shown = printableUrl(url);
    if (session.get() == nullptr) {
      return Failure(shown + ": could not connect: " + sessionFailure);
    }
    // Taken once, before the first attempt, so the elapsed time given to judgeAttempt includes
    // earlier transfers and sleeps.
    const auto firstStart = std::chrono::steady_clock::now();
    for (unsigned number = 1;; ++number) {
      // Made anew per attempt, as octets left from a broken transfer would otherwise precede those
      // of the next.
      std::vector<std::uint8_t> body;
      contentType.clear();
      const HttpAttempt outcome = attempt(url, body);
      const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - firstStart);
      HttpVerdict verdict = judgeAttempt(settings, shown, number, elapsed, outcome);
      switch (verdict.next) {
        case HttpVerdict::Next::kAnswer:
          return HttpResponse{outcome.status, std::move(body), std::move(contentType)};
        case HttpVerdict::Next::kFail: {
          Failure failure(std::move(verdict.text));
          failure.unreachable = verdict.unreachable;
          return failure;
        }
        case HttpVerdict::Next::kRetry:
          if (settings.report) settings.report(verdict.text);
          // Blocks the calling thread; queued requests make no progress meanwhile.
          Sleep(static_cast<DWORD>(verdict.wait.count()));
          break;
      }
    }
  }

  HttpSettings settings;
  std::string contentType;  // the last attempt's Content-Type
  // Declared before connection, so that it is destroyed after it: the connection handle is closed
  // first, then its session.
  Handle session;
  std::string sessionFailure;
  Handle connection;
  std::wstring connectedHost;
  INTERNET_PORT connectedPort = 0;
  std::deque<std::string> queue;
};

HttpClient::HttpClient(HttpSettings settings)
    : transfers_(std::make_unique<Transfers>(std::move(settings))) {}

HttpClient::~HttpClient() = default;

void HttpClient::request(std::string url) {
  // The URL is not checked here; an unusable one comes back as a failure from next(), in its turn.
  transfers_->queue.push_back(std::move(url));
}

bool HttpClient::pending() const {
  return !transfers_->queue.empty();
}

Result<HttpResponse> HttpClient::fetch(std::string url) {
  // Leaves the queue untouched, so queued requests keep their order.
  return transfers_->fetch(url);
}

Result<HttpResponse> HttpClient::next() {
  if (transfers_->queue.empty()) return Failure(kNothingPending);
  const std::string url = std::move(transfers_->queue.front());
  // Removed before the fetch, so a request that fails is used up as well and is not tried again by
  // the following next().
  transfers_->queue.pop_front();
  return transfers_->fetch(url);
}

}  // namespace certlist
