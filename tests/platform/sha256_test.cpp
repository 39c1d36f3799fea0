#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist::testing {
namespace {

struct DigestCase {
  std::string label;
  std::string message;
  std::string digest;
};

// The examples of FIPS 180-4 (NIST's published vectors), run in one sequence so that each
// digest also shows that nothing carries over from the one before.
TEST(Sha256, GivesTheStandardsVectors) {
  const std::vector<DigestCase> cases = {
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {"abc again", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const DigestCase& row : cases) {
    SCOPED_TRACE(row.label);
    const Octets message = text(row.message);
    const Sha256Digest digest = sha256(view(message));
    EXPECT_EQ(toHex({digest.data(), digest.size()}), row.digest);
  }
}

}  // namespace
}  // namespace certlist::testing
