#include "transparency/log_files.h"

#include <string_view>
#include <utility>

#include "platform/input_file.h"

namespace certlist {

namespace {

constexpr std::string_view kHttps = "https://";
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kSchemeEnd = "://";
constexpr long kOk = 200;
constexpr long kNotFound = 404;

// Data tiles fetched at once: enough to keep a connection busy while the tile before is hashed.
constexpr std::size_t kDataTilesInFlight = 12;

bool isHttp(std::string_view prefix) {
  return prefix.starts_with(kHttps) || prefix.starts_with(kHttp);
}

// The answer of a server as a log file: 200 found, 404 missing, anything else a failure.
Result<LogFile> asLogFile(Result<HttpResponse> answer, const std::string& url) {
  if (!answer.ok()) return std::move(answer.failure());
  LogFile file;
  if (answer.value().status == kOk) {
    file.found = true;
    file.octets = std::move(answer.value().body);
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

// Two clients: one for the queue of data tiles, one for what is fetched at once.
struct LogFiles::Http {
  HttpClient queue;
  HttpClient now;
  std::deque<std::string> urls;  // of the queue's requests not yet answered
};

LogFiles::LogFiles(std::string prefix, std::unique_ptr<Http> http)
    : prefix_(std::move(prefix)), http_(std::move(http)) {}
LogFiles::LogFiles(LogFiles&&) noexcept = default;
LogFiles& LogFiles::operator=(LogFiles&&) noexcept = default;
LogFiles::~LogFiles() = default;

Result<LogFiles> LogFiles::open(const std::string& prefix,
                                std::function<void(const std::string&)> report) {
  std::string base = prefix;
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  if (!isHttp(prefix)) {
    if (prefix.empty() || prefix.find(kSchemeEnd) != std::string::npos) {
      return Failure(kNotALogPrefix);
    }
    return LogFiles(std::move(base), nullptr);
  }
  HttpSettings queued;
  queued.inFlight = kDataTilesInFlight;
  queued.report = report;
  HttpSettings now;
  now.inFlight = 1;
  now.report = std::move(report);
  // Built in place: a client need not move.
  std::unique_ptr<Http> http(
      new Http{HttpClient(std::move(queued)), HttpClient(std::move(now)), {}});
  return LogFiles(std::move(base), std::move(http));
}

std::string LogFiles::placeOf(const std::string& path) const {
  return prefix_ + path;
}

Result<LogFile> LogFiles::fetch(const std::string& path) {
  const std::string place = placeOf(path);
  if (!http_) return readMirrorFile(place);
  http_->now.request(place);
  return asLogFile(http_->now.next(), place);
}

void LogFiles::request(const std::string& path) {
  if (!http_) {
    queued_.push_back(path);
    return;
  }
  http_->urls.push_back(placeOf(path));
  http_->queue.request(http_->urls.back());
}

Result<LogFile> LogFiles::next() {
  if (!http_) {
    const std::string path = std::move(queued_.front());
    queued_.pop_front();
    return readMirrorFile(placeOf(path));
  }
  const std::string url = std::move(http_->urls.front());
  http_->urls.pop_front();
  return asLogFile(http_->queue.next(), url);
}

}  // namespace certlist
