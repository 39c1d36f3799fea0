/*
 * Runs the Python test server as a child process tied to this object by two pipes. The constructor
 * spawns it, blocks until it prints a line, then reads the two port files and checks the line
 * against them. The destructor closes the write end of the child's standard input and waits for
 * the child. The descriptor and process id use -1 for nothing held, so cleanup also works on a
 * server that never started.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "support/http_test_server.h"

extern char** environ;

namespace certlist::testing {

namespace {

constexpr const char* kScript = CERTLIST_SOURCE_DIR "/tests/support/http_test_server.py";
// Long enough for any run of the tests; a server left behind by a test that crashed ends then.
constexpr const char* kMostSeconds = "120";

// Without a line end, find gives npos and the whole text is returned; "8080\n" gives "8080".
std::string firstLine(const std::filesystem::path& file) {
  const std::string text = fileText(file);
  return text.substr(0, text.find('\n'));
}

// The line the server writes once it serves, or what came before the end of its output.
std::string readLine(int descriptor) {
  std::string line;
  char octet = 0;
  for (;;) {
    const ssize_t count = ::read(descriptor, &octet, 1);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || octet == '\n') return line;
    line += octet;
  }
}

// Closing the input comes first: the server ends when its standard input does, so waiting before
// that would block. Both values are reset to -1, so a second call does nothing.
void endProcess(int& input, long& process) {
  if (input >= 0) ::close(input);
  input = -1;
  if (process <= 0) return;
  int status = 0;
  while (::waitpid(static_cast<pid_t>(process), &status, 0) < 0 && errno == EINTR) {
  }
  process = -1;
}

}  // namespace

TestHttpServer::TestHttpServer(const std::vector<std::string>& options) {
  scratch_.emplace();
  root_ = scratch_->path() / "root";
  std::filesystem::create_directory(root_);
  const std::filesystem::path portFile = scratch_->path() / "port";
  const std::filesystem::path closedPortFile = scratch_->path() / "closed-port";
  std::vector<std::string> words = {"python3",
                                    kScript,
                                    "--root",
                                    root_.string(),
                                    "--port-file",
                                    portFile.string(),
                                    "--max-seconds",
                                    kMostSeconds,
                                    "--closed-port-file",
                                    closedPortFile.string()};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers lead into words, which must not change from here until the spawn.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  // Its standard input stays open until the destructor closes it; its standard output gives
  // the line that says it serves.
  int input[2];
  int output[2];
  // Close-on-exec keeps input[1] out of the server, which would otherwise hold its own standard
  // input open. The dup2 copies made below do not carry the flag.
  if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "pipe2");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  pid_t child = -1;
  // The error number is returned, not left in errno.
  const int failed = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  input_ = input[1];
  if (failed != 0) {
    ::close(output[0]);
    // process_ is still -1 here, so this closes the input and waits for nothing.
    endProcess(input_, process_);
    if (failed == ENOENT) {
      unavailable_ = "python3 is not on PATH: the test HTTP server needs it";
      return;
    }
    throw std::system_error(failed, std::generic_category(), "start python3");
  }
  process_ = child;
  // If the server dies early this still returns, because this process has closed its copy of
  // output[1].
  const std::string line = readLine(output[0]);
  ::close(output[0]);
  port_ = firstLine(portFile);
  closedPort_ = firstLine(closedPortFile);
  if (line.empty() || line != port_ || closedPort_.empty()) {
    // A constructor that throws gets no destructor call, so the child is ended here.
    endProcess(input_, process_);
    throw std::runtime_error(std::string("the test HTTP server did not start: ") + kScript);
  }
}

TestHttpServer::~TestHttpServer() {
  endProcess(input_, process_);
}

}  // namespace certlist::testing
