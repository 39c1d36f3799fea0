#include "platform/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace certlist::testing
