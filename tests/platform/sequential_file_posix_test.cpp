// A write that the system refuses, as on a full disk: here the process's file size limit.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "platform/sequential_file.h"
#include "support/der_builder.h"
#include "support/scratch_directory.h"

namespace certlist {
namespace {

using testing::Octets;
using testing::ScratchDirectory;

// Sets RLIMIT_FSIZE for the scope, with SIGXFSZ ignored so that a write past it fails with
// EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t octets) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{octets, before_.rlim_max};
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit before_{};
  void (*previous_)(int) = nullptr;
  bool set_ = false;
};

TEST(SequentialFilePosixTest, AFailedWriteNamesThePathAndReason) {
  ScratchDirectory scratch;
  const std::string path = (scratch.path() / "cert.der").string();
  auto output = SequentialOutput::create(path);
  ASSERT_TRUE(output.ok());
  const Octets octets(4096, 0x30);
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.set());
    // The first 1,000 octets go; the rest is refused.
    const Check written = output.value().write(testing::view(octets));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.failure().text, "write " + path + ": File too large");
  }
  EXPECT_TRUE(output.value().close().ok());
}

}  // namespace
}  // namespace certlist
