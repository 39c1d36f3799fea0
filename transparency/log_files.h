#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basics/result.h"
#include "platform/http_client.h"

namespace certlist {

// One file of a log as fetched: its octets, or the word that it is not there (HTTP 404, or a
// mirror folder without it), with the text that says so.
struct LogFile {
  bool found = false;
  std::vector<std::uint8_t> octets;
  std::string missing;      // when not found: "URL: HTTP 404", "open PATH: REASON"
  std::string contentType;  // over HTTP: the answer's Content-Type, or empty
};

// The files of a log under its monitoring prefix (c2sp.org/tlog-tiles): fetched over HTTP(S),
// or read from a local folder that holds the same tree (a mirror). Data tiles go through a queue
// that keeps several in flight; the checkpoint and level tiles are fetched at once, ahead of
// that queue, by the same client, so that a level tile never waits behind the data tiles
// queued before it and the data tiles go on while it is fetched.
class LogFiles {
 public:
  // prefix: "https://...", "http://..." (the scheme in any case) or a folder. Fails with
  // kNotALogPrefix for another scheme ("ftp://..."), and with "URL: a log's prefix has no query
  // or fragment" for a URL with "?" or "#". report gets the HTTP client's --verbose lines, or is
  // empty; patience is how long a request is tried again (HttpSettings::patience).
  [[nodiscard]] static Result<LogFiles> open(
      const std::string& prefix, std::function<void(const std::string&)> report,
      std::chrono::milliseconds patience = HttpSettings{}.patience);

  LogFiles(LogFiles&&) noexcept;
  LogFiles& operator=(LogFiles&&) noexcept;
  ~LogFiles();

  // The place of path under the prefix, as messages name it: a URL without its user name and
  // password.
  [[nodiscard]] std::string placeOf(const std::string& path) const;

  // The file at path (a relative path such as "checkpoint" or "tile/1/000"), fetched now.
  // Fails when it could not be fetched (a connection, a status other than 200 or 404, a read
  // error other than a missing file is not told apart from one in a folder).
  [[nodiscard]] Result<LogFile> fetch(const std::string& path);

  // Queues path; answers come from next() in the order queued.
  void request(const std::string& path);
  [[nodiscard]] Result<LogFile> next();

  static constexpr const char* kNotALogPrefix =
      "--ct-log: not an https:// or http:// URL, nor a folder";

 private:
  struct Http;
  LogFiles(std::string prefix, std::unique_ptr<Http> http);

  std::string prefix_;              // ends in "/" unless empty
  std::string shownPrefix_;         // prefix_ as messages show it
  std::unique_ptr<Http> http_;      // none for a folder
  std::deque<std::string> queued_;  // a folder's requests not yet answered
};

}  // namespace certlist
