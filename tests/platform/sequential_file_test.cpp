/*
 * Checks sequential output and input against real files in a scratch folder. One test sends octets
 * through SequentialOutput, flushes and closes it, then reads the path back through
 * SequentialInput until a read gives 0. The other provokes failures and compares only the start of
 * each message, the operation and the path, since the reason after them is the system's wording.
 */
#include "platform/sequential_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

namespace fs = std::filesystem;
using testing::hex;
using testing::Octets;
using testing::ScratchDirectory;
using testing::view;

// Written in pieces, read back in pieces of another size, to the end and no further.
TEST(SequentialFileTest, WritesAndReadsInPieces) {
  ScratchDirectory scratch;
  const std::string path = (scratch.path() / "shard.der").string();
  const Octets octets = hex("30 03 02 01 07 30 00 0A");
  {
    auto output = SequentialOutput::create(path);
    ASSERT_TRUE(output.ok()) << output.failure().text;
    ASSERT_TRUE(output.value().write(view(octets).first(3)).ok());
    // An empty write succeeds and adds nothing: the 3 octets before it and the 5 after it must
    // still join up to the 8 compared at the end.
    ASSERT_TRUE(output.value().write({}).ok());
    ASSERT_TRUE(output.value().write(view(octets).subspan(3)).ok());
    const Check flushed = output.value().flushToDisk();
    ASSERT_TRUE(flushed.ok()) << flushed.failure().text;
    ASSERT_TRUE(output.value().close().ok());
  }
  auto input = SequentialInput::open(path);
  ASSERT_TRUE(input.ok()) << input.failure().text;
  Octets read;
  std::vector<std::uint8_t> piece(3);
  for (;;) {
    auto got = input.value().read(piece);
    ASSERT_TRUE(got.ok()) << got.failure().text;
    if (got.value() == 0) break;
    // Only the first got.value() octets belong to this read. With full reads the 8 octets come as
    // 3, 3 and 2, and the third place of piece then still holds an octet of the read before.
    read.insert(read.end(), piece.begin(), piece.begin() + static_cast<long>(got.value()));
  }
  EXPECT_EQ(read, octets);
}

TEST(SequentialFileTest, NamesTheOperationAndPathOnFailure) {
  ScratchDirectory scratch;
  scratch.write("taken.der", hex("30 00"));
  fs::create_directory(scratch.path() / "folder");

  const std::string missing = (scratch.path() / "missing.der").string();
  auto opened = SequentialInput::open(missing);
  ASSERT_FALSE(opened.ok());
  EXPECT_TRUE(opened.failure().text.starts_with("open " + missing + ": ")) << opened.failure().text;

  // A new file only: an existing one is never written over.
  const std::string taken = (scratch.path() / "taken.der").string();
  auto created = SequentialOutput::create(taken);
  ASSERT_FALSE(created.ok());
  EXPECT_TRUE(created.failure().text.starts_with("create " + taken + ": "))
      << created.failure().text;
  // Still the 2 octets of 30 00: a create that truncated the file before failing would leave 0.
  EXPECT_EQ(fs::file_size(taken), 2u);

  // The folder "no" does not exist, so the create must fail instead of making it.
  const std::string orphan = (scratch.path() / "no" / "cert.der").string();
  auto orphaned = SequentialOutput::create(orphan);
  ASSERT_FALSE(orphaned.ok());
  EXPECT_TRUE(orphaned.failure().text.starts_with("create " + orphan + ": "))
      << orphaned.failure().text;

  // A folder fails at the open (Windows) or at the first read (POSIX).
  const std::string folder = (scratch.path() / "folder").string();
  auto input = SequentialInput::open(folder);
  if (input.ok()) {
    std::vector<std::uint8_t> piece(16);
    auto got = input.value().read(piece);
    ASSERT_FALSE(got.ok());
    EXPECT_TRUE(got.failure().text.starts_with("read " + folder + ": ")) << got.failure().text;
  } else {
    EXPECT_TRUE(input.failure().text.starts_with("open " + folder + ": ")) << input.failure().text;
  }
}

}  // namespace
}  // namespace certlist
