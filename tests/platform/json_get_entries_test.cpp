#include "platform/json_get_entries.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/der_builder.h"
#include "support/shards_in_memory.h"

namespace certlist::testing {
namespace {

// What a reading gave: each element as "INDEX LEAF_INPUT EXTRA_DATA", then the failure's text
// (empty when it read to the end) and whether the failure has a place.
struct JsonRead {
  std::vector<std::string> elements;
  std::string failure;
  bool placed = false;
  std::uint64_t count = 0;
};

// A visitor that writes each element into read as "INDEX LEAF_INPUT EXTRA_DATA".
GetEntriesVisitor collectInto(JsonRead& read) {
  return [&read](const GetEntriesElement& element) -> StreamCheck {
    read.elements.push_back(std::to_string(element.index) + " " + std::string(element.leafInput) +
                            " " + std::string(element.extraData));
    return {};
  };
}

// read with how the reading ended: the count, or the failure and whether it has a place.
JsonRead withOutcome(JsonRead read, const StreamResult<std::uint64_t>& got) {
  if (got.ok()) {
    read.count = got.value();
  } else {
    read.failure = got.failure().failure.text;
    read.placed = got.failure().at.has_value();
  }
  return read;
}

JsonRead readJson(const std::string& json, std::size_t piece, std::size_t windowSize,
                  std::size_t mostTokenOctets = kMostJsonTokenOctets,
                  std::optional<std::size_t> failAtRead = {}) {
  const Octets input = text(json);
  PieceSource source(view(input), piece, failAtRead);
  std::vector<std::uint8_t> buffer(windowSize);
  OctetWindow window(source, buffer);
  JsonRead read;
  auto got = readGetEntriesJson(window, collectInto(read), mostTokenOctets);
  return withOutcome(std::move(read), got);
}

struct JsonRow {
  std::string label;
  std::string json;
  std::vector<std::string> elements;  // handed on, also before a failure
  std::string failure;                // the whole text, or empty
};

void PrintTo(const JsonRow& row, std::ostream* out) {
  *out << row.label;
}

// The same read from the whole document in memory.
JsonRead readWholeJson(const std::string& json) {
  const Octets input = text(json);
  JsonRead read;
  auto got = readGetEntriesJson(view(input), collectInto(read));
  return withOutcome(std::move(read), got);
}

// read is what row expects: its elements, and its count or its failure with a place.
void expectRead(const JsonRead& read, const JsonRow& row) {
  EXPECT_EQ(read.elements, row.elements);
  EXPECT_EQ(read.failure, row.failure);
  if (row.failure.empty()) {
    EXPECT_EQ(read.count, row.elements.size());
  } else {
    EXPECT_TRUE(read.placed);
  }
}

class GetEntriesJsonTest : public ::testing::TestWithParam<JsonRow> {};

// Every row through windows of one octet to a whole file, fed in pieces of one octet to whole,
// and from the whole file in memory.
TEST_P(GetEntriesJsonTest, HandsOnElementsInOrderOrFailsWithItsText) {
  const JsonRow& row = GetParam();
  {
    SCOPED_TRACE(row.label + ", whole in memory: " + row.json.substr(0, 200));
    expectRead(readWholeJson(row.json), row);
  }
  for (const std::size_t window : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 16}) {
      SCOPED_TRACE(row.label + ", window " + std::to_string(window) + ", pieces of " +
                   std::to_string(piece) + ": " + row.json.substr(0, 200));
      expectRead(readJson(row.json, piece, window), row);
    }
  }
}

const std::string kOne = R"({"leaf_input": "AAEC", "extra_data": "AwQF"})";
const std::string kTwo = R"({"leaf_input": "BgcI", "extra_data": ""})";

// Nested n deep: n arrays around a zero.
std::string nested(std::size_t n) {
  return std::string(n, '[') + "0" + std::string(n, ']');
}

