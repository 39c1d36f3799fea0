#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/http_test_server.h"

namespace certlist::testing {
namespace {

// The server's behaviours, chosen by path; the served files are written by the suite.
const std::vector<std::string> kServerOptions = {
    "--gzip-under",  "/gzip/",           "--fail-once",    "/once/in-order", "--fail-once",
    "/once/retried", "--fail-once",      "/once/given-up", "--redirect",     "/hop",
    "/plain",        "--redirect",       "/loop",          "/loop",          "--cut-short-under",
    "/cut/",         "--gzip-cut-under", "/gzip-cut/",     "--html-under",   "/html/",
    "--basic-auth",  "/private/",        "user:secret",
};

constexpr std::size_t kCap = 1000;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t count = 0; count < times; ++count) text += piece;
  return text;
}

// Settings for tests: retries without a noticeable wait for patience, a small cap.
HttpSettings testSettings(std::chrono::milliseconds patience) {
  HttpSettings settings;
  settings.patience = patience;
  settings.firstBackoff = std::chrono::milliseconds(1);
  settings.maxBodySize = kCap;
  return settings;
}

// Long enough for any retry a test expects to be made; no test waits it out.
constexpr std::chrono::minutes kAmplePatience(5);
// Short enough to wait out in a test.
constexpr std::chrono::milliseconds kShortPatience(300);

// expected with its leading "URL" standing for url and "*" for a text of the system's (a curl
// or WinHTTP message), which may be anything but empty.
void expectText(const std::string& text, const std::string& expected, const std::string& url) {
  std::string pattern = expected;
  if (pattern.starts_with("URL")) pattern.replace(0, 3, url);
  const std::size_t star = pattern.find('*');
  if (star == std::string::npos) {
    EXPECT_EQ(text, pattern);
    return;
  }
  const std::string begins = pattern.substr(0, star);
  const std::string ends = pattern.substr(star + 1);
  EXPECT_TRUE(text.size() > begins.size() + ends.size() && text.starts_with(begins) &&
              text.ends_with(ends))
      << text << "\ndoes not match\n"
      << pattern;
}

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = std::make_unique<TestHttpServer>(kServerOptions);
    if (server_->unavailable().has_value()) return;
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plain", "a plain body\n"},
        {"empty", ""},
        {"gzip/text", repeated("gzip undone\n", 50)},
        {"gzip/at-cap", std::string(kCap, 'z')},
        {"gzip/over-cap", std::string(kCap + 1, 'z')},
        {"sized/at-cap", std::string(kCap, 'c')},
        {"sized/over-cap", std::string(kCap + 1, 'c')},
        {"once/in-order", "answered after a 503\n"},
        {"once/retried", "answered after a retry\n"},
        {"once/given-up", "never sent\n"},
        {"cut/tile", repeated("cut short\n", 100)},
        {"gzip-cut/tile", repeated("gzip cut short\n", 100)},
        {"private/plain", "for user only\n"},
    };
    for (const auto& [name, content] : files) {
      const std::filesystem::path file = server_->root() / name;
      std::filesystem::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << content;
    }
  }
  static void TearDownTestSuite() { server_.reset(); }

  void SetUp() override {
    ASSERT_NE(server_, nullptr);
    if (server_->unavailable().has_value()) GTEST_SKIP() << *server_->unavailable();
  }

  static std::unique_ptr<TestHttpServer> server_;
};

std::unique_ptr<TestHttpServer> HttpClientTest::server_;

struct AnswerCase {
  std::string path;
  long status;
  std::string body;
};

