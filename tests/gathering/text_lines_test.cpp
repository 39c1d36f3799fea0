/*
 * Checks that TextLines cuts the same numbered lines from a text however the input arrives.
 * linesOf feeds the text through a PieceSource and an OctetWindow, then joins the pieces of each
 * line again. The test repeats every row over several piece and window sizes and compares the
 * joined lines with the expected ones.
 */
#include "gathering/text_lines.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/shards_in_memory.h"

namespace certlist {
namespace {

using testing::Octets;
using testing::PieceSource;
using testing::text;
using testing::view;

// The lines a text gives, each as "NUMBER:TEXT", pieces joined; and whether every first piece
// held kLineHead octets or its whole line.
struct Lines {
  std::vector<std::string> lines;
  bool headsWhole = true;
};

Lines linesOf(const Octets& input, std::size_t piece, std::size_t window) {
  PieceSource source(view(input), piece);
  std::vector<std::uint8_t> buffer(window);
  OctetWindow octets(source, buffer);
  TextLines lines(octets);
  Lines result;
  std::string current;
  LinePiece next;
  for (;;) {
    auto got = lines.next(next);
    if (!got.ok() || !got.value()) break;
    if (next.lineStart) {
      current = std::to_string(next.line) + ":";
      // A first piece may be shorter than kLineHead only if the line ends in it, as with the one
      // octet of "a".
      if (!next.lineEnd && next.octets.size() < kLineHead) result.headsWhole = false;
    }
    current += asText(next.octets);
    // An empty line is stored as well, as its number and a colon, such as "2:".
    if (next.lineEnd) result.lines.push_back(current);
  }
  return result;
}

struct LinesRow {
  std::string input;
  std::vector<std::string> lines;
};

// Only the first 40 octets are shown, since some rows hold several times kLineHead.
void PrintTo(const LinesRow& row, std::ostream* out) {
  *out << "input of " << row.input.size() << " octets: " << row.input.substr(0, 40);
}

class TextLinesTest : public ::testing::TestWithParam<LinesRow> {};

TEST_P(TextLinesTest, CutsLinesAtEveryLineEnd) {
  const LinesRow& row = GetParam();
  // With pieces of one octet, CR and LF arrive in separate reads and must still count as one line
  // end.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
    // The small window has two octets beyond the head, as many as CR LF takes.
    for (const std::size_t window : {kLineHead + 2, std::size_t{4096}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + ", window " + std::to_string(window));
      const Lines lines = linesOf(text(row.input), piece, window);
      EXPECT_EQ(lines.lines, row.lines);
      EXPECT_TRUE(lines.headsWhole);
    }
  }
}

// Longer than the small window for any kLineHead, since 3 * kLineHead + 5 exceeds kLineHead + 2.
const std::string kLong(3 * kLineHead + 5, 'A');

INSTANTIATE_TEST_SUITE_P(
    LineEnds, TextLinesTest,
    ::testing::Values(LinesRow{"", {}}, LinesRow{"a", {"1:a"}}, LinesRow{"a\n", {"1:a"}},
                      LinesRow{"a\nb", {"1:a", "2:b"}},
                      // CR LF is one line end; CR alone and LF alone are one each.
                      LinesRow{"a\r\nb\r\n", {"1:a", "2:b"}}, LinesRow{"a\rb\r", {"1:a", "2:b"}},
                      LinesRow{"a\n\rb", {"1:a", "2:", "3:b"}},
                      LinesRow{"a\r\rb", {"1:a", "2:", "3:b"}}, LinesRow{"\r\n\r\n", {"1:", "2:"}},
                      LinesRow{"a\n\r\nb", {"1:a", "2:", "3:b"}},
                      // A line longer than the window comes in pieces, its head whole.
                      LinesRow{kLong + "\r\n" + kLong, {"1:" + kLong, "2:" + kLong}},
                      LinesRow{std::string(kLineHead - 1, 'x') + "\ry",
                               {"1:" + std::string(kLineHead - 1, 'x'), "2:y"}}));

}  // namespace
}  // namespace certlist
