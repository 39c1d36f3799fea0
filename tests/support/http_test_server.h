#pragma once

// The tests' HTTP server, tests/support/http_test_server.py, serving the files of a folder on
// 127.0.0.1 while this object lives.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_directory.h"

namespace certlist::testing {

class TestHttpServer {
 public:
  // Starts the server over a fresh folder, root(), with the script's options (--root, --port-file
  // and --closed-port-file are added here), and waits until it serves. Throws std::runtime_error
  // when it should start and does not. On POSIX systems it runs python3 from PATH. Windows
  // programs cannot start it: there it is the one that the environment variable
  // CERTLIST_TEST_HTTP_FOLDER names, if set, a folder holding the server's "root" folder, its
  // "port" and "closed-port" files and an "options" file, one option per line, that must equal
  // options; if unset, the server is unavailable (see unavailable()).
  explicit TestHttpServer(const std::vector<std::string>& options);
  // Closes the server's standard input, which ends it, and waits for its end.
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  // Why the server cannot run here (python3 is missing, say), for GTEST_SKIP; nullopt when it
  // runs.
  const std::optional<std::string>& unavailable() const { return unavailable_; }
  // The folder served; files written there are served at once.
  const std::filesystem::path& root() const { return root_; }
  // "http://127.0.0.1:PORT" followed by path, which begins with "/".
  std::string url(std::string_view path) const;
  // The same on a port of 127.0.0.1 that is held and refuses every connection.
  std::string closedUrl(std::string_view path) const;

 private:
  std::optional<std::string> unavailable_;
  std::optional<ScratchDirectory> scratch_;  // the started server's folder
  std::filesystem::path root_;
  std::string port_;
  std::string closedPort_;
  int input_ = -1;     // POSIX: the write end of the server's standard input
  long process_ = -1;  // POSIX: the server's process id
};

}  // namespace certlist::testing
