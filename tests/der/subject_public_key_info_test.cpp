#include "der/subject_public_key_info.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/der_builder.h"

namespace certlist {
namespace {

using testing::hex;
using testing::Octets;
using testing::toHex;
using testing::view;

// Each row: the content of a SubjectPublicKeyInfo's SEQUENCE, hexadecimal, and what is read:
// "algorithm A parameters I:C whole|not whole, key of N bits K, rest R" (R the elements left in
// the reader, I:C each) or "fault: FIELD".
struct KeyRow {
  const char* content;
  const char* expected;
};

void PrintTo(const KeyRow& row, std::ostream* out) {
  *out << "content " << row.content;
}

std::string faultName(PublicKeyFault fault) {
  switch (fault) {
    case PublicKeyFault::kAlgorithmIdentifier:
      return "algorithm identifier";
    case PublicKeyFault::kAlgorithm:
      return "algorithm";
    case PublicKeyFault::kParameters:
      return "parameters";
    case PublicKeyFault::kSubjectPublicKey:
      return "subjectPublicKey";
  }
  return "?";
}

std::string described(const KeyRow& row) {
  const Octets content = hex(row.content);
  DerReader reader(view(content));
  const auto info = readSubjectPublicKeyInfo(reader);
  if (!info.ok()) return "fault: " + faultName(info.failure());
  const SubjectPublicKeyInfo& key = info.value();
  std::string text = "algorithm " + toHex(key.algorithm.algorithm) + " parameters ";
  const auto& parameters = key.algorithm.parameters;
  text += parameters
              ? toHex(view(Octets{parameters->identifier})) + ":" + toHex(parameters->content)
              : "none";
  text += key.algorithmWhole ? " whole" : " not whole";
  text += ", key of " + std::to_string(key.subjectPublicKey.bitLength) + " bits " +
          toHex(key.subjectPublicKey.octets) + ", rest ";
  // What the reader still holds, element by element.
  std::uint8_t identifier = 0;
  Bytes rest;
  while (reader.readAnyContent(identifier, rest)) {
    text += toHex(view(Octets{identifier})) + ":" + toHex(rest) + " ";
  }
  return text;
}

class SubjectPublicKeyInfoTest : public ::testing::TestWithParam<KeyRow> {};

TEST_P(SubjectPublicKeyInfoTest, ReadsTheFieldsOrNamesTheFault) {
  EXPECT_EQ(described(GetParam()), GetParam().expected) << "content " << GetParam().content;
}

INSTANTIATE_TEST_SUITE_P(
    Reads, SubjectPublicKeyInfoTest,
    ::testing::Values(
        // id-ecPublicKey with a named curve, rsaEncryption with NULL, an algorithm without
        // parameters; unknown algorithms are read alike.
        KeyRow{"30 13 06 07 2A 86 48 CE 3D 02 01 06 08 2A 86 48 CE 3D 03 01 07 03 03 00 04 01",
               "algorithm 2a8648ce3d0201 parameters 06:2a8648ce3d030107 whole, key of 16 bits "
               "0401, rest "},
        KeyRow{"30 0D 06 09 2A 86 48 86 F7 0D 01 01 01 05 00 03 02 00 30",
               "algorithm 2a864886f70d010101 parameters 05: whole, key of 8 bits 30, rest "},
        KeyRow{"30 05 06 03 2B 65 70 03 03 00 AA BB",
               "algorithm 2b6570 parameters none whole, key of 16 bits aabb, rest "},
        KeyRow{"30 04 06 02 2A 03 03 01 00",
               "algorithm 2a03 parameters none whole, key of 0 bits , "
               "rest "},
        // Unused bits in the key.
        KeyRow{"30 04 06 02 2A 03 03 02 04 F0",
               "algorithm 2a03 parameters none whole, key of 4 bits f0, rest "},
        // What follows is left to the caller: after the parameters, after the key.
        KeyRow{"30 06 06 02 2A 03 05 00 03 01 00 02 01 07",
               "algorithm 2a03 parameters 05: whole, key of 0 bits , rest 02:07 "},
        KeyRow{"30 09 06 02 2A 03 05 00 02 01 00 03 01 00",
               "algorithm 2a03 parameters 05: not whole, key of 0 bits , rest "},
        KeyRow{"30 04 06 02 2A 03 03 01 00 05 00",
               "algorithm 2a03 parameters none whole, key of 0 bits , rest 05: "},
        // The AlgorithmIdentifier: missing, of another type, cut short.
        KeyRow{"", "fault: algorithm identifier"},
        KeyRow{"05 00 03 01 00", "fault: algorithm identifier"},
        KeyRow{"30 05 06 02 2A 03", "fault: algorithm identifier"},
        // Its algorithm: missing, empty, cut inside a sub-identifier, of another type.
        KeyRow{"30 00 03 01 00", "fault: algorithm"},
        KeyRow{"30 02 06 00 03 01 00", "fault: algorithm"},
        KeyRow{"30 03 06 01 86 03 01 00", "fault: algorithm"},
        KeyRow{"30 02 05 00 03 01 00", "fault: algorithm"},
        // Its parameters: no element, or one cut short.
        KeyRow{"30 05 06 02 2A 03 05 03 01 00", "fault: parameters"},
        KeyRow{"30 06 06 02 2A 03 04 05 03 01 00", "fault: parameters"},
        // The subjectPublicKey: missing, of another type, without its unused-bits octet.
        KeyRow{"30 04 06 02 2A 03", "fault: subjectPublicKey"},
        KeyRow{"30 04 06 02 2A 03 04 01 00", "fault: subjectPublicKey"},
        KeyRow{"30 04 06 02 2A 03 03 00", "fault: subjectPublicKey"},
        // The first field at fault is named.
        KeyRow{"30 02 06 00", "fault: algorithm"}));

}  // namespace
}  // namespace certlist
