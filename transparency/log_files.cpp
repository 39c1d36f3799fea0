#include "transparency/log_files.h"

#include <string_view>
#include <utility>

#include "platform/http_url.h"
#include "platform/input_file.h"

namespace certlist {

namespace {

constexpr std::string_view kSchemeEnd = "://";
constexpr const char* kQueryOrFragment = ": a log's prefix has no query or fragment";
constexpr long kOk = 200;
constexpr long kNotFound = 404;

// Data tiles fetched at once: enough to keep a connection busy while the tile before is hashed.
constexpr std::size_t kDataTilesInFlight = 12;

// The answer of a server as a log file: 200 found, 404 missing, anything else a failure.
Result<LogFile> asLogFile(Result<HttpResponse> answer, const std::string& url) {
  if (!answer.ok()) return std::move(answer.failure());
  LogFile file;
  if (answer.value().status == kOk) {
    file.found = true;
    file.octets = std::move(answer.value().body);
    file.contentType = std::move(answer.value().contentType);
    return file;
  }
  const std::string status = url + ": HTTP " + std::to_string(answer.value().status);
  if (answer.value().status == kNotFound) {
    file.missing = status;
    return file;
  }
  return Failure(status);
}

// A mirror's file: read whole. A folder does not tell a missing file from one it cannot read:
// either is missing, with the reason.
LogFile readMirrorFile(const std::string& path) {
  LogFile file;
  auto read = readWholeFile(path.c_str());
  if (!read.ok()) {
    file.missing = read.failure().text;
    return file;
  }
  const Bytes octets = read.value().bytes();
  file.found = true;
  file.octets.assign(octets.begin(), octets.end());
  return file;
}

}  // namespace

// One client: the queue of data tiles, and what is fetched at once ahead of it.
struct LogFiles::Http {
  HttpClient client;
  std::deque<std::string> places;  // of the queue's requests not yet answered
};

LogFiles::LogFiles(std::string prefix, std::unique_ptr<Http> http)
    : prefix_(std::move(prefix)), shownPrefix_(printableUrl(prefix_)), http_(std::move(http)) {}
LogFiles::LogFiles(LogFiles&&) noexcept = default;
LogFiles& LogFiles::operator=(LogFiles&&) noexcept = default;
LogFiles::~LogFiles() = default;

Result<LogFiles> LogFiles::open(const std::string& prefix,
                                std::function<void(const std::string&)> report,
                                std::chrono::milliseconds patience) {
  std::string base = prefix;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  if (!hasHttpScheme(prefix)) {
    if (prefix.empty() || prefix.find(kSchemeEnd) != std::string::npos) {
      return Failure(kNotALogPrefix);
    }
    return LogFiles(std::move(base), nullptr);
  }
  // Paths are appended to the prefix: after a query or fragment they would be part of it.
  if (prefix.find_first_of("?#") != std::string::npos) {
    return Failure(printableUrl(prefix) + kQueryOrFragment);
  }
  HttpSettings settings;
  settings.inFlight = kDataTilesInFlight;
  settings.patience = patience;
  settings.report = std::move(report);
  // Built in place: a client need not move.
  std::unique_ptr<Http> http(new Http{HttpClient(std::move(settings)), {}});
  return LogFiles(std::move(base), std::move(http));
}

std::string LogFiles::placeOf(const std::string& path) const {
  return shownPrefix_ + path;
}

Result<LogFile> LogFiles::fetch(const std::string& path) {
  if (!http_) return readMirrorFile(prefix_ + path);
  return asLogFile(http_->client.fetch(prefix_ + path), placeOf(path));
}

void LogFiles::request(const std::string& path) {
  if (!http_) {
    queued_.push_back(path);
    return;
  }
  http_->places.push_back(placeOf(path));
  http_->client.request(prefix_ + path);
}

Result<LogFile> LogFiles::next() {
  if (!http_) {
    const std::string path = std::move(queued_.front());
    queued_.pop_front();
    return readMirrorFile(prefix_ + path);
  }
  const std::string place = std::move(http_->places.front());
  http_->places.pop_front();
  return asLogFile(http_->client.next(), place);
}

}  // namespace certlist