// Answers come in the order asked, whatever order their transfers end in (the first needs a
// second attempt), with every number of requests in flight; request() may go on while answers
// are taken.
TEST_F(HttpClientTest, AnswersInTheOrderAsked) {
  const std::vector<AnswerCase> cases = {
      // The first attempt is refused with 503 (on the first pass only).
      {"/once/in-order", 200, "answered after a 503\n"},
      {"/plain", 200, "a plain body\n"},
      {"/empty", 200, ""},
      // Content-Encoding: gzip, undone.
      {"/gzip/text", 200, repeated("gzip undone\n", 50)},
      // 404 is an answer, body and all.
      {"/missing", 404, "not found\n"},
      // A redirect, followed: its own body is not part of the answer.
      {"/hop", 200, "a plain body\n"},
      // The cap is on the decoded body: at the cap is within it.
      {"/sized/at-cap", 200, std::string(kCap, 'c')},
      {"/gzip/at-cap", 200, std::string(kCap, 'z')},
      {"/plain?again", 200, "a plain body\n"},
  };
  // In flight, and the octets held at once: a budget of one octet holds back all but the
  // earliest answer, which goes on.
  const std::vector<std::pair<std::size_t, std::size_t>> limits = {
      {3, 64 * 1024 * 1024}, {1, 64 * 1024 * 1024}, {16, 64 * 1024 * 1024}, {16, 1}, {3, 1500}};
  for (const auto& [inFlight, heldBudget] : limits) {
    SCOPED_TRACE("in flight: " + std::to_string(inFlight) +
                 ", held: " + std::to_string(heldBudget));
    HttpSettings settings = testSettings(kAmplePatience);
    settings.inFlight = inFlight;
    settings.heldBudget = heldBudget;
    HttpClient client(settings);
    EXPECT_FALSE(client.pending());
    for (const AnswerCase& row : cases) client.request(server_->url(row.path));
    for (const AnswerCase& row : cases) {
      SCOPED_TRACE(row.path);
      ASSERT_TRUE(client.pending());
      Result<HttpResponse> answer = client.next();
      ASSERT_TRUE(answer.ok()) << answer.failure().text;
      EXPECT_EQ(answer.value().status, row.status);
      EXPECT_EQ(std::string(answer.value().body.begin(), answer.value().body.end()), row.body);
      // One more behind the rest, asked while the others are under way.
      if (&row == &cases.front()) client.request(server_->url("/plain?last"));
    }
    Result<HttpResponse> last = client.next();
    ASSERT_TRUE(last.ok()) << last.failure().text;
    EXPECT_EQ(std::string(last.value().body.begin(), last.value().body.end()), "a plain body\n");
    EXPECT_FALSE(client.pending());
  }
}

struct FailureCase {
  std::string label;
  std::string url;  // "PORT" stands for the server's port, "CLOSED" for a refusing port
  std::chrono::milliseconds patience;
  std::string failure;  // a leading "URL" stands for the url, "*" for the system's text
  bool unreachable;     // the patience ran out
};

TEST_F(HttpClientTest, FailuresNameTheUrlAndWhatWentWrong) {
  const std::chrono::milliseconds none(0);
  const std::vector<FailureCase> cases = {
      // One octet past the cap, as sent and once gzip is undone.
      {"over the cap", "PORT/sized/over-cap", kAmplePatience,
       "URL: response larger than 1000 octets", false},
      {"over the cap, decoded", "PORT/gzip/over-cap", kAmplePatience,
       "URL: response larger than 1000 octets", false},
      // 503 and no patience.
      {"503", "PORT/once/given-up", none, "URL: HTTP 503 after 1 attempt over the patience of 0s",
       true},
      // A redirect to itself, followed until the bound.
      {"redirect loop", "PORT/loop", kAmplePatience, "URL: transfer failed: *", false},
      // Nothing listens there: tried until the patience runs out.
      {"refused", "CLOSED/plain", kShortPatience,
       "URL: could not connect: * over the patience of 300 ms)", true},
      // A body cut short of its Content-Length, and a gzip stream cut short with a
      // Content-Length that says it is whole: transfer failures, tried again.
      {"body cut short", "PORT/cut/tile", kShortPatience,
       "URL: transfer failed: * over the patience of 300 ms)", true},
      {"gzip cut short", "PORT/gzip-cut/tile", kShortPatience,
       "URL: transfer failed: compressed content cut short (after * over the patience of 300 ms)",
       true},
      {"not http", "ftp://127.0.0.1/plain", kAmplePatience, "URL: not an http:// or https:// URL",
       false},
  };
  for (const FailureCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::string url = row.url;
    if (url.starts_with("PORT")) url = server_->url(url.substr(4));
    if (url.starts_with("CLOSED")) url = server_->closedUrl(url.substr(6));
    HttpClient client(testSettings(row.patience));
    client.request(url);
    Result<HttpResponse> answer = client.next();
    ASSERT_FALSE(answer.ok()) << "status " << answer.value().status;
    expectText(answer.failure().text, row.failure, url);
    EXPECT_EQ(answer.failure().unreachable, row.unreachable);
    EXPECT_FALSE(client.pending());
  }
}

