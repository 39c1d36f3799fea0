/*
 * Checks reading a whole file by its path, both when the file is there and when it can't be
 * opened. Each case works in a ScratchDirectory of its own, so none sees another's cert.der. The
 * octets read must equal those written, and a failed open must give one line with the operation,
 * the path and a reason.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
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
  // 7 is odd, so the octets run through all 256 values (0, 7, 14, ...) before they repeat, CR, LF
  // and Ctrl-Z among them.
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
  // Nothing was written to the directory, so the open itself fails.
  const auto read = readWholeFile(path.c_str());
  ASSERT_FALSE(read.ok());
  const std::string start = "open " + path + ": ";
  const std::string& text = read.failure().text;
  // Must hold before the cut below: substr throws when it starts past the end of the text.
  ASSERT_TRUE(text.starts_with(start)) << text;
  const std::string reason = text.substr(start.size());
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
  EXPECT_NE(reason.back(), ' ') << reason;
}

}  // namespace
}  // namespace certlist::testing
