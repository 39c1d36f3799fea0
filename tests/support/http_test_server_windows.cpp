/*
 * Attaches to a server that is already running, found through a folder named in the environment,
 * and takes its root and ports from there. Nothing is started, so the destructor has nothing to
 * end.
 */
#include <cstdlib>
#include <stdexcept>

#include "support/http_test_server.h"

namespace certlist::testing {

namespace {

constexpr const char* kFolderVariable = "CERTLIST_TEST_HTTP_FOLDER";

std::string firstLine(const std::filesystem::path& file) {
  const std::string text = fileText(file);
  return text.substr(0, text.find('\n'));
}

}  // namespace

TestHttpServer::TestHttpServer(const std::vector<std::string>& options) {
  const char* folder = std::getenv(kFolderVariable);
  if (folder == nullptr || *folder == '\0') {
    unavailable_ = std::string("a Windows program cannot start the test HTTP server (python3); ") +
                   kFolderVariable + " names none started for it";
    // root_ and both ports stay empty on this path.
    return;
  }
  const std::filesystem::path base(folder);
  root_ = base / "root";
  port_ = firstLine(base / "port");
  closedPort_ = firstLine(base / "closed-port");
  std::string wanted;
  for (const std::string& option : options) wanted += option + "\n";
  const std::string given = fileText(base / "options");
  // Order and the last line end count: options {"--a", "--b"} match only "--a\n--b\n". This keeps
  // a test from running against a server set up for another one.
  if (given != wanted) {
    throw std::runtime_error(std::string("the server in ") + kFolderVariable +
                             " runs with other options: given\n" + given + "wanted\n" + wanted);
  }
  if (port_.empty() || closedPort_.empty()) {
    throw std::runtime_error(std::string("no port files in ") + kFolderVariable);
  }
}

TestHttpServer::~TestHttpServer() = default;

}  // namespace certlist::testing
