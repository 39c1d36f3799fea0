#include <curl/curl.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/content_coding.h"
#include "platform/http_client.h"
#include "platform/http_retry.h"
#include "platform/http_url.h"
#include "platform/system_trust.h"

namespace certlist {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNothingPending = "no request is pending";
constexpr const char* kNoLibrary = ": could not connect: libcurl did not initialise";
constexpr std::string_view kContentEncoding = "content-encoding:";
constexpr std::string_view kStatusLine = "HTTP/";
// The most a poll waits when libcurl names no earlier time of its own.
constexpr std::chrono::milliseconds kLongestPoll = kLongestRetryWait;
// The first room a body is given; it doubles from there as octets come.
constexpr std::size_t kFirstRoom = 64 * 1024;

// libcurl's global state, made once before the first handle and kept until the process ends.
bool curlReady() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

// A request from request() or fetch() until its answer is handed out.
struct Request {
  std::string url;               // as fetched, a user name and password included
  std::string shown;             // as messages show it
  bool urgent = false;           // a fetch(): ahead of the queue, never held back
  unsigned attempt = 0;          // attempts begun
  bool fetching = false;         // an attempt is running
  bool paused = false;           // its transfer waits for room in the budget
  Clock::time_point firstStart;  // the first attempt's start
  Clock::time_point notBefore;   // the next attempt's earliest start
  // The running or arrived attempt's: the body as sent, its coding not yet undone.
  std::vector<std::uint8_t> body;
  std::optional<ContentCoding> coding = ContentCoding::kIdentity;  // nullopt: not one we undo
  std::string codingText;                                          // the Content-Encoding value
  bool tooLarge = false;                                           // the body went past the cap
  // A whole answer came; its coding is undone when it is handed out.
  bool arrived = false;
  long status = 0;
  std::string contentType;
  std::optional<Result<HttpResponse>> answer;
};

struct Owner;

// One easy handle, and the request it serves while it runs.
struct Transfer {
  CURL* easy = nullptr;
  Request* request = nullptr;
  Owner* owner = nullptr;
  char error[CURL_ERROR_SIZE] = {};
};

// What a write callback needs to know of all requests: whether octets fit the budget.
struct Owner {
  virtual ~Owner() = default;
  // Whether request may take room for `more` octets beyond those held now.
  virtual bool roomFor(const Request& request, std::size_t more) const = 0;
  std::size_t maxBodySize = 0;
};

// CURLOPT_WRITEFUNCTION: appends to the body; stops the transfer (a count other than the one
// given) when the body would go past the cap, or pauses it when the budget has no room.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* transferPointer) {
  Transfer& transfer = *static_cast<Transfer*>(transferPointer);
  Request& request = *transfer.request;
  std::vector<std::uint8_t>& body = request.body;
  const std::size_t octets = size * count;  // size is 1
  const std::size_t cap = transfer.owner->maxBodySize;
  if (octets > cap - body.size()) {
    request.tooLarge = true;
    return 0;
  }
  if (octets > body.capacity() - body.size()) {
    const std::size_t room =
        std::min(std::max({body.size() + octets, 2 * body.capacity(), kFirstRoom}), cap);
    // While the room is made, the old and the new are both held.
    if (!transfer.owner->roomFor(request, room)) {
      request.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    body.reserve(room);
  }
  // As octets, so that they are copied at once, not converted one by one.
  const auto* const first = reinterpret_cast<const std::uint8_t*>(data);
  body.insert(body.end(), first, first + octets);
  return octets;
}

// CURLOPT_HEADERFUNCTION: the Content-Encoding of the last response (a redirect's own response
// comes first, and its headers are forgotten at the next status line).
std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* transferPointer) {
  Transfer& transfer = *static_cast<Transfer*>(transferPointer);
  Request& request = *transfer.request;
  const std::size_t octets = size * count;
  std::string_view line(data, octets);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with(kStatusLine)) {
    request.coding = ContentCoding::kIdentity;
    request.codingText.clear();
  } else if (line.size() >= kContentEncoding.size() &&
             std::equal(kContentEncoding.begin(), kContentEncoding.end(), line.begin(),
                        [](char wanted, char given) {
                          return wanted ==
                                 (given >= 'A' && given <= 'Z' ? given - 'A' + 'a' : given);
                        })) {
    line.remove_prefix(kContentEncoding.size());
    request.codingText = std::string(line);
    request.coding = contentCodingOf(line);
  }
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
    case CURLE_BAD_CONTENT_ENCODING:
      return true;
    default:
      return false;
  }
}