// A user name and password in the URL are sent, and no message or report shows them.
TEST_F(HttpClientTest, UsesAPasswordAndNeverShowsIt) {
  const auto withUser = [](std::string url, std::string_view user) {
    return url.insert(url.find("://") + 3, std::string(user) + "@");
  };
  struct PasswordCase {
    std::string label;
    std::string url;
    long status;        // 0: a failure
    std::string shown;  // the failure's text; "URL" stands for the URL without its password
  };
  const std::vector<PasswordCase> cases = {
      {"the right password", withUser(server_->url("/private/plain"), "user:secret"), 200, ""},
      {"a wrong password", withUser(server_->url("/private/plain"), "user:secrex"), 401, ""},
      {"no password", server_->url("/private/plain"), 401, ""},
      {"refused", withUser(server_->closedUrl("/plain"), "user:secret"), 0,
       "URL: could not connect: * over the patience of 300 ms)"},
      {"cut short", withUser(server_->url("/cut/tile"), "user:secret"), 0,
       "URL: transfer failed: * over the patience of 300 ms)"},
      {"scheme", withUser("ftp://127.0.0.1/plain", "user:secret"), 0,
       "URL: not an http:// or https:// URL"},
  };
  for (const PasswordCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> reports;
    HttpSettings settings = testSettings(kShortPatience);
    settings.report = [&reports](const std::string& line) { reports.push_back(line); };
    HttpClient client(settings);
    client.request(row.url);
    Result<HttpResponse> answer = client.next();
    ASSERT_EQ(answer.ok(), row.status != 0);
    if (answer.ok()) {
      EXPECT_EQ(answer.value().status, row.status);
      if (row.status == 200) {
        EXPECT_EQ(std::string(answer.value().body.begin(), answer.value().body.end()),
                  "for user only\n");
      }
    } else {
      std::string shown = row.url;
      shown.erase(shown.find("://") + 3, shown.find('@') - shown.find("://") - 2);
      expectText(answer.failure().text, row.shown, shown);
      EXPECT_EQ(answer.failure().text.find("secret"), std::string::npos);
    }
    for (const std::string& line : reports) {
      EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    }
  }
}

// What a server says of its answer's type comes with it; the scheme is read in any case.
TEST_F(HttpClientTest, GivesTheContentType) {
  HttpClient client(testSettings(kAmplePatience));
  std::string upper = server_->url("/html/page");
  upper.replace(0, 4, "HTTP");
  client.request(upper);
  client.request(server_->url("/plain"));
  Result<HttpResponse> html = client.next();
  ASSERT_TRUE(html.ok()) << html.failure().text;
  EXPECT_EQ(html.value().status, 200);
  EXPECT_EQ(html.value().contentType, "text/html; charset=utf-8");
  Result<HttpResponse> plain = client.next();
  ASSERT_TRUE(plain.ok()) << plain.failure().text;
  EXPECT_EQ(plain.value().contentType, "application/octet-stream");
}

