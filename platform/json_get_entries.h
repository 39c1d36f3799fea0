#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "basics/octet_window.h"

namespace certlist {

// One element of the "entries" array of an RFC 6962 get-entries response (RFC 6962 4.6): its
// place in the array, from 0, and its two members' strings as the JSON gives them, escapes
// undone, still in base64. The views hold until the visitor returns.
struct GetEntriesElement {
  std::uint64_t index = 0;
  std::string_view leafInput;
  std::string_view extraData;
};

// What readGetEntriesJson hands each element to. A failure stops the reading and comes back from
// readGetEntriesJson as it is: with a place for a fault of the input (its text naming the entry),
// without one for the failure of a sink.
using GetEntriesVisitor = std::function<StreamCheck(const GetEntriesElement&)>;

// The most octets the reading takes between two tokens' ends: one string, number or key, with
// the white space and punctuation before it. The longest string a response holds is an
// extra_data of a precert_entry, a pre_certificate and a precertificate_chain of at most
// 2^24-1 octets each: 32 MiB as octets, under 45 MiB as base64, which leaves room for escaped
// solidi ("\/"). The parser holds a string twice while it reads it, so this bounds what it
// holds at once whatever the file's size.
inline constexpr std::size_t kMostJsonTokenOctets = std::size_t{64} << 20;

// The deepest nesting taken in members the reading skips: a response holds objects in an array
// in an object, and anything unknown beside them is skipped, however deep, up to this.
inline constexpr std::size_t kMostJsonNesting = 10000;

// Reads the get-entries response that window streams, from its front to the end of the stream,
// and hands visit the elements of the top-level object's "entries" array in order, each once its
// object has ended. An element is an object with the strings "leaf_input" and "extra_data";
// other members, of the top-level object and of the elements, are skipped whatever they hold.
// Holds one token and one element at a time, never the document.
//
// Returns the number of elements. Fails with a fault of the input, with the octet offset in the
// stream where the reading stopped, and a text that names the place as a reader sees it:
//   "not a JSON object with \"entries\"" (another top-level value, or an object without it)
//   "\"entries\" is not an array", "two \"entries\" in the JSON object"
//   "JSON syntax error at octet N" (N the offset of the octet at fault, or the size at an end
//     that comes too early)
//   "JSON token longer than M octets at octet N" (M mostTokenOctets)
//   "JSON nested deeper than 10000 at octet N"
//   "entry N: not an object", "entry N: no leaf_input", "entry N: no extra_data",
//   "entry N: leaf_input is not a string", "entry N: two leaf_input" (and for extra_data)
// or with visit's failure, or with the source's failure, which has no place.
[[nodiscard]] StreamResult<std::uint64_t> readGetEntriesJson(
    OctetWindow& window, const GetEntriesVisitor& visit,
    std::size_t mostTokenOctets = kMostJsonTokenOctets);

// The same over a response held whole in memory (an answer as fetched), read in place: offsets
// count from document's first octet, and no token can be longer than the document, so none is
// refused as too long.
[[nodiscard]] StreamResult<std::uint64_t> readGetEntriesJson(Bytes document,
                                                             const GetEntriesVisitor& visit);

}  // namespace certlist