// Gives the memory of a body back.
void release(std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t>().swap(body);
}

}  // namespace

struct HttpClient::Transfers final : Owner {
  explicit Transfers(HttpSettings given) : settings(std::move(given)) {
    settings.inFlight = std::max<std::size_t>(settings.inFlight, 1);
    maxBodySize = settings.maxBodySize;
    if (!curlReady()) return;
    multi = curl_multi_init();
    // The bundle --system reads, and only that: SSL_CERT_FILE when set, else the system's.
    // Where none is found, libcurl's own defaults.
    const Result<SystemTrust> trust = systemTrust();
    if (trust.ok() && trust.value().kind == SystemTrust::Kind::kBundle) {
      bundle = trust.value().name;
    }
  }

  ~Transfers() override {
    for (const std::unique_ptr<Transfer>& transfer : transfers) {
      if (transfer->request != nullptr) curl_multi_remove_handle(multi, transfer->easy);
      curl_easy_cleanup(transfer->easy);
    }
    if (multi != nullptr) curl_multi_cleanup(multi);
  }

  Transfers(const Transfers&) = delete;
  Transfers& operator=(const Transfers&) = delete;

  // The octets held for answers not yet handed out, arriving or arrived.
  std::size_t held() const {
    std::size_t octets = urgent ? urgent->body.capacity() : 0;
    for (const std::unique_ptr<Request>& request : queue) octets += request->body.capacity();
    return octets;
  }

  // The earliest answer and a fetch() always proceed, so that nothing waits for itself.
  bool exempt(const Request& request) const {
    return request.urgent || (!queue.empty() && queue.front().get() == &request);
  }

  bool roomFor(const Request& request, std::size_t more) const override {
    return exempt(request) || held() + more <= settings.heldBudget;
  }