INSTANTIATE_TEST_SUITE_P(
    Reads, GetEntriesJsonTest,
    ::testing::Values(
        // What a log answers, and the same laid out otherwise.
        JsonRow{"two entries",
                R"({"entries": [)" + kOne + "," + kTwo + "]}",
                {"0 AAEC AwQF", "1 BgcI "},
                ""},
        JsonRow{"no white space",
                R"({"entries":[{"leaf_input":"AA==","extra_data":"AB=="}]})",
                {"0 AA== AB=="},
                ""},
        JsonRow{"white space everywhere and a byte order mark",
                "\xEF\xBB\xBF \n\t{ \r\n\"entries\" :\n[ {\"extra_data\"\t:\"B\" ,\n"
                "\"leaf_input\" : \"A\" } ] }\n\n",
                {"0 A B"},
                ""},
        JsonRow{"members in another order",
                R"({"entries": [{"extra_data": "Eg==", "leaf_input": "EQ=="}]})",
                {"0 EQ== Eg=="},
                ""},
        JsonRow{"no entries at all", R"({"entries": []})", {}, ""},
        // Members not read are skipped whatever they hold, names that matter elsewhere included.
        JsonRow{"unknown members with nested arrays and objects",
                R"({"before": {"entries": [{"leaf_input": 1}], "x": [[[{}]], {"a": [null]}]},)"
                R"( "entries": [{"index": [1, {"leaf_input": ["no"]}], "leaf_input": "AQ==",)"
                R"( "meta": {"extra_data": {"extra_data": 2}}, "extra_data": "Ag==",)"
                R"( "z": [true, false, null, -1.5e3, 18446744073709551615, "s"]}],)"
                R"( "after": [{"entries": "no"}]})",
                {"0 AQ== Ag=="},
                ""},
        JsonRow{"a number where a string would be, in an unknown member",
                R"({"count": 1, "entries": [{"leaf_input": "AQ==", "extra_data": "Ag==", )"
                R"("leaf_index": 7}]})",
                {"0 AQ== Ag=="},
                ""},
        // Escapes are undone: "\/" is JSON's own spelling of a solidus.
        JsonRow{
            "escaped characters in the base64",
            R"({"entries": [{"leaf_input": "ab\/cd\/\/", "extra_data": "\u0041\u0042\u002F=\n"}]})",
            {"0 ab/cd// AB/=\n"},
            ""},
        // Plain up to its last string, which is read again by the parser from the start.
        JsonRow{"an escape in the last string",
                R"({"entries": [)" + kOne + R"(, {"leaf_input": "AA==", "extra_data": "A\/"}]})",
                {"0 AAEC AwQF", "1 AA== A/"},
                ""},
        JsonRow{"a space in a string and an empty one",
                R"({"entries": [{"extra_data": "", "leaf_input": "A A"}]})",
                {"0 A A "},
                ""},
        JsonRow{"escaped member names",
                R"({"entr\u0069es": [{"leaf_\u0069nput": "AQ==", "extra\u005fdata": "Ag=="}]})",
                {"0 AQ== Ag=="},
                ""},
        // The deepest nesting taken, and one deeper: the top object holds the arrays.
        JsonRow{"nested 10000 deep", R"({"entries": [], "x": )" + nested(9999) + "}", {}, ""},
        JsonRow{"nested 10001 deep",
                R"({"entries": [], "x": )" + nested(10000) + "}",
                {},
                "JSON nested deeper than 10000 at octet " + std::to_string(21 + 9999)},
        // What is not a get-entries response.
        JsonRow{
            "a top-level array", R"([{"entries": []}])", {}, "not a JSON object with \"entries\""},
        JsonRow{"a top-level string", R"("entries")", {}, "not a JSON object with \"entries\""},
        JsonRow{"an empty object", "{}", {}, "not a JSON object with \"entries\""},
        JsonRow{"no entries",
                R"({"entry": [], "x": {"entries": []}})",
                {},
                "not a JSON object with \"entries\""},
        JsonRow{"entries that is no array",
                R"({"entries": {"leaf_input": "AA=="}})",
                {},
                "\"entries\" is not an array"},
        JsonRow{"entries null", R"({"entries": null})", {}, "\"entries\" is not an array"},
        JsonRow{"entries twice",
                R"({"entries": [], "x": 1, "entries": []})",
                {},
                "two \"entries\" in the JSON object"},
        // Elements at fault, named by their index; those before are handed on.
        JsonRow{"an element that is no object",
                R"({"entries": [)" + kOne + R"(, "AQ=="]})",
                {"0 AAEC AwQF"},
                "entry 1: not an object"},
        JsonRow{"no leaf_input",
                R"({"entries": [)" + kOne + R"(, {"extra_data": "AA=="}]})",
                {"0 AAEC AwQF"},
                "entry 1: no leaf_input"},
        JsonRow{"no extra_data",
                R"({"entries": [{"leaf_input": "AA==", "extra": "AA=="}]})",
                {},
                "entry 0: no extra_data"},
        JsonRow{"an empty element", R"({"entries": [{}]})", {}, "entry 0: no leaf_input"},
        JsonRow{"leaf_input a number",
                R"({"entries": [{"leaf_input": 5, "extra_data": ""}]})",
                {},
                "entry 0: leaf_input is not a string"},
        JsonRow{"extra_data null",
                R"({"entries": [{"leaf_input": "", "extra_data": null}]})",
                {},
                "entry 0: extra_data is not a string"},
        JsonRow{"extra_data an array",
                R"({"entries": [{"leaf_input": "", "extra_data": ["A"]}]})",
                {},
                "entry 0: extra_data is not a string"},
        JsonRow{"leaf_input twice",
                R"({"entries": [{"leaf_input": "AA==", "leaf_input": "AA==", "extra_data": ""}]})",
                {},
                "entry 0: two leaf_input"},
        JsonRow{"extra_data twice",
                R"({"entries": [{"extra_data": "", "leaf_input": "", "extra_data": ""}]})",
                {},
                "entry 0: two extra_data"},
        // Syntax, at the offset of the octet at fault, or at the end of a file cut short.
        JsonRow{"a file cut short inside a string",
                R"({"entries": [)" + kOne + R"(, {"leaf_input": "AA)",
                {"0 AAEC AwQF"},
                "JSON syntax error at octet " + std::to_string(13 + kOne.size() + 20)},
        JsonRow{"a file cut short after an element",
                R"({"entries": [)" + kOne,
                {"0 AAEC AwQF"},
                "JSON syntax error at octet " + std::to_string(13 + kOne.size())},
        JsonRow{"a closing brace where a value belongs",
                R"({"entries": [})",
                {},
                "JSON syntax error at octet 13"},
        JsonRow{"a trailing comma", R"({"entries": [], })", {}, "JSON syntax error at octet 16"},
        JsonRow{
            "text after the object", R"({"entries": []} x)", {}, "JSON syntax error at octet 16"},
        JsonRow{"two objects",
                R"({"entries": []}{"entries": []})",
                {},
                "JSON syntax error at octet 15"},
        JsonRow{"a control character in a string",
                "{\"entries\": [\"A\x01\"]}",
                {},
                "JSON syntax error at octet 15"},
        JsonRow{"an octet that is not UTF-8 in a string",
                "{\"x\": \"\xFF\", \"entries\": []}",
                {},
                "JSON syntax error at octet 7"},
        JsonRow{"a single-quoted string", R"({'entries': []})", {}, "JSON syntax error at octet 1"},
        JsonRow{"a comment", "{\"entries\": [] /* none */}", {}, "JSON syntax error at octet 15"},
        JsonRow{"empty", "", {}, "JSON syntax error at octet 0"}));

