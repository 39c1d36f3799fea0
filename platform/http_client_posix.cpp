#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "platform/http_client.h"
#include "platform/http_retry.h"
#include "platform/system_trust.h"

namespace certlist {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNothingPending = "no request is pending";
constexpr const char* kNoLibrary = ": could not connect: libcurl did not initialise";
// The most a poll waits when libcurl names no earlier time of its own.
constexpr std::chrono::milliseconds kLongestPoll = kLongestRetryWait;

// libcurl's global state, made once before the first handle and kept until the process ends.
bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// A request from request() until next() hands out its answer.
struct Request {
  std::string url;
  unsigned attempt = 0;         // attempts begun
  bool fetching = false;        // an attempt is running
  Clock::time_point notBefore;  // the next attempt's earliest start
  std::vector<std::uint8_t> body;
  bool tooLarge = false;  // the running attempt's body went past the cap
  std::optional<Result<HttpResponse>> answer;
};

// One easy handle, and the request it serves while it runs.
struct Transfer {
  CURL* easy = nullptr;
  Request* request = nullptr;
  std::size_t maxBodySize = 0;
  char error[CURL_ERROR_SIZE] = {};
};

// CURLOPT_WRITEFUNCTION: appends to the body, or stops the transfer (a count other than the
// one given) when the body would go past the cap.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* transferPointer) {
  Transfer& transfer = *static_cast<Transfer*>(transferPointer);
  Request& request = *transfer.request;
  const std::size_t octets = size * count;  // size is 1
  if (octets > transfer.maxBodySize - request.body.size()) {
    request.tooLarge = true;
    return 0;
  }
  request.body.insert(request.body.end(), data, data + octets);
  return octets;
}

