#include "certificates/algorithm_identifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "certificates/check_outcome.h"
#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::outcome;
using testing::view;

struct AlgorithmRow {
  const char* content;  // content of the AlgorithmIdentifier SEQUENCE, hexadecimal
  const char* expected;
};

// Names the row in the test output.
void PrintTo(const AlgorithmRow& row, std::ostream* os) {
  *os << row.content;
}

class AlgorithmIdentifierTest : public ::testing::TestWithParam<AlgorithmRow> {};

TEST_P(AlgorithmIdentifierTest, ReadsOrRefuses) {
  const Octets content = hex(GetParam().content);
  EXPECT_EQ(outcome(readAlgorithmIdentifier(view(content))), GetParam().expected)
      << "content " << GetParam().content;
}

INSTANTIATE_TEST_SUITE_P(
    Algorithm, AlgorithmIdentifierTest,
    ::testing::Values(
        // The algorithm OID: missing, of another type, empty, cut inside a sub-identifier.
        AlgorithmRow{"", "x509: malformed OID"}, AlgorithmRow{"05 00", "x509: malformed OID"},
        AlgorithmRow{"06 00", "x509: malformed OID"},
        AlgorithmRow{"06 02 2A 86", "x509: malformed OID"},
        AlgorithmRow{"06 03 2B 65", "x509: malformed OID"},
        // Sub-identifiers of four octets are read, five are refused.
        AlgorithmRow{"06 05 2A FF FF FF 7F", "accepted"},
        AlgorithmRow{"06 06 2A 81 80 80 80 00", "x509: malformed OID"},
        // An unknown signature algorithm is no failure.
        AlgorithmRow{"06 03 2A 03 04", "accepted"}));

INSTANTIATE_TEST_SUITE_P(
    Parameters, AlgorithmIdentifierTest,
    ::testing::Values(
        // Absent, NULL, or one element of any identifier.
        AlgorithmRow{"06 03 2B 65 70", "accepted"},
        AlgorithmRow{"06 09 2A 86 48 86 F7 0D 01 01 0B 05 00", "accepted"},
        AlgorithmRow{"06 03 2A 03 04 A5 01 FF", "accepted"},
        // Octets after the parameters are not looked at.
        AlgorithmRow{"06 03 2A 03 04 05 00 FF", "accepted"},
        // An element the element rules refuse: one octet, cut short, high tag number.
        AlgorithmRow{"06 03 2A 03 04 05", "x509: malformed parameters"},
        AlgorithmRow{"06 03 2A 03 04 30 03 02 01", "x509: malformed parameters"},
        AlgorithmRow{"06 03 2A 03 04 1F 00", "x509: malformed parameters"}));

TEST(AlgorithmIdentifier, HandsOutAlgorithmAndParameters) {
  const Octets content = hex("06 09 2A 86 48 86 F7 0D 01 01 01 04 02 AB CD");
  const auto algorithm = readAlgorithmIdentifier(view(content));
  ASSERT_TRUE(algorithm.ok());
  EXPECT_EQ(testing::toHex(algorithm.value().algorithm), "2a864886f70d010101");
  ASSERT_TRUE(algorithm.value().parameters.has_value());
  EXPECT_EQ(algorithm.value().parameters->identifier, 0x04);
  EXPECT_EQ(testing::toHex(algorithm.value().parameters->content), "abcd");
}

TEST(AlgorithmIdentifier, AbsentParametersAreNotAnEmptyElement) {
  const Octets content = hex("06 03 2B 65 70");
  const auto algorithm = readAlgorithmIdentifier(view(content));
  ASSERT_TRUE(algorithm.ok());
  EXPECT_FALSE(algorithm.value().parameters.has_value());
}

}  // namespace
}  // namespace certlist
