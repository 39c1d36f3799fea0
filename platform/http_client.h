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
  std::string contentType;         // the Content-Type header's value, or empty
};

struct HttpSettings {
  std::size_t maxBodySize =
      64 * 1024 * 1024;  // larger: failure "URL: response larger than N octets"
  // How long after its first attempt a request is still tried again, after connection
  // failures, timeouts, transfers cut short, 429 and 5xx.
  std::chrono::milliseconds patience = std::chrono::minutes(10);
  std::chrono::milliseconds firstBackoff{250};  // doubled per retry, Retry-After honoured (capped)
  std::chrono::seconds connectTimeout{30};
  std::chrono::seconds stallTimeout{60};  // no octet for this long: a failed attempt
  std::size_t inFlight = 6;               // requests being fetched at once (at least 1)
  // The octets all answers not yet handed out may hold together, arriving or arrived: past it,
  // transfers other than the earliest wait (see HttpClient).
  std::size_t heldBudget = 64 * 1024 * 1024;
  std::function<void(const std::string&)> report;  // verbose lines (a retry and why), or empty
};

// Fetches URLs with GET, a few at once on the calling thread, and hands out the answers in the
// order they were asked for. Redirects are followed (at most 10); gzip and deflate content
// codings are undone; a user name and password in a URL are sent (HTTP Basic) and never shown:
// messages name a URL as printableUrl gives it. HTTPS is verified against the system's trust:
// on POSIX systems the bundle that systemTrust names (SSL_CERT_FILE when set), on Windows the
// system's store. Proxies come from the environment (libcurl's http_proxy, https_proxy,
// no_proxy) or from the system's settings (WinHTTP).
//
// One event loop drives every transfer: while fetch() or next() waits for its answer, every
// transfer under way goes on. The octets held for answers not yet handed out stay within
// heldBudget, save those of the earliest answer and of a fetch(), which always proceed: a transfer
// that would go past it waits (paused) until answers are handed out. Windows fetches one request at
// a time, whatever inFlight says, and holds one body at a time.
class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Queues url (http:// or https://). Answers come from next() in the order queued; at most
  // settings.inFlight are fetched at once, and no request is fetched before those queued
  // settings.inFlight or more ahead of it are handed out, so at most that many bodies are held.
  // On POSIX systems a request with room is started here, not at the next wait.
  void request(std::string url);
  // Whether requests are queued and not yet answered.
  bool pending() const;
  // The answer to url, fetched ahead of the queued requests, which go on meanwhile: as next()
  // gives it.
  [[nodiscard]] Result<HttpResponse> fetch(std::string url);
  // The answer to the earliest request not yet answered: the final status and body after
  // retries (2xx, 404 and other 4xx but 429 come back as responses; the caller decides), or a
  // Failure whose text names the URL and what went wrong: "URL: HTTP 503 after 7 attempts over
  // the patience of 10m", "URL: could not connect: <reason> (after ...)", "URL: response larger
  // than N octets" (see platform/http_retry.h for all of them); a failure after the patience ran
  // out is marked unreachable. Fails with "no request is pending" when none is.
  [[nodiscard]] Result<HttpResponse> next();

 private:
  struct Transfers;  // the system's side: libcurl's multi handle, or WinHTTP's session
  std::unique_ptr<Transfers> transfers_;
};

}  // namespace certlist
