#pragma once

// HTTP(S) GET for the tiles and checkpoints of Certificate Transparency logs: libcurl on POSIX
// systems, WinHTTP and zlib on Windows.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basics/result.h"

namespace certlist {

struct HttpResponse {
  long status = 0;                 // the final HTTP status (200, 404, ...)
  std::vector<std::uint8_t> body;  // decoded (gzip/deflate undone)
};

struct HttpSettings {
  std::size_t maxBodySize =
      64 * 1024 * 1024;   // larger: failure "URL: response larger than N octets"
  unsigned attempts = 6;  // for connection failures, 429 and 5xx
  std::chrono::milliseconds firstBackoff{250};  // doubled per retry, Retry-After honoured (capped)
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds stallTimeout{60};           // no octet for this long: a failed attempt
  std::size_t inFlight = 6;                        // requests being fetched at once (at least 1)
  std::function<void(const std::string&)> report;  // verbose lines (a retry and why), or empty
};

// Fetches URLs with GET, a few at once on the calling thread, and hands out the answers in the
// order they were asked for. Redirects are followed (at most 10); gzip and deflate content
// codings are undone; HTTPS is verified against the system's trust: on POSIX systems the
// bundle that systemTrust names (SSL_CERT_FILE when set), on Windows the system's store. Proxies
// come from the environment (libcurl's http_proxy, https_proxy, no_proxy) or from the system's
// settings (WinHTTP). Windows fetches one request at a time whatever inFlight says.
class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues url (http:// or https://). Answers come from next() in the order queued; at most
  // settings.inFlight are fetched at once, and no request is fetched before those queued
  // settings.inFlight or more ahead of it are handed out, so at most that many bodies are held.
  void request(std::string url);
  // Whether requests are queued and not yet answered.
  bool pending() const;
  // The answer to the earliest request not yet answered: the final status and body after
  // retries (2xx, 404 and other 4xx but 429 come back as responses; the caller decides), or a
  // Failure whose text names the URL and what went wrong: "URL: HTTP 503 after 6 attempts",
  // "URL: could not connect: <reason> (after 6 attempts)", "URL: response larger than N octets"
  // (see platform/http_retry.h for all of them). Fails with "no request is pending" when none is.
  [[nodiscard]] Result<HttpResponse> next();

 private:
  struct Transfers;  // the system's side: libcurl's multi handle, or WinHTTP's session
  std::unique_ptr<Transfers> transfers_;
};

}  // namespace certlist
