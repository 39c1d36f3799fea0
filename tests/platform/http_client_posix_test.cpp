/*
 * Tests which server certificates the HTTP client accepts over TLS. The openssl command makes two
 * self-signed certificates, a local test server presents one of them, and SSL_CERT_FILE names each
 * in turn as the trusted bundle. With the server's own certificate the body must arrive; with the
 * other the request must fail without a retry. Where openssl or the TLS server can't be had, the
 * test is skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "support/http_test_server.h"
#include "support/run_tool.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

// The openssl command line on PATH, or nullopt.
std::optional<std::filesystem::path> opensslOnPath() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  // Walks the colon-separated entries and skips empty ones. For "/a::/b" the pieces are 0-2, 3-3
  // (empty) and 4-6; then start becomes 7, past the size of 6, and the loop ends. An unset or
  // empty PATH takes one pass and finds nothing.
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::filesystem::path candidate =
        std::filesystem::path(folders.substr(start, end - start)) / "openssl";
    if (end > start && std::filesystem::is_regular_file(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// A self-signed certificate for 127.0.0.1, NAME.pem, and its key, NAME.key, in folder.
std::string makeCertificate(const std::filesystem::path& openssl,
                            const std::filesystem::path& folder, const std::string& name) {
  ToolOptions options;
  options.program = openssl.string();
  // -nodes leaves the key without a passphrase, which nobody could type in a test. The
  // subjectAltName is needed because a client that connects to an IP address looks for that
  // address there.
  options.arguments = {"req",
                       "-x509",
                       "-newkey",
                       "ec",
                       "-pkeyopt",
                       "ec_paramgen_curve:P-256",
                       "-nodes",
                       "-days",
                       "2",
                       "-subj",
                       "/CN=127.0.0.1",
                       "-addext",
                       "subjectAltName=IP:127.0.0.1",
                       "-keyout",
                       name + ".key",
                       "-out",
                       name + ".pem"};
  // Runs in folder, so the relative output names land there. The result is empty on success and
  // otherwise describes the run, ready for the assertion's message.
  const ToolRun run = runTool(folder, options);
  return run.exited && run.exitStatus == 0 ? "" : run.described();
}

// The process's SSL_CERT_FILE for as long as it lives, restored after.
class CertFileVariable {
 public:
  explicit CertFileVariable(const std::filesystem::path& bundle) {
    // Copied before the variable is set, because setenv may invalidate the pointer getenv
    // returned.
    if (const char* before = std::getenv(kName)) before_ = before;
    ::setenv(kName, bundle.c_str(), 1);
  }
  ~CertFileVariable() {
    // A variable that was unset is removed again, not left set to an empty text.
    if (before_.has_value()) {
      ::setenv(kName, before_->c_str(), 1);
    } else {
      ::unsetenv(kName);
    }
  }
  // A copy would restore the variable a second time, and possibly too early.
  CertFileVariable(const CertFileVariable&) = delete;
  CertFileVariable& operator=(const CertFileVariable&) = delete;

 private:
  static constexpr const char* kName = "SSL_CERT_FILE";
  std::optional<std::string> before_;
};

// HTTPS trusts the bundle SSL_CERT_FILE names: the server's own certificate is taken, another
// is refused at once, with no second attempt.
TEST(HttpClientTls, TrustsTheBundleThatSslCertFileNames) {
  const std::optional<std::filesystem::path> openssl = opensslOnPath();
  if (!openssl.has_value()) GTEST_SKIP() << "no openssl on PATH to make a test certificate";
  ScratchDirectory keys;
  for (const std::string name : {"server", "stranger"}) {
    const std::string failure = makeCertificate(*openssl, keys.path(), name);
    ASSERT_EQ(failure, "") << name;
  }
  TestHttpServer server(
      {"--tls", (keys.path() / "server.pem").string(), (keys.path() / "server.key").string()});
  if (server.unavailable().has_value()) GTEST_SKIP() << *server.unavailable();
  // The temporary stream is closed at the end of this statement, so the file is complete before it
  // is requested.
  std::ofstream(server.root() / "plain", std::ios::binary) << "over TLS\n";
  // Drops the four letters of "http" and puts "https" in their place.
  const std::string url = "https" + server.url("/plain").substr(4);

  struct TrustCase {
    std::string bundle;
    std::string answer;  // the body, or the failure's text up to the library's reason
  };
  const std::vector<TrustCase> cases = {
      {"server.pem", "over TLS\n"},
      {"stranger.pem", url + ": could not connect: "},
  };
  for (const TrustCase& row : cases) {
    SCOPED_TRACE(row.bundle);
    // Set before the client is made and declared ahead of it, so the bundle stays in force until
    // the client is destroyed. It is restored at the end of each pass.
    const CertFileVariable trust(keys.path() / row.bundle);
    std::vector<std::string> reports;
    HttpSettings settings;
    // Should a retry happen by mistake, the test fails quickly instead of waiting out a long
    // pause.
    settings.firstBackoff = std::chrono::milliseconds(1);
    settings.report = [&reports](const std::string& line) { reports.push_back(line); };
    HttpClient client(settings);
    client.request(url);
    Result<HttpResponse> answer = client.next();
    // Either branch compares with the same expected text, so a wrong outcome fails as well: a body
    // accepted from the stranger's bundle isn't the failure text, and a refusal under the server's
    // bundle doesn't begin with the body.
    if (answer.ok()) {
      EXPECT_EQ(std::string(answer.value().body.begin(), answer.value().body.end()), row.answer);
    } else {
      const std::string& text = answer.failure().text;
      // No "(after" in the text and no reported lines below together show that the refusal came at
      // the first attempt.
      EXPECT_TRUE(text.starts_with(row.answer) && text.size() > row.answer.size() &&
                  text.find("(after") == std::string::npos)
          << text;
    }
    EXPECT_EQ(reports.size(), 0u);
  }
}

}  // namespace
}  // namespace certlist::testing
