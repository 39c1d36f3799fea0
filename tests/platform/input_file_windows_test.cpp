#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/input_file.h"
#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

struct ContentCase {
  std::string label;
  Octets content;
};

TEST(InputFileWindows, ReadsARegularFileWholeWithoutConversion) {
  Octets large(3 * 1024 * 1024 + 17);
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
  const std::vector<ContentCase> cases = {
      {"empty", {}},
      // CR LF, a lone LF and Ctrl-Z (0x1A), which a text-mode read would change or stop at.
      {"line ends and Ctrl-Z kept", hex("30 00 0d 0a 00 ff 1a 0a 1a")},
      {"larger than one read of the test's buffer", large},
  };
  for (const ContentCase& row : cases) {
    SCOPED_TRACE(row.label);
    ScratchDirectory directory;
    directory.write("cert.der", row.content);
    const std::string path = (directory.path() / "cert.der").string();
    const auto read = readWholeFile(path.c_str());
    ASSERT_TRUE(read.ok()) << read.failure().text;
    const Bytes bytes = read.value().bytes();
    EXPECT_TRUE(Octets(bytes.begin(), bytes.end()) == row.content);
  }
}

TEST(InputFileWindows, NamesTheOperationThePathAndTheSystemsReasonOnOneLine) {
  ScratchDirectory directory;
  const std::string path = (directory.path() / "cert.der").string();
  const auto read = readWholeFile(path.c_str());
  ASSERT_FALSE(read.ok());
  const std::string start = "open " + path + ": ";
  const std::string& text = read.failure().text;
  ASSERT_EQ(text.substr(0, start.size()), start);
  const std::string reason = text.substr(start.size());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), ' ') << reason;
}

TEST(InputFileWindows, AFileCutShortAndWrittenAgainWhileReadGivesAStateOfItOrTheReadFailure) {
  // Another thread cuts the file to half its size and writes the rest again, over and over,
  // while it is read: each read yields octets the file held at one time (a prefix of its
  // content, since the writer writes the same octets again) or fails the read.
  Octets content(4 * 1024 * 1024);
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
  ScratchDirectory directory;
  directory.write("cert.der", content);
  const std::filesystem::path file = directory.path() / "cert.der";
  const std::string path = file.string();
  std::atomic<bool> done{false};
  std::thread writer([&] {
    const std::size_t half = content.size() / 2;
    while (!done) {
      std::error_code error;
      std::filesystem::resize_file(file, half, error);
      if (error) break;
      std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(static_cast<std::streamoff>(half));
      out.write(reinterpret_cast<const char*>(content.data() + half),
                static_cast<std::streamsize>(content.size() - half));
      if (!out.flush()) break;
    }
  });
  for (int round = 0; round < 50; ++round) {
    const auto read = readWholeFile(path.c_str());
    if (read.ok()) {
      const Bytes bytes = read.value().bytes();
      ASSERT_LE(bytes.size(), content.size());
      EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), content.begin())) << "round " << round;
    } else {
      EXPECT_EQ(read.failure().text, "read " + path + ": file changed while being read");
    }
  }
  done = true;
  writer.join();
}

}  // namespace
}  // namespace certlist::testing
