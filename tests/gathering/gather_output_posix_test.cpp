// What certlist-gather makes of -o FILE when FILE is a symbolic link, a FIFO or a file with its
// own permissions, and what an interrupt leaves: the built tool, run as its users run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/running_tool_posix.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBundle = fs::path(CERTLIST_SOURCE_DIR) / "examples" / "cert.der";

void writeText(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

ToolRun gather(const fs::path& directory, std::vector<std::string> arguments) {
  ToolOptions options;
  options.program = CERTLIST_GATHER_BINARY;
  options.arguments = std::move(arguments);
  return runTool(directory, options);
}

// The names under folder, recursively, that end in ".partial".
std::vector<std::string> partials(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".partial")) found.push_back(name);
  }
  return found;
}

unsigned permissionsOf(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0u;
}

struct OutputRow {
  std::string label;
  std::function<void(const fs::path&)> prepare;
  std::string output;  // -o FILE
  std::string target;  // where the bundle is written
  unsigned permissions;
  std::vector<std::pair<std::string, std::string>> links;  // each link and its target, kept
};

TEST(GatherOutputTest, ReplacesWhatFileNamesKeepingLinksAndPermissions) {
  const mode_t umask = ::umask(022);
  const std::vector<OutputRow> rows = {
      {"a symbolic link: its target replaced, the link kept",
       [](const fs::path& at) {
         fs::create_directory(at / "real");
         writeText(at / "real/out.der", "as it was");
         fs::create_symlink("real/out.der", at / "link.der");
       },
       "link.der",
       "real/out.der",
       0644,
       {{"link.der", "real/out.der"}}},
      {"a link to a link, relative to the folder that holds it",
       [](const fs::path& at) {
         fs::create_directories(at / "real");
         fs::create_directories(at / "links");
         writeText(at / "real/out.der", "as it was");
         fs::create_symlink("../real/out.der", at / "links/inner.der");
         fs::create_symlink("links/inner.der", at / "outer.der");
       },
       "outer.der",
       "real/out.der",
       0644,
       {{"outer.der", "links/inner.der"}, {"links/inner.der", "../real/out.der"}}},
      {"a dangling link: its target created",
       [](const fs::path& at) {
         fs::create_directory(at / "new");
         fs::create_symlink("new/cert.der", at / "dangling.der");
       },
       "dangling.der",
       "new/cert.der",
       0644,
       {{"dangling.der", "new/cert.der"}}},
      {"a file of mode 600 keeps it",
       [](const fs::path& at) {
         writeText(at / "secret.der", "as it was");
         fs::permissions(at / "secret.der", fs::perms(0600));
       },
       "secret.der",
       "secret.der",
       0600,
       {}},
      {"a file of mode 664 keeps it, whatever the umask",
       [](const fs::path& at) {
         writeText(at / "shared.der", "as it was");
         fs::permissions(at / "shared.der", fs::perms(0664));
       },
       "shared.der",
       "shared.der",
       0664,
       {}},
      {"a new file: the umask decides", [](const fs::path&) {}, "new.der", "new.der", 0644, {}},
  };
  for (const OutputRow& row : rows) {
    SCOPED_TRACE(row.label);
    ScratchDirectory scratch;
    row.prepare(scratch.path());
    const ToolRun gathered = gather(scratch.path(), {"-o", row.output, kBundle.string()});
    ASSERT_EQ(gathered.ending(), "exit 0") << gathered.described();
    EXPECT_EQ(fileText(scratch.path() / row.target), fileText(kBundle));
    EXPECT_EQ(permissionsOf(scratch.path() / row.target), row.permissions);
    for (const auto& [link, target] : row.links) {
      ASSERT_TRUE(fs::is_symlink(scratch.path() / link)) << link;
      EXPECT_EQ(fs::read_symlink(scratch.path() / link).string(), target);
    }
    EXPECT_EQ(partials(scratch.path()), std::vector<std::string>{});
  }
  ::umask(umask);
}

TEST(GatherOutputTest, WritesIntoAFifoAsItIs) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo((scratch.path() / "out.fifo").c_str(), 0600), 0);
  // Opened for reading first, so the tool's open finds a reader at once; the bundle fits in the
  // FIFO's buffer, so the tool ends before it is read.
  const int reader = ::open((scratch.path() / "out.fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ToolRun gathered = gather(scratch.path(), {"-o", "out.fifo", kBundle.string()});
  std::string received;
  char buffer[4096];
  for (ssize_t got = 0; (got = ::read(reader, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  ASSERT_EQ(gathered.ending(), "exit 0") << gathered.described();
  EXPECT_EQ(received, fileText(kBundle));
  EXPECT_TRUE(fs::is_fifo(scratch.path() / "out.fifo"));
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), {}), 1);

  // /dev/stdout, links to the pipe the test reads.
  const ToolRun toStandardOutput = gather(scratch.path(), {"-o", "/dev/stdout", kBundle.string()});
  ASSERT_EQ(toStandardOutput.ending(), "exit 0") << toStandardOutput.described();
  EXPECT_EQ(toStandardOutput.output, fileText(kBundle));
}

TEST(GatherOutputTest, RefusesWhatCannotBeWrittenBeforeReading) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.path() / "folder");
  fs::create_symlink("loop2.der", scratch.path() / "loop1.der");
  fs::create_symlink("loop1.der", scratch.path() / "loop2.der");
  // The system's reason follows each.
  for (const auto& [output, errorStart] : std::vector<std::pair<std::string, std::string>>{
           {"folder", "certlist-gather: open folder: "},
           {"loop1.der", "certlist-gather: create loop1.der: "}}) {
    SCOPED_TRACE(output);
    const ToolRun gathered = gather(scratch.path(), {"-o", output, kBundle.string()});
    EXPECT_EQ(gathered.ending(), "exit 1");
    EXPECT_EQ(gathered.error.rfind(errorStart, 0), 0u) << gathered.error;
  }
  EXPECT_EQ(partials(scratch.path()), std::vector<std::string>{});
}

// An interrupt while the gather waits for its input, a FIFO nobody writes yet: the companion
// is gone, FILE as it was, and the tool dead of the signal.
TEST(GatherOutputTest, AnInterruptLeavesNoPartialFile) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    for (const std::string output : {"cert.der", "link.der"}) {
      SCOPED_TRACE("signal " + std::to_string(number) + ", -o " + output);
      ScratchDirectory scratch;
      writeText(scratch.path() / "cert.der", "as it was");
      fs::permissions(scratch.path() / "cert.der", fs::perms(0640));
      fs::create_symlink("cert.der", scratch.path() / "link.der");
      const fs::path input = scratch.path() / "input.pem";
      ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
      RunningTool tool(scratch.path(), CERTLIST_GATHER_BINARY, {"-o", output, "input.pem"});
      // The gate: this open returns once the tool opens its input, after it made the companion.
      const int writer = ::open(input.c_str(), O_WRONLY);
      ASSERT_GE(writer, 0);
      EXPECT_EQ(partials(scratch.path()).size(), 1u);
      tool.signal(number);
      EXPECT_EQ(tool.waitForEnd(), "killed by signal " + std::to_string(number));
      ::close(writer);
      EXPECT_EQ(partials(scratch.path()), std::vector<std::string>{});
      EXPECT_EQ(fileText(scratch.path() / "cert.der"), "as it was");
      EXPECT_EQ(permissionsOf(scratch.path() / "cert.der"), 0640u);
    }
  }
}

}  // namespace
}  // namespace certlist::testing
