// An interrupt in the middle of a split: the built certlist-split, its bundle a FIFO, signalled
// once it has begun a shard after finishing others that still wait for their flush.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/running_tool_posix.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBundle = fs::path(CERTLIST_SOURCE_DIR) / "examples" / "cert.der";

// Waits until name is created in the folder watch looks at; false when the tool ends first.
bool waitForCreation(int watch, int toolEnd, const std::string& name) {
  alignas(inotify_event) char events[4096];
  for (;;) {
    pollfd watched[2] = {{watch, POLLIN, 0}, {toolEnd, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) return false;
    if (watched[1].revents != 0) return false;
    const ssize_t got = ::read(watch, events, sizeof events);
    if (got <= 0) return false;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && name == event->name) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

TEST(SplitInterruptTest, AnInterruptLeavesNoPartialShard) {
  const std::string bundle = fileText(kBundle);
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(number));
    ScratchDirectory scratch;
    const fs::path out = scratch.path() / "out";
    fs::create_directory(out);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE), 0);
    const fs::path input = scratch.path() / "bundle.der";
    ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);

    // One certificate per shard: the example's four certificates make three finished shards,
    // hidden until their flush, and a fourth begun that the open FIFO never ends.
    RunningTool tool(scratch.path(), CERTLIST_SPLIT_BINARY,
                     {"--shard-size", "1", "bundle.der", "out"});
    const int toolEnd = static_cast<int>(::syscall(SYS_pidfd_open, tool.id(), 0));
    if (toolEnd < 0) {
      ::close(watch);
      GTEST_SKIP() << "no pidfd_open";
    }
    const int writer = ::open(input.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, bundle.data(), bundle.size()), static_cast<ssize_t>(bundle.size()));
    ASSERT_TRUE(waitForCreation(watch, toolEnd, ".000000000003.partial"));
    tool.signal(number);
    EXPECT_EQ(tool.waitForEnd(), "killed by signal " + std::to_string(number));
    ::close(writer);
    ::close(toolEnd);
    ::close(watch);
    // No shard took its name, none is left partial, and no manifest says the split is done.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 0);
  }
}

}  // namespace
}  // namespace certlist::testing
