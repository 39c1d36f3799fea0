// The interrupt watch in a child process of its own: a signal removes the entries registered
// then, and the child dies of that signal.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/interrupt_cleanup.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDirectory;

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    if (::pipe(ends) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    for (const int end : ends) {
      if (end >= 0) ::close(end);
    }
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

void writeFile(const fs::path& path) {
  std::ofstream(path) << "partial";
}

// The child: watches, registers a file and a folder with a file in it, registers and forgets a
// third, says it is ready and waits at the gate, which never opens.
[[noreturn]] void beChild(const fs::path& folder, const std::vector<int>& ignoredSignals, int ready,
                          int gate) {
  // As a shell starts a program in the foreground, whatever this process was started with.
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) std::signal(number, SIG_DFL);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const int number : ignoredSignals) std::signal(number, SIG_IGN);
  watchInterrupts();
  {
    const InterruptLock lock;
    writeFile(folder / "FILE.0badcafe.partial");
    lock.add((folder / "FILE.0badcafe.partial").string(), PartialEntry::kFile);
    fs::create_directory(folder / ".000000000007.partial");
    writeFile(folder / ".000000000007.partial" / "cert.der");
    lock.add((folder / ".000000000007.partial").string(), PartialEntry::kFolder);
    writeFile(folder / "renamed");
    lock.add((folder / "renamed").string(), PartialEntry::kFile);
  }
  {
    const InterruptLock lock;
    lock.forget((folder / "renamed").string());
  }
  const char byte = 'r';
  if (::write(ready, &byte, 1) != 1) ::_exit(3);
  char never = 0;
  (void)::read(gate, &never, 1);
  ::_exit(4);
}

struct InterruptRow {
  std::string label;
  std::vector<int> ignoredSignals;  // in the child, before the watch starts
  std::vector<int> sent;            // in this order
  int killedBy;
};

TEST(InterruptCleanupTest, RemovesTheRegisteredEntriesAndDiesOfTheSignal) {
  const std::vector<InterruptRow> rows = {
      {"SIGINT", {}, {SIGINT}, SIGINT},
      {"SIGTERM", {}, {SIGTERM}, SIGTERM},
      {"SIGHUP", {}, {SIGHUP}, SIGHUP},
      // nohup: SIGHUP stays ignored, and the SIGTERM after it is the one that ends the child.
      {"SIGHUP ignored from the start", {SIGHUP}, {SIGHUP, SIGTERM}, SIGTERM},
  };
  for (const InterruptRow& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDirectory scratch;
    Pipe ready;
    Pipe gate;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) beChild(scratch.path(), row.ignoredSignals, ready.ends[1], gate.ends[0]);
    char byte = 0;
    ASSERT_EQ(::read(ready.ends[0], &byte, 1), 1);
    for (const int number : row.sent) ::kill(child, number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), row.killedBy);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"renamed"});
  }
}

}  // namespace
}  // namespace certlist
