#include "platform/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/input_file_posix.h"
#include "support/der_builder.h"
#include "support/fifo_feeder.h"
#include "support/run_tool.h"

namespace certlist::testing {
namespace {

Octets pattern(std::size_t size) {
  Octets octets(size);
  for (std::size_t i = 0; i < size; ++i) octets[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return octets;
}

Octets contentOf(const Result<InputBytes>& read) {
  const Bytes bytes = read.value().bytes();
  return Octets(bytes.begin(), bytes.end());
}

struct ContentCase {
  std::string label;
  Octets content;
};

TEST(InputFile, ReadsARegularFileWhole) {
  const std::vector<ContentCase> cases = {
      {"empty", {}},
      {"one zero octet", hex("00")},
      {"zero octets and line ends kept", hex("30 00 0d 0a 00 ff 1a 0a")},
      {"larger than one read", pattern(3 * 1024 * 1024 + 17)},
  };
  for (const ContentCase& row : cases) {
    SCOPED_TRACE(row.label + " (" + std::to_string(row.content.size()) + " octets)");
    ScratchDirectory directory;
    directory.write("cert.der", row.content);
    const auto read = readWholeFile((directory.path() / "cert.der").c_str());
    ASSERT_TRUE(read.ok()) << read.failure().text;
    EXPECT_TRUE(contentOf(read) == row.content);
    // As a text too, zero octets and all.
    const auto text = readFileText((directory.path() / "cert.der").string());
    ASSERT_TRUE(text.ok()) << text.failure().text;
    EXPECT_TRUE(text.value() == std::string(row.content.begin(), row.content.end()));
  }
}

struct FailureCase {
  std::string label;
  // Makes what the path names and returns the path.
  std::function<std::filesystem::path(const ScratchDirectory&)> prepare;
  std::string operation;
  std::string reason;
};

TEST(InputFile, NamesTheOperationThePathAndTheReason) {
  const std::vector<FailureCase> cases = {
      {"missing", [](const ScratchDirectory& directory) { return directory.path() / "cert.der"; },
       "open", "No such file or directory"},
      {"a directory",
       [](const ScratchDirectory& directory) {
         std::filesystem::create_directory(directory.path() / "cert.der");
         return directory.path() / "cert.der";
       },
       "read", "Is a directory"},
      {"below a regular file",
       [](const ScratchDirectory& directory) {
         directory.write("plain", {});
         return directory.path() / "plain" / "cert.der";
       },
       "open", "Not a directory"},
  };
  for (const FailureCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    const std::filesystem::path path = row.prepare(directory);
    const auto read = readWholeFile(path.c_str());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.failure().text, row.operation + " " + path.string() + ": " + row.reason);
    const auto text = readFileText(path.string());
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.failure().text, read.failure().text);
  }
}

struct FifoCase {
  std::string label;
  Octets content;
};

TEST(InputFile, ReadsAFifoUntilItsWriterCloses) {
  const std::vector<FifoCase> cases = {
      {"nothing written", {}},
      {"several pipes' worth", pattern(5 * 64 * 1024 + 3)},
  };
  for (const FifoCase& row : cases) {
    SCOPED_TRACE(row.label + " (" + std::to_string(row.content.size()) + " octets)");
    ScratchDirectory directory;
    const std::filesystem::path path = directory.path() / "cert.der";
    FifoFeeder feeder(path, row.content);
    const auto read = readWholeFile(path.c_str());
    EXPECT_TRUE(feeder.wroteEverything());
    ASSERT_TRUE(read.ok()) << read.failure().text;
    EXPECT_TRUE(contentOf(read) == row.content);
  }
}

struct StatusCase {
  std::string label;
  // How the file differs from the status taken before the read.
  std::function<void(struct stat&)> change;
  bool readWhole;
};

TEST(InputFile, ARegularFileThatChangesWhileReadFailsTheRead) {
  const Octets content = pattern(100000);
  const std::vector<StatusCase> cases = {
      {"unchanged", [](struct stat&) {}, true},
      {"shrank: fewer octets than its size said", [](struct stat& s) { s.st_size += 1; }, false},
      {"grew: more octets than its size said", [](struct stat& s) { s.st_size -= 1; }, false},
      {"written in place: modification time moved", [](struct stat& s) { s.st_mtim.tv_sec -= 1; },
       false},
      {"status change time moved", [](struct stat& s) { s.st_ctim.tv_nsec ^= 1; }, false},
  };
  for (const StatusCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    directory.write("cert.der", content);
    const std::string path = (directory.path() / "cert.der").string();
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(descriptor, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(descriptor, &before), 0);
    row.change(before);
    const auto read = readRegularFile(descriptor, path.c_str(), before);
    ::close(descriptor);
    if (row.readWhole) {
      ASSERT_TRUE(read.ok()) << read.failure().text;
      EXPECT_TRUE(contentOf(read) == content);
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.failure().text, "read " + path + ": file changed while being read");
    }
  }
}

}  // namespace
}  // namespace certlist::testing
