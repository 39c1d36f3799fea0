#include "support/fifo_feeder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

namespace certlist::testing {

namespace {

// Not a divisor of any pipe size, so reads and writes keep falling out of step.
constexpr std::size_t kPiece = 1000;

[[noreturn]] void feed(const char* path, const Octets& content) {
  std::signal(SIGPIPE, SIG_DFL);
  const int descriptor = ::open(path, O_WRONLY);
  if (descriptor < 0) ::_exit(1);
  for (std::size_t done = 0; done < content.size();) {
    const std::size_t piece = std::min(kPiece, content.size() - done);
    const ssize_t written = ::write(descriptor, content.data() + done, piece);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) ::_exit(1);
    done += static_cast<std::size_t>(written);
  }
  ::_exit(::close(descriptor) == 0 ? 0 : 1);
}

}  // namespace

FifoFeeder::FifoFeeder(std::filesystem::path path, const Octets& content) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkfifo");
  }
  writer_ = ::fork();
  if (writer_ < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (writer_ == 0) feed(path_.c_str(), content);
}

FifoFeeder::~FifoFeeder() {
  if (writer_ > 0) static_cast<void>(wroteEverything());
}

bool FifoFeeder::wroteEverything() {
  if (writer_ <= 0) return false;
  // A reader that opens and leaves at once releases a writer waiting in open, and one blocked
  // in write gets EPIPE; a writer that has finished is not affected.
  const int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  if (reader >= 0) ::close(reader);
  int status = 0;
  while (::waitpid(writer_, &status, 0) < 0 && errno == EINTR) {
  }
  writer_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace certlist::testing
