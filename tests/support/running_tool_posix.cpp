/*
 * Starts a program with fork and exec and keeps its process id in child_ until the program has
 * been reaped. waitForEnd reaps it and sets child_ to -1, after which signal and the destructor do
 * nothing, so an id the system may have given to another process is not signalled. A chdir, open,
 * dup2 or exec that fails shows only as exit 126 or 127 from waitForEnd, not in the constructor.
 */
#include "support/running_tool_posix.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace certlist::testing {

namespace {

// Only async-signal-safe calls between fork and exec: the test process may have threads.
[[noreturn]] void becomeTool(const std::filesystem::path& directory, char* const* argv) {
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  const int nothing = ::open("/dev/null", O_RDWR);
  if (nothing < 0) ::_exit(126);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::dup2(nothing, stream) < 0) ::_exit(126);
  }
  // exec leaves ignored signals ignored and keeps the mask, so both are set here.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(number, &defaultAction, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(argv[0], argv);
  ::_exit(127);
}

}  // namespace

RunningTool::RunningTool(const std::filesystem::path& directory, const std::string& program,
                         const std::vector<std::string>& arguments) {
  // Built before fork, as allocating is not async-signal-safe. The pointers go into words, which
  // must not grow once they are taken.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  child_ = ::fork();
  if (child_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (child_ == 0) becomeTool(directory, argv.data());
}

RunningTool::~RunningTool() {
  if (child_ <= 0) return;
  ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
}

void RunningTool::signal(int number) const {
  if (child_ > 0) ::kill(child_, number);
}

std::string RunningTool::waitForEnd() {
  if (child_ <= 0) return "not running";
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
  }
  child_ = -1;
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  // Without WUNTRACED, waitpid reports only a child that has ended, so one that did not exit was
  // killed.
  return "killed by signal " + std::to_string(WTERMSIG(status));
}

}  // namespace certlist::testing
