/*
 * Runs a program as a child process by fork and exec, and turns its end into a ChildEnding. start
 * opens the child's three standard streams in the parent, so a file that cannot be created is
 * reported before any process exists; what fails in the child after the fork shows only in its
 * exit status. The process number then belongs to one ChildProcess, which wait or the destructor
 * uses to collect the child. Two helpers read the executable's own path and the host name from the
 * system.
 */
#include <fcntl.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/child_process.h"
#include "platform/file_failure.h"

namespace certlist {

namespace {

// What the child reports by its status when it cannot become the program (as shells do).
constexpr int kFolderNotEntered = 125;
// Also the status when a standard stream cannot be redirected, not just when exec fails for a
// reason other than ENOENT.
constexpr int kNotRunnable = 126;
constexpr int kNotFound = 127;

// O_EXCL makes an existing file a failure, so no earlier output is overwritten. O_CLOEXEC closes
// this descriptor at exec, while the copies dup2 makes on the standard streams stay open.
int createFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

}  // namespace

Result<ChildProcess> ChildProcess::start(const std::string& program, const std::string& folder,
                                         const std::string& outputFile,
                                         const std::string& errorFile,
                                         const std::vector<std::string>& arguments) {
  // Made before the fork: the child only reads it.
  std::vector<char*> argumentVector;
  // Room for the program's name, the arguments and the closing null: two arguments take four
  // places.
  argumentVector.reserve(arguments.size() + 2);
  argumentVector.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) {
    argumentVector.push_back(const_cast<char*>(argument.c_str()));
  }
  argumentVector.push_back(nullptr);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0) return fileFailure("run", program.c_str(), std::strerror(errno));
  const int output = createFile(outputFile);
  if (output < 0) {
    // Taken before close, which may overwrite errno.
    const std::string reason = std::strerror(errno);
    ::close(input);
    return fileFailure("create", outputFile.c_str(), reason);
  }
  const int error = createFile(errorFile);
  if (error < 0) {
    const std::string reason = std::strerror(errno);
    ::close(input);
    ::close(output);
    return fileFailure("create", errorFile.c_str(), reason);
  }
  const pid_t process = ::fork();
  if (process == 0) {
    // The child: only calls that are safe between fork and exec.
    if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
        ::dup2(error, STDERR_FILENO) < 0) {
      ::_exit(kNotRunnable);
    }
    // Comes after the output files are opened, so their relative paths count from the parent's
    // folder; a relative program path containing a slash counts from the new one.
    if (::chdir(folder.c_str()) != 0) ::_exit(kFolderNotEntered);
    ::execvp(program.c_str(), argumentVector.data());
    ::_exit(errno == ENOENT ? kNotFound : kNotRunnable);
  }
  // Only the parent gets here, as the child either becomes the program or exits.
  const std::string reason = process < 0 ? std::strerror(errno) : "";
  ::close(input);
  ::close(output);
  ::close(error);
  if (process < 0) return fileFailure("run", program.c_str(), reason);
  return ChildProcess(process, program);
}

// The source is left with -1, so its destructor does not wait for a child that now belongs to this
// object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : process_(std::exchange(other.process_, -1)), program_(std::move(other.program_)) {}

ChildProcess::~ChildProcess() {
  if (process_ >= 0) (void)wait();
}

Result<ChildEnding> ChildProcess::wait() {
  int status = 0;
  pid_t ended = -1;
  do {
    ended = ::waitpid(process_, &status, 0);
  } while (ended < 0 && errno == EINTR);
  // Cleared even when waitpid failed, so the destructor does not wait again on a number the system
  // may have reused.
  process_ = -1;
  if (ended < 0) return fileFailure("wait for", program_.c_str(), std::strerror(errno));
  // Without options waitpid reports only ended children, so one not signalled has exited. A child
  // killed by SIGKILL gives {true, 9}, one whose program was not found {false, 127}.
  if (WIFSIGNALED(status)) return ChildEnding{true, WTERMSIG(status)};
  return ChildEnding{false, WEXITSTATUS(status)};
}

std::string programBesideThisOne(const std::string& name) {
  char own[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", own, sizeof own - 1);
  if (length <= 0) return name;
  // readlink writes no terminating null, so the length bounds the text.
  std::string path(own, static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return name;
  // Keeps the slash: "/opt/bin/tool" is cut to its first 9 characters, "/opt/bin/", before name is
  // added.
  path.resize(slash + 1);
  path += name;
  return ::access(path.c_str(), X_OK) == 0 ? path : name;
}

std::string hostName() {
  // The last octet is withheld from gethostname and stays zero, so the name is always terminated.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "this machine";
  return name;
}

}  // namespace certlist