// A token longer than the most allowed stops the reading at the octet that would exceed it.
// The count runs from the end of the token before: after "x" come ':', '"', the characters and
// the closing '"'.
TEST(GetEntriesJson, RefusesATokenLongerThanTheMost) {
  constexpr std::size_t kMost = 20;
  const std::string head = R"({"entries": [], "x":)";
  const struct {
    std::string value;
    std::string failure;
  } rows[] = {
      {'"' + std::string(17, 'A') + '"', ""},
      {'"' + std::string(18, 'A') + '"',
       "JSON token longer than 20 octets at octet " + std::to_string(head.size() + 19)},
      {std::string(18, '1'), ""},
      // A number ends only at the octet after it, which is read before the number counts.
      {std::string(19, '1'),
       "JSON token longer than 20 octets at octet " + std::to_string(head.size() + 19)},
      {std::string(20, '1'),
       "JSON token longer than 20 octets at octet " + std::to_string(head.size() + 19)},
      // White space counts: it is held by nothing, but it is read.
      {std::string(19, ' ') + "1",
       "JSON token longer than 20 octets at octet " + std::to_string(head.size() + 19)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    const JsonRead read = readJson(head + row.value + "}", 1, 7, kMost);
    EXPECT_EQ(read.failure, row.failure);
    if (!row.failure.empty()) {
      EXPECT_TRUE(read.placed);
    }
  }
  // Strings of the elements count alike.
  const JsonRead read = readJson(
      R"({"entries": [{"leaf_input": ")" + std::string(40, 'A') + R"(", "extra_data": ""}]})", 64,
      64, kMost);
  EXPECT_EQ(read.failure, "JSON token longer than 20 octets at octet 46");
  EXPECT_TRUE(read.elements.empty());
}

// The source's failure and the visitor's come back as they are.
TEST(GetEntriesJson, HandsBackTheSourcesAndTheVisitorsFailures) {
  const std::string json = R"({"entries": [)" + kOne + "," + kTwo + "]}";
  const JsonRead failedRead = readJson(json, 8, 64, kMostJsonTokenOctets, 3);
  EXPECT_EQ(failedRead.failure, "read bundle: Input/output error");
  EXPECT_FALSE(failedRead.placed);
  EXPECT_TRUE(failedRead.elements.empty());

  const Octets input = text(json);
  PieceSource source(view(input), 5);
  std::vector<std::uint8_t> buffer(16);
  OctetWindow window(source, buffer);
  std::vector<std::uint64_t> visited;
  auto got = readGetEntriesJson(window, [&](const GetEntriesElement& element) -> StreamCheck {
    visited.push_back(element.index);
    if (element.index == 1) return StreamFailure(Failure("write cert.der: No space left"));
    return {};
  });
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.failure().failure.text, "write cert.der: No space left");
  EXPECT_FALSE(got.failure().at.has_value());
  EXPECT_EQ(visited, (std::vector<std::uint64_t>{0, 1}));
}

}  // namespace
}  // namespace certlist::testing
