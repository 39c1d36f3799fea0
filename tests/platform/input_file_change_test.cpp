// A regular file changed by another thread while it is read, on every system.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/input_file.h"
#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist::testing {
namespace {

TEST(InputFileChange, AFileCutShortAndWrittenAgainWhileReadGivesAStateOfItOrTheReadFailure) {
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
