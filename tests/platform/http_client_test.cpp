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
    "--gzip-under",  "/gzip/",      "--fail-once",    "/once/in-order", "--fail-once",
    "/once/retried", "--fail-once", "/once/given-up", "--redirect",     "/hop",
    "/plain",        "--redirect",  "/loop",          "/loop",
};

constexpr std::size_t kCap = 1000;

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t count = 0; count < times; ++count) text += piece;
  return text;
}

// Settings for tests: retries without a noticeable wait, a small cap.
HttpSettings testSettings(unsigned attempts) {
  HttpSettings settings;
  settings.attempts = attempts;
  settings.firstBackoff = std::chrono::milliseconds(1);
  settings.maxBodySize = kCap;
  return settings;
}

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
  for (const std::size_t inFlight : {3u, 1u, 16u}) {
    SCOPED_TRACE("in flight: " + std::to_string(inFlight));
    HttpSettings settings = testSettings(3);
    settings.inFlight = inFlight;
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
  unsigned attempts;
  std::string failure;  // a leading "URL" stands for the url, "*" for the system's text
};

TEST_F(HttpClientTest, FailuresNameTheUrlAndWhatWentWrong) {
  const std::vector<FailureCase> cases = {
      // One octet past the cap, as sent and once gzip is undone.
      {"over the cap", "PORT/sized/over-cap", 3, "URL: response larger than 1000 octets"},
      {"over the cap, decoded", "PORT/gzip/over-cap", 3, "URL: response larger than 1000 octets"},
      // 503 and no attempt left.
      {"503", "PORT/once/given-up", 1, "URL: HTTP 503 after 1 attempt"},
      // A redirect to itself, followed until the bound.
      {"redirect loop", "PORT/loop", 3, "URL: transfer failed: *"},
      // Nothing listens there: three attempts.
      {"refused", "CLOSED/plain", 3, "URL: could not connect: * (after 3 attempts)"},
      {"not http", "ftp://127.0.0.1/plain", 3, "URL: not an http:// or https:// URL"},
  };
  for (const FailureCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::string url = row.url;
    if (url.starts_with("PORT")) url = server_->url(url.substr(4));
    if (url.starts_with("CLOSED")) url = server_->closedUrl(url.substr(6));
    HttpClient client(testSettings(row.attempts));
    client.request(url);
    Result<HttpResponse> answer = client.next();
    ASSERT_FALSE(answer.ok()) << "status " << answer.value().status;
    expectText(answer.failure().text, row.failure, url);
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
  const std::vector<RetryCase> cases = {
      {"503 once", server_->url("/once/retried"), true, {"URL: HTTP 503; attempt 2 of 3 in 1 ms"}},
      {"refused",
       server_->closedUrl("/plain"),
       false,
       {"URL: could not connect: *; attempt 2 of 3 in 1 ms",
        "URL: could not connect: *; attempt 3 of 3 in 2 ms"}},
  };
  for (const RetryCase& row : cases) {
    SCOPED_TRACE(row.label);
    std::vector<std::string> reports;
    HttpSettings settings = testSettings(3);
    settings.report = [&reports](const std::string& line) { reports.push_back(line); };
    HttpClient client(settings);
    client.request(row.url);
    Result<HttpResponse> answer = client.next();
    EXPECT_EQ(answer.ok(), row.answered);
    if (answer.ok()) {
      EXPECT_EQ(std::string(answer.value().body.begin(), answer.value().body.end()),
                "answered after a retry\n");
    }
    ASSERT_EQ(reports.size(), row.reports.size());
    for (std::size_t index = 0; index < reports.size(); ++index) {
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