// Failures of the network or the peer that another attempt may not meet.
bool passing(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct HttpClient::Transfers {
  explicit Transfers(HttpSettings given) : settings(std::move(given)) {
    settings.inFlight = std::max<std::size_t>(settings.inFlight, 1);
    if (!curlReady()) return;
    multi = curl_multi_init();
    // The bundle --system reads, and only that: SSL_CERT_FILE when set, else the system's.
    // Where none is found, libcurl's own defaults.
    const Result<SystemTrust> trust = systemTrust();
    if (trust.ok() && trust.value().kind == SystemTrust::Kind::kBundle) {
      bundle = trust.value().name;
    }
  }

  ~Transfers() {
    for (const std::unique_ptr<Transfer>& transfer : transfers) {
      if (transfer->request != nullptr) curl_multi_remove_handle(multi, transfer->easy);
      curl_easy_cleanup(transfer->easy);
    }
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  // An easy handle with the options every request shares, or nullptr.
  Transfer* idleTransfer() {
    for (const std::unique_ptr<Transfer>& transfer : transfers) {
      if (transfer->request == nullptr) return transfer.get();
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return nullptr;
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = easy;
    transfer->maxBodySize = settings.maxBodySize;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMostRedirects);
    // Every coding libcurl decodes is offered (gzip and deflate at least), and undone.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(settings.connectTimeout).count()));
    // Less than one octet a second for stallTimeout seconds: no octet came.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(settings.stallTimeout.count()));
    if (bundle.has_value()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, bundle->c_str());
      curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    transfers.push_back(std::move(transfer));
    return transfers.back().get();
  }

  // Begins the next attempt at request.
  void start(Request& request) {
    Transfer* transfer = idleTransfer();
    if (transfer == nullptr) {
      request.answer = Failure(request.url + ": could not connect: no libcurl handle");
      return;
    }
    transfer->error[0] = '\0';
    curl_easy_setopt(transfer->easy, CURLOPT_URL, request.url.c_str());
    const CURLMcode added = curl_multi_add_handle(multi, transfer->easy);
    if (added != CURLM_OK) {
      request.answer = Failure(request.url + ": could not connect: " + curl_multi_strerror(added));
      return;
    }
    transfer->request = &request;
    request.fetching = true;
    request.tooLarge = false;
    request.body.clear();
    ++request.attempt;
  }

  // The requests that may be fetched: the first inFlight not handed out.
  std::size_t window() const {
    return std::min(queue.size(), settings.inFlight);
  }

  // Starts the attempts in the window that are due by now.
  void startDue(Clock::time_point now) {
    for (std::size_t index = 0; index < window(); ++index) {
      Request& request = *queue[index];
      if (!request.answer.has_value() && !request.fetching && request.notBefore <= now) {
        start(request);
      }
    }
  }

  // How long until the next attempt in the window is due, or nullopt when none waits.
  std::optional<std::chrono::milliseconds> untilNextStart(Clock::time_point now) const {
    std::optional<std::chrono::milliseconds> soonest;
    for (std::size_t index = 0; index < window(); ++index) {
      const Request& request = *queue[index];
      if (request.answer.has_value() || request.fetching) continue;
      const auto wait =
          std::max(std::chrono::ceil<std::chrono::milliseconds>(request.notBefore - now),
                   std::chrono::milliseconds(0));
      if (!soonest.has_value() || wait < *soonest) soonest = wait;
    }
    return soonest;
  }

  // What the attempt that ended with code came to.
  static HttpAttempt attemptOf(const Transfer& transfer, CURLcode code) {
    HttpAttempt outcome;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) {
      outcome.status = status;
      curl_off_t retryAfter = 0;
      if (curl_easy_getinfo(transfer.easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
          retryAfter > 0) {
        outcome.retryAfter = std::chrono::seconds(retryAfter);
      }
      return outcome;
    }
    if (code == CURLE_WRITE_ERROR && transfer.request->tooLarge) {
      outcome.end = HttpAttempt::End::kTooLarge;
      return outcome;
    }
    outcome.end = status == 0 ? HttpAttempt::End::kNoResponse : HttpAttempt::End::kCutOff;
    outcome.reason = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
    outcome.lasting = !passing(code);
    return outcome;
  }

  // Takes the ended attempts from libcurl: answers, failures, or retries to come.
  void collectEnded() {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      const HttpAttempt outcome = attemptOf(*transfer, message->data.result);
      Request& request = *transfer->request;
      curl_multi_remove_handle(multi, transfer->easy);
      transfer->request = nullptr;
      request.fetching = false;
      HttpVerdict verdict = judgeAttempt(settings, request.url, request.attempt, outcome);
      switch (verdict.next) {
        case HttpVerdict::Next::kAnswer:
          request.answer = HttpResponse{outcome.status, std::move(request.body)};
          break;
        case HttpVerdict::Next::kRetry:
          if (settings.report) settings.report(verdict.text);
          request.notBefore = Clock::now() + verdict.wait;
          break;
        case HttpVerdict::Next::kFail:
          request.answer = Failure(std::move(verdict.text));
          break;
      }
      if (request.answer.has_value()) std::vector<std::uint8_t>().swap(request.body);
    }
  }

  // Runs the transfers until the front request has its answer.
  void answerFront() {
    Request& front = *queue.front();
    while (!front.answer.has_value()) {
      startDue(Clock::now());
      if (front.answer.has_value()) break;
      int running = 0;
      CURLMcode code = curl_multi_perform(multi, &running);
      if (code == CURLM_OK) {
        collectEnded();
        if (front.answer.has_value()) break;
        const std::optional<std::chrono::milliseconds> wait = untilNextStart(Clock::now());
        if (wait.has_value() && wait->count() == 0) continue;
        // Waits for the sockets, libcurl's own timers, or the next attempt's start.
        const std::chrono::milliseconds poll = std::min(wait.value_or(kLongestPoll), kLongestPoll);
        code = curl_multi_poll(multi, nullptr, 0, static_cast<int>(poll.count()), nullptr);
      }
      if (code != CURLM_OK) {
        front.answer = Failure(front.url + ": transfer failed: " + curl_multi_strerror(code));
      }
    }
  }

  HttpSettings settings;
  CURLM* multi = nullptr;
  std::optional<std::string> bundle;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::deque<std::unique_ptr<Request>> queue;
};

HttpClient::HttpClient(HttpSettings settings)
    : transfers_(std::make_unique<Transfers>(std::move(settings))) {}

HttpClient::~HttpClient() = default;

void HttpClient::request(std::string url) {
  auto request = std::make_unique<Request>();
  request->url = std::move(url);
  if (Check usable = checkHttpUrl(request->url); !usable.ok()) {
    request->answer = std::move(usable.failure());
  } else if (transfers_->multi == nullptr) {
    request->answer = Failure(request->url + kNoLibrary);
  }
  transfers_->queue.push_back(std::move(request));
}

bool HttpClient::pending() const {
  return !transfers_->queue.empty();
}

Result<HttpResponse> HttpClient::next() {
  if (transfers_->queue.empty()) return Failure(kNothingPending);
  transfers_->answerFront();
  Result<HttpResponse> answer = std::move(*transfers_->queue.front()->answer);
  transfers_->queue.pop_front();
  return answer;
}

}  // namespace certlist
