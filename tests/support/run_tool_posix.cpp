/*
 * Runs a program with fork and exec and collects its two output streams and its ending. runTool
 * prepares arguments, pipes and any output file before the fork; the child then only sets limits,
 * descriptors and signals and execs. The parent closes its write ends, drains both pipes in one
 * poll loop, and only then waits for the child. Descriptors of -1 mean closed throughout, which
 * the loop relies on.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "support/run_tool.h"

namespace certlist::testing {

namespace {

[[noreturn]] void throwErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

constexpr const char* kOutputFile = "standard-output";

// Both ends close on exec, so no other child started meanwhile keeps a pipe open.
struct Pipe {
  // -1 marks a closed end, so closing twice is harmless and the destructor closes just what is
  // left.
  int read = -1;
  int write = -1;
  Pipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throwErrno("pipe2");
    read = ends[0];
    write = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (read >= 0) ::close(read);
    read = -1;
  }
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Only async-signal-safe calls between fork and exec: the test process may have threads.
[[noreturn]] void becomeTool(const std::filesystem::path& directory, char* const* argv,
                             const ToolOptions& options, int outputWrite, int errorWrite) {
  // Status 126 reports a failed setup step and 127 a failed exec. _exit skips the exit handlers
  // and stream buffers copied from the test process. After this chdir, a relative program path is
  // resolved against directory.
  if (::chdir(directory.c_str()) != 0) ::_exit(126);
  if (options.memoryLimit != 0) {
    const rlimit limit{options.memoryLimit, options.memoryLimit};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
  }
  if (options.fileSizeLimit != 0) {
    const rlimit limit{options.fileSizeLimit, options.fileSizeLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
  }
  const OutputEnd outputEnd = options.output;
  const int nothing = ::open("/dev/null", O_RDONLY);
  if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0) ::_exit(126);
  if (outputEnd == OutputEnd::kClosed) {
    ::close(STDOUT_FILENO);
  } else if (::dup2(outputWrite, STDOUT_FILENO) < 0) {
    ::_exit(126);
  }
  // dup2 copies lack the close-on-exec flag, so the standard descriptors survive the exec while
  // the original pipe ends close.
  if (::dup2(errorWrite, STDERR_FILENO) < 0) ::_exit(126);
  // An ignored or blocked signal stays so across exec; the tool must not inherit that.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaultAction, nullptr);
  ::sigaction(SIGXFSZ, &defaultAction, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(argv[0], argv);
  ::_exit(127);
}

// Where the tool's standard output goes when it is not a pipe: a descriptor that closes on
// exec, or -1.
int outputDescriptor(const std::filesystem::path& directory, OutputEnd end) {
  int descriptor = -1;
  if (end == OutputEnd::kFullDevice) {
    descriptor = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) throwErrno("open /dev/full");
  } else if (end == OutputEnd::kFile) {
    const std::filesystem::path file = directory / kOutputFile;
    // O_TRUNC drops what an earlier run in the same directory left, so the file read back holds
    // this run's output.
    descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) throwErrno("open standard-output");
  }
  return descriptor;
}

// Reads one chunk into text; false at end of stream.
bool readChunk(int descriptor, std::string& text) {
  char chunk[16 * 1024];
  for (;;) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throwErrno("read");
    // At end of stream got is 0, so nothing is appended and the result is false.
    text.append(chunk, static_cast<std::size_t>(got));
    return got > 0;
  }
}

}  // namespace

std::string ToolRun::ending() const {
  return exited ? "exit " + std::to_string(exitStatus)
                : "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

bool memoryLimitIsEnforced() {
  return true;
}

ToolRun runTool(const std::filesystem::path& directory, const ToolOptions& options) {
  std::vector<std::string> words{options.program.empty() ? CERTLIST_BINARY : options.program};
  words.insert(words.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  // argv points into words, so words must stay unchanged until the exec. Both are built before the
  // fork because allocating memory is not async-signal-safe.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Pipe output;
  Pipe error;
  if (options.output == OutputEnd::kPipeWithoutReader) output.closeRead();
  if (options.output == OutputEnd::kNonBlockingPipe) {
    // The tool shares the open pipe, and with it the flag; the pipe fills after a few lines.
    (void)::fcntl(output.write, F_SETPIPE_SZ, 4096);
    if (::fcntl(output.write, F_SETFL, O_NONBLOCK) != 0) throwErrno("fcntl O_NONBLOCK");
  }
  const int outputFile = outputDescriptor(directory, options.output);
  // The tool gets the file instead of the pipe, so the loop below has just standard error to
  // watch.
  if (outputFile >= 0) output.closeRead();

  const pid_t child = ::fork();
  if (child < 0) {
    if (outputFile >= 0) ::close(outputFile);
    throwErrno("fork");
  }
  if (child == 0) {
    becomeTool(directory, argv.data(), options, outputFile >= 0 ? outputFile : output.write,
               error.write);
  }
  if (outputFile >= 0) ::close(outputFile);
  // While this process held a write end, the matching read would never reach end of stream and the
  // loop would not finish.
  output.closeWrite();
  error.closeWrite();

  ToolRun run;
  while (output.read >= 0 || error.read >= 0) {
    // poll skips negative descriptors and sets their revents to 0, so a closed stream can keep its
    // slot. Watching both streams together avoids a deadlock in which the tool blocks on one full
    // pipe while the other is being read.
    pollfd watched[2] = {{output.read, POLLIN, 0}, {error.read, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throwErrno("poll");
    }
    // Any event counts, since a hangup can arrive as POLLHUP without POLLIN; the read then returns
    // 0 and the end is closed.
    if (watched[0].revents != 0) {
      const bool more = readChunk(output.read, run.output);
      // The whole chunk is kept, so output may go past the first line: "a\nb\n" read at once stays
      // as it is.
      const bool leave = options.output == OutputEnd::kReaderLeavesAfterFirstLine &&
                         run.output.find('\n') != std::string::npos;
      if (!more || leave) output.closeRead();
    }
    if (watched[1].revents != 0 && !readChunk(error.read, run.error)) error.closeRead();
  }

  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throwErrno("waitpid");
  }
  // For a tool killed by a signal, exitStatus keeps its -1 and signal is set instead.
  run.exited = WIFEXITED(status);
  if (run.exited) run.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // Read only after the wait, when the tool can no longer add to the file.
  if (options.output == OutputEnd::kFile) {
    std::ifstream written(directory / kOutputFile, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(written), {});
  }
  return run;
}

}  // namespace certlist::testing