// A fetch() is answered ahead of the queue, and the queue's answers still come in order.
TEST_F(HttpClientTest, FetchesAheadOfTheQueue) {
  for (const std::size_t heldBudget : {std::size_t{64} * 1024 * 1024, std::size_t{1}}) {
    SCOPED_TRACE("held: " + std::to_string(heldBudget));
    HttpSettings settings = testSettings(kAmplePatience);
    settings.inFlight = 4;
    settings.heldBudget = heldBudget;
    HttpClient client(settings);
    const std::vector<std::string> queued = {"/sized/at-cap", "/gzip/text", "/plain", "/empty",
                                             "/gzip/at-cap"};
    for (const std::string& path : queued) client.request(server_->url(path));
    Result<HttpResponse> first = client.next();
    ASSERT_TRUE(first.ok()) << first.failure().text;
    EXPECT_EQ(first.value().body.size(), kCap);
    Result<HttpResponse> ahead = client.fetch(server_->url("/plain?ahead"));
    ASSERT_TRUE(ahead.ok()) << ahead.failure().text;
    EXPECT_EQ(std::string(ahead.value().body.begin(), ahead.value().body.end()), "a plain body\n");
    Result<HttpResponse> missing = client.fetch(server_->url("/missing"));
    ASSERT_TRUE(missing.ok()) << missing.failure().text;
    EXPECT_EQ(missing.value().status, 404);
    const std::vector<std::size_t> sizes = {600, 13, 0, kCap};
    for (const std::size_t size : sizes) {
      Result<HttpResponse> answer = client.next();
      ASSERT_TRUE(answer.ok()) << answer.failure().text;
      EXPECT_EQ(answer.value().body.size(), size);
    }
    EXPECT_FALSE(client.pending());
  }
}

// Each retry is reported, with its wait: Retry-After: 0 leaves the backoff, which doubles.
TEST_F(HttpClientTest, RetriesAreReported) {
  struct RetryCase {
    std::string label;
    std::string url;
    bool answered;
    std::vector<std::string>
        reports;  // a leading "URL" stands for the url, "*" for the system's text
  };
  // The reports begin so; the refused request goes on until its patience runs out.
  const std::vector<RetryCase> cases = {
      {"503 once", server_->url("/once/retried"), true, {"URL: HTTP 503; attempt 2 in 1 ms"}},
      {"refused",
       server_->closedUrl("/plain"),
       false,
       {"URL: could not connect: *; attempt 2 in 1 ms",
        "URL: could not connect: *; attempt 3 in 2 ms"}},
  };
  for (const RetryCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> reports;
    HttpSettings settings = testSettings(std::chrono::seconds(2));
    settings.report = [&reports](const std::string& line) { reports.push_back(line); };
    HttpClient client(settings);
    client.request(row.url);
    Result<HttpResponse> answer = client.next();
    EXPECT_EQ(answer.ok(), row.answered);
    if (answer.ok()) {
      EXPECT_EQ(std::string(answer.value().body.begin(), answer.value().body.end()),
                "answered after a retry\n");
    }
    ASSERT_GE(reports.size(), row.reports.size());
    if (row.answered) {
      EXPECT_EQ(reports.size(), row.reports.size());
    }
    for (std::size_t index = 0; index < row.reports.size(); ++index) {
      expectText(reports[index], row.reports[index], row.url);
    }
  }
}

// No server needed: what never reaches the network.
TEST(HttpClient, AnswersWithoutTheNetwork) {
  HttpClient client(HttpSettings{});
  Result<HttpResponse> none = client.next();
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.failure().text, "no request is pending");
  client.request("file:///etc/passwd");
  EXPECT_TRUE(client.pending());
  Result<HttpResponse> refused = client.next();
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.failure().text, "file:///etc/passwd: not an http:// or https:// URL");
  EXPECT_FALSE(client.pending());
}

}  // namespace
}  // namespace certlist::testing
