/*
 * Checks the conversions between UTF-8 and UTF-16 against tables of octets and units, with
 * malformed input replaced by U+FFFD and not refused. From UTF-8 the converter fills a buffer of
 * the caller's and reports octets read and units written, so a long text goes out in steps: the
 * caller drops the octets read and calls again. The tests look at single calls with ample room,
 * then at where small buffers cut the text, then at one very long line. The way back,
 * utf8FromUtf16, converts a whole text in one call.
 */
#include "basics/utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/der_builder.h"

namespace certlist::testing {
namespace {

// Built from iterators and not from a C string, so that a row with a zero octet, such as "41 00
// 42", keeps all three octets.
std::string octetText(std::string_view digits) {
  const Octets octets = hex(digits);
  return std::string(octets.begin(), octets.end());
}

// Units as "0041 fffd", for messages.
std::string unitsHex(std::u16string_view units) {
  std::string out;
  for (const char16_t unit : units) {
    static constexpr char kDigits[] = "0123456789abcdef";
    if (!out.empty()) out += ' ';
    // Shifts of 12, 8, 4 and 0 give four digits with the high ones first, so leading zeros stay:
    // u'A' is "0041".
    for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(unit >> shift) & 0xF];
  }
  return out;
}

// The pieces a text goes out in when each step has room for `room` units: octets taken by
// each step, and all units written, in order.
struct Pieces {
  std::vector<std::size_t> octets;
  std::u16string units;
};

Pieces convertInPieces(std::string_view text, std::size_t room) {
  Pieces pieces;
  std::u16string buffer(room, u'\0');
  while (!text.empty()) {
    const Utf16Piece piece = utf16FromUtf8(text, buffer);
    // Reading nothing leaves the text as long as it was, so without this stop the loop would never
    // end. A pair with room for one unit gets here.
    if (piece.octetsRead == 0) break;  // no room for the next character
    pieces.octets.push_back(piece.octetsRead);
    // The buffer keeps its full size between steps, and what lies past unitsWritten may be left
    // from an earlier step, so just the units written are taken.
    pieces.units.append(buffer, 0, piece.unitsWritten);
    text.remove_prefix(piece.octetsRead);
  }
  return pieces;
}

struct ConversionCase {
  std::string label;
  std::string octets;  // hexadecimal
  std::u16string units;
};

// A maximal subpart is the longest start of a sequence that could still have become valid, and it
// gives one U+FFFD. In "e2 82 41" the first two octets are one subpart, so the result is U+FFFD
// and A. In "e0 80 80" the second octet can't follow e0, so e0 stands alone, and each 80 after it
// begins nothing: three U+FFFD.
TEST(Utf16FromUtf8, ConvertsEachCharacterAndReplacesEachMaximalSubpart) {
  const std::vector<ConversionCase> cases = {
      {"empty", "", u""},
      {"ASCII and a line feed", "41 7a 0a", u"Az\n"},
      {"zero octet", "41 00 42", std::u16string(u"A\0B", 3)},
      // Each sequence length at its lowest and highest code point.
      {"two octets, lowest", "c2 80", u"\u0080"},
      {"two octets, highest", "df bf", u"\u07ff"},
      {"three octets, lowest", "e0 a0 80", u"\u0800"},
      {"three octets, below the surrogates", "ed 9f bf", u"\ud7ff"},
      {"three octets, above the surrogates", "ee 80 80", u"\ue000"},
      {"three octets, highest", "ef bf bf", u"\uffff"},
      // Outside the BMP: a surrogate pair.
      {"four octets, lowest", "f0 90 80 80", u"\U00010000"},
      {"four octets, highest", "f4 8f bf bf", u"\U0010ffff"},
      {"emoji", "f0 9f 98 80", u"\xd83d\xde00"},
      {"Latin, Cyrillic, CJK", "5a 6f c3 ab 20 d0 94 20 e6 9d b1", u"Zo\u00eb \u0414 \u6771"},
      // Octets that begin no sequence: one U+FFFD each.
      {"continuation octet alone", "80", u"\ufffd"},
      {"two continuation octets", "80 bf", u"\ufffd\ufffd"},
      {"C0 and C1 never lead", "c0 af c1 bf", u"\ufffd\ufffd\ufffd\ufffd"},
      {"F5 to FF never lead", "f5 80 ff", u"\ufffd\ufffd\ufffd"},
      // A second octet outside the lead's range ends the subpart at the lead.
      {"overlong three octets", "e0 80 80", u"\ufffd\ufffd\ufffd"},
      {"overlong three octets, highest", "e0 9f bf", u"\ufffd\ufffd\ufffd"},
      {"surrogate U+D800", "ed a0 80", u"\ufffd\ufffd\ufffd"},
      {"overlong four octets", "f0 8f bf bf", u"\ufffd\ufffd\ufffd\ufffd"},
      {"above U+10FFFF", "f4 90 80 80", u"\ufffd\ufffd\ufffd\ufffd"},
      // A sequence cut short is one subpart as far as it went.
      {"two octets cut at the end", "41 c3", u"A\ufffd"},
      {"two octets broken by ASCII", "c3 41", u"\ufffdA"},
      {"three octets cut after two", "e2 82", u"\ufffd"},
      {"three octets broken after two", "e2 82 41", u"\ufffdA"},
      {"four octets cut after three", "f0 9f 98", u"\ufffd"},
      {"four octets broken after three", "f0 9f 98 41", u"\ufffdA"},
      {"the example of Unicode's section 3.9", "61 f1 80 80 e1 80 c2 62 80 63 80 bf 64",
       u"a\ufffd\ufffd\ufffdb\ufffdc\ufffd\ufffdd"},
      {"Latin-1 octets", "43 61 66 e9 20 fc", u"Caf\ufffd \ufffd"},
  };
  for (const ConversionCase& row : cases) {
    SCOPED_TRACE(row.label + ": " + row.octets);
    const std::string octets = octetText(row.octets);
    // No octet gives more than one unit (four octets make a pair, a stray one makes one U+FFFD),
    // so the room never cuts a row short here. The 2 added keeps the buffer from being empty in
    // the row without octets.
    std::u16string units(2 * octets.size() + 2, u'\0');
    const Utf16Piece piece = utf16FromUtf8(octets, units);
    // A sequence cut short at the end counts as read, and is not held back for a later call: "41
    // c3" reads two octets.
    EXPECT_EQ(piece.octetsRead, octets.size());
    units.resize(piece.unitsWritten);
    EXPECT_EQ(unitsHex(units), unitsHex(row.units));
  }
}

struct PiecesCase {
  std::string label;
  std::string octets;  // hexadecimal
  std::size_t room;
  std::vector<std::size_t> pieceOctets;
};

// Room is counted in units, pieces in octets. With room for three, a and é take two units and
// three octets; the pair needs two units and one is left, so the step ends there and the next
// takes the pair's four octets: {3, 4}.
TEST(Utf16FromUtf8, CutsALongTextOnCharacterBoundaries) {
  const std::vector<PiecesCase> cases = {
      {"empty: no piece", "", 4, {}},
      {"fits exactly: one piece", "61 62", 2, {2}},
      {"one unit more than the room", "61 62 63", 2, {2, 1}},
      // a, é (two octets), then U+1F600 (four octets, two units).
      {"a pair that fits whole", "61 c3 a9 f0 9f 98 80", 4, {7}},
      {"a pair never split: one unit of room left", "61 c3 a9 f0 9f 98 80", 3, {3, 4}},
      {"a pair after a full piece", "61 c3 a9 f0 9f 98 80", 2, {3, 4}},
      {"pairs only, odd room", "f0 9f 98 80 f0 9f 98 80", 3, {4, 4}},
      {"a three-octet character is one unit", "e6 9d b1 e6 9d b1 e6 9d b1", 2, {6, 3}},
      {"a replaced subpart is taken whole", "e2 82 41", 1, {2, 1}},
      {"room of one unit: no pair goes out", "f0 9f 98 80", 1, {}},
  };
  for (const PiecesCase& row : cases) {
    SCOPED_TRACE(row.label + ": " + row.octets + ", room " + std::to_string(row.room));
    const std::string octets = octetText(row.octets);
    const Pieces pieces = convertInPieces(octets, row.room);
    EXPECT_EQ(pieces.octets, row.pieceOctets);
    // The pieces together give what one step with room for all gives, when all went out.
    std::size_t taken = 0;
    for (const std::size_t size : pieces.octets) taken += size;
    // The row with room for one unit takes 0 of its 4 octets, so there is no whole text to compare
    // its pieces with.
    if (taken == octets.size()) {
      std::u16string whole(2 * octets.size(), u'\0');
      // The inner call fills the buffer before resize cuts it to the units written.
      whole.resize(utf16FromUtf8(octets, whole).unitsWritten);
      EXPECT_EQ(unitsHex(pieces.units), unitsHex(whole));
    }
  }
}

TEST(Utf16FromUtf8, ConvertsAMegabyteLineInPiecesOfTheRoomGiven) {
  // A subject of half a million two-octet characters: every piece full but the last.
  std::string subject = "[CN=";
  for (int i = 0; i < 500'000; ++i) subject += "\xc3\xa9";
  subject += "]\n";
  const Pieces pieces = convertInPieces(subject, 8192);
  ASSERT_EQ(pieces.units.size(), 4 + 500'000 + 2u);
  // Division rounded up: 500,006 units in steps of 8192 make 62 pieces, 61 full ones and a last
  // one of 294. This holds because each character here is one unit; a pair could leave a piece one
  // unit short.
  EXPECT_EQ(pieces.octets.size(), (pieces.units.size() + 8191) / 8192);
  EXPECT_EQ(pieces.units.substr(0, 5), u"[CN=\u00e9");
  EXPECT_EQ(pieces.units.substr(pieces.units.size() - 3), u"\u00e9]\n");
}

struct Utf8Case {
  std::string label;
  std::u16string units;
  std::string octets;  // hexadecimal
};

TEST(Utf8FromUtf16, ConvertsEachUnitOrPairAndReplacesLoneSurrogates) {
  // A high surrogate is joined only with a low one right after it. In d800 d800 dc00 the first
  // unit is therefore replaced by ef bf bd, and the second still makes U+10000 with the low one.
  const std::vector<Utf8Case> cases = {
      {"empty", u"", ""},
      {"ASCII, highest", u"A\u007f", "41 7f"},
      {"two octets", u"\u0080\u07ff", "c2 80 df bf"},
      {"three octets", u"\u0800\uffff", "e0 a0 80 ef bf bf"},
      {"a message of the system", u"\u0424\u0430\u0439\u043b.", "d0 a4 d0 b0 d0 b9 d0 bb 2e"},
      {"pair, lowest", u"\U00010000", "f0 90 80 80"},
      {"pair, highest", u"\U0010ffff", "f4 8f bf bf"},
      {"high surrogate at the end", u"A\xd800", "41 ef bf bd"},
      {"high surrogate before ASCII", std::u16string{0xd800, u'A'}, "ef bf bd 41"},
      {"low surrogate alone", std::u16string{0xdc00}, "ef bf bd"},
      {"pair in the wrong order", std::u16string{0xdc00, 0xd800}, "ef bf bd ef bf bd"},
      {"two highs, then a low", std::u16string{0xd800, 0xd800, 0xdc00}, "ef bf bd f0 90 80 80"},
  };
  for (const Utf8Case& row : cases) {
    SCOPED_TRACE(row.label + ": " + unitsHex(row.units));
    EXPECT_EQ(utf8FromUtf16(row.units), octetText(row.octets));
  }
}

}  // namespace
}  // namespace certlist::testing