  // An easy handle with the options every request shares, or nullptr.
  Transfer* idleTransfer() {
    for (const std::unique_ptr<Transfer>& transfer : transfers) {
      if (transfer->request == nullptr) return transfer.get();
    }
    CURL* easy = curl_easy_init();
    if (easy == nullptr) return nullptr;
    auto transfer = std::make_unique<Transfer>();
    transfer->easy = easy;
    transfer->owner = this;
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
#endif
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMostRedirects);
    // gzip and deflate are offered and undone here, not by libcurl, which takes a compressed
    // stream cut short for a whole one.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kHttpUserAgent);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::chrono::milliseconds(settings.connectTimeout).count()));
    // Less than one octet a second for stallTimeout seconds: no octet came. A paused transfer
    // is not judged so.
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
      request.answer = Failure(request.shown + ": could not connect: no libcurl handle");
      return;
    }
    transfer->error[0] = '\0';
    curl_easy_setopt(transfer->easy, CURLOPT_URL, request.url.c_str());
    const CURLMcode added = curl_multi_add_handle(multi, transfer->easy);
    if (added != CURLM_OK) {
      request.answer =
          Failure(request.shown + ": could not connect: " + curl_multi_strerror(added));
      return;
    }
    transfer->request = &request;
    request.fetching = true;
    request.paused = false;
    request.tooLarge = false;
    request.coding = ContentCoding::kIdentity;
    request.codingText.clear();
    release(request.body);
    if (request.attempt == 0) request.firstStart = Clock::now();
    ++request.attempt;
  }

  // The requests that may be fetched: the first inFlight not handed out.
  std::size_t window() const {
    return std::min(queue.size(), settings.inFlight);
  }

  // Whether request waits for its next attempt.
  static bool waiting(const Request& request) {
    return !request.answer.has_value() && !request.fetching && !request.arrived;
  }

  // Starts the attempts that are due by now: a fetch()'s, and those in the window while the
  // budget has room.
  void startDue(Clock::time_point now) {
    if (urgent && waiting(*urgent) && urgent->notBefore <= now) start(*urgent);
    for (std::size_t index = 0; index < window(); ++index) {
      Request& request = *queue[index];
      if (waiting(request) && request.notBefore <= now &&
          (exempt(request) || held() < settings.heldBudget)) {
        start(request);
      }
    }
  }

  // Lets paused transfers go on where the budget now has room for them, or they come first.
  void resumePaused() {
    for (const std::unique_ptr<Transfer>& transfer : transfers) {
      Request* request = transfer->request;
      if (request == nullptr || !request->paused) continue;
      if (!exempt(*request) && held() + request->body.capacity() > settings.heldBudget) continue;
      request->paused = false;
      // May call receive() at once with the octets held back, which may pause it again.
      curl_easy_pause(transfer->easy, CURLPAUSE_CONT);
    }
  }

  // How long until the next attempt is due, or nullopt when none waits.
  std::optional<std::chrono::milliseconds> untilNextStart(Clock::time_point now) const {
    std::optional<std::chrono::milliseconds> soonest;
    const auto consider = [&](const Request& request) {
      if (!waiting(request)) return;
      const auto wait =
          std::max(std::chrono::ceil<std::chrono::milliseconds>(request.notBefore - now),
                   std::chrono::milliseconds(0));
      if (!soonest.has_value() || wait < *soonest) soonest = wait;
    };
    if (urgent) consider(*urgent);
    for (std::size_t index = 0; index < window(); ++index) consider(*queue[index]);
    return soonest;
  }

  // What the attempt that ended with code came to.
  static HttpAttempt attemptOf(const Transfer& transfer, CURLcode code) {
    HttpAttempt outcome;
    const Request& request = *transfer.request;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (code == CURLE_OK) {
      if (!request.coding.has_value()) {
        outcome.end = HttpAttempt::End::kCutOff;
        outcome.reason = "content coding " + request.codingText + " is not supported";
        outcome.lasting = true;
        return outcome;
      }
      outcome.status = status;
      curl_off_t retryAfter = 0;
      if (curl_easy_getinfo(transfer.easy, CURLINFO_RETRY_AFTER, &retryAfter) == CURLE_OK &&
          retryAfter > 0) {
        outcome.retryAfter = std::chrono::seconds(retryAfter);
      }
      return outcome;
    }
    if (code == CURLE_WRITE_ERROR && request.tooLarge) {
      outcome.end = HttpAttempt::End::kTooLarge;
      return outcome;
    }
    outcome.end = status == 0 ? HttpAttempt::End::kNoResponse : HttpAttempt::End::kCutOff;
    outcome.reason = transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(code);
    outcome.lasting = !passing(code);
    return outcome;
  }

  // Judges an attempt at request that ended as outcome: an answer arrived, a retry to come, or
  // a failure.
  void judge(Request& request, const HttpAttempt& outcome) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - request.firstStart);
    HttpVerdict verdict = judgeAttempt(settings, request.shown, request.attempt, elapsed, outcome);
    switch (verdict.next) {
      case HttpVerdict::Next::kAnswer:
        request.arrived = true;
        request.status = outcome.status;
        return;
      case HttpVerdict::Next::kRetry:
        if (settings.report) settings.report(verdict.text);
        request.notBefore = Clock::now() + verdict.wait;
        break;
      case HttpVerdict::Next::kFail: {
        Failure failure(std::move(verdict.text));
        failure.unreachable = verdict.unreachable;
        request.answer = std::move(failure);
        break;
      }
    }
    release(request.body);
  }

  // Takes the ended attempts from libcurl: answers arrived, failures, or retries to come.
  void collectEnded() {
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      const HttpAttempt outcome = attemptOf(*transfer, message->data.result);
      Request& request = *transfer->request;
      const char* contentType = nullptr;
      curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_TYPE, &contentType);
      request.contentType = contentType != nullptr ? contentType : "";
      curl_multi_remove_handle(multi, transfer->easy);
      transfer->request = nullptr;
      request.fetching = false;
      request.paused = false;
      judge(request, outcome);
    }
  }

  // Undoes the content coding of an arrived answer about to be handed out: the answer, or a
  // transfer failure (a compressed stream cut short or corrupt) to try again.
  void settle(Request& request) {
    request.arrived = false;
    const DecodedBody decoded = decodeBody(*request.coding, request.body, settings.maxBodySize);
    if (decoded.end == DecodedBody::End::kDecoded) {
      request.answer =
          HttpResponse{request.status, std::move(request.body), std::move(request.contentType)};
      return;
    }
    HttpAttempt outcome;
    outcome.end = decoded.end == DecodedBody::End::kTooLarge ? HttpAttempt::End::kTooLarge
                                                             : HttpAttempt::End::kCutOff;
    outcome.reason = decoded.reason;
    judge(request, outcome);
  }

  // Runs every transfer until target has its answer.
  void runUntilAnswered(Request& target) {
    while (!target.answer.has_value()) {
      if (target.arrived) {
        settle(target);
        continue;
      }
      startDue(Clock::now());
      if (target.answer.has_value()) break;
      int running = 0;
      CURLMcode code = curl_multi_perform(multi, &running);
      if (code == CURLM_OK) {
        collectEnded();
        resumePaused();
        if (target.answer.has_value() || target.arrived) continue;
        const std::optional<std::chrono::milliseconds> wait = untilNextStart(Clock::now());
        if (wait.has_value() && wait->count() == 0) continue;
        // Waits for the sockets, libcurl's own timers, or the next attempt's start.
        const std::chrono::milliseconds poll = std::min(wait.value_or(kLongestPoll), kLongestPoll);
        code = curl_multi_poll(multi, nullptr, 0, static_cast<int>(poll.count()), nullptr);
      }
      if (code != CURLM_OK) {
        target.answer = Failure(target.shown + ": transfer failed: " + curl_multi_strerror(code));
      }
    }
  }

  // A request for url, answered at once when it cannot be fetched.
  std::unique_ptr<Request> made(std::string url) const {
    auto request = std::make_unique<Request>();
    request->url = std::move(url);
    request->shown = printableUrl(request->url);
    if (Check usable = checkHttpUrl(request->url); !usable.ok()) {
      request->answer = std::move(usable.failure());
    } else if (multi == nullptr) {
      request->answer = Failure(request->shown + kNoLibrary);
    }
    return request;
  }

  // One turn of every transfer, waiting for nothing: requests queued since the last wait are
  // started and octets that arrived are taken in. A failure here comes back from the next wait.
  void turn() {
    if (multi == nullptr) return;
    startDue(Clock::now());
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) return;
    collectEnded();
    resumePaused();
  }

  // The answer of request, taken out of it. The other transfers get a turn even when it had
  // arrived already: a caller that takes answers as fast as they come, queueing a request after
  // each, keeps as many in flight as it asked for instead of one wave at a time.
  Result<HttpResponse> handOut(Request& request) {
    runUntilAnswered(request);
    turn();
    Result<HttpResponse> answer = std::move(*request.answer);
    return answer;
  }

  HttpSettings settings;
  CURLM* multi = nullptr;
  std::optional<std::string> bundle;
  std::vector<std::unique_ptr<Transfer>> transfers;
  std::deque<std::unique_ptr<Request>> queue;
  std::unique_ptr<Request> urgent;  // a fetch() under way
};

HttpClient::HttpClient(HttpSettings settings)
    : transfers_(std::make_unique<Transfers>(std::move(settings))) {}

HttpClient::~HttpClient() = default;

void HttpClient::request(std::string url) {
  transfers_->queue.push_back(transfers_->made(std::move(url)));
  // Started now when fewer than inFlight are under way: the server works on it while the caller
  // works on the answers it has.
  transfers_->turn();
}

bool HttpClient::pending() const {
  return !transfers_->queue.empty();
}

Result<HttpResponse> HttpClient::fetch(std::string url) {
  transfers_->urgent = transfers_->made(std::move(url));
  transfers_->urgent->urgent = true;
  Result<HttpResponse> answer = transfers_->handOut(*transfers_->urgent);
  transfers_->urgent.reset();
  return answer;
}

Result<HttpResponse> HttpClient::next() {
  if (transfers_->queue.empty()) return Failure(kNothingPending);
  Result<HttpResponse> answer = transfers_->handOut(*transfers_->queue.front());
  transfers_->queue.pop_front();
  return answer;
}

}  // namespace certlist
