#include "fuzz/listing_run_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_run.h"

namespace certlist::fuzzing {

namespace {

// The elements standing back to back in input, split over their outer lengths alone and apart
// from the reader under test; nullopt when they do not fill it exactly. A listed input holds
// DER certificates only, so one-octet identifiers and definite lengths suffice.
std::optional<std::vector<Bytes>> topLevelElements(Bytes input) {
  std::vector<Bytes> elements;
  while (!input.empty()) {
    if (input.size() < 2) return std::nullopt;
    const std::uint8_t first = input[1];
    std::size_t header = 2;
    std::size_t length = first;
    if (first >= 0x80) {
      const std::size_t lengthOctets = first & 0x7Fu;
      if (lengthOctets == 0 || lengthOctets > sizeof(std::size_t) ||
          lengthOctets > input.size() - header) {
        return std::nullopt;
      }
      length = 0;
      for (std::size_t i = 0; i < lengthOctets; ++i) length = (length << 8) | input[header + i];
      header += lengthOctets;
    }
    if (length > input.size() - header) return std::nullopt;
    elements.push_back(input.first(header + length));
    input = input.subspan(header + length);
  }
  return elements;
}

// "[subject]: " then 64 lowercase hexadecimal digits and one line feed. The subject text may
// hold any octet, line feeds included, so only its ends are checked.
bool isOneDigestLine(std::string_view line) {
  constexpr std::size_t kTail = 3 + 64 + 1;  // "]: " digest "\n"
  if (line.size() < 1 + kTail || line.front() != '[' || !line.ends_with('\n')) return false;
  const std::string_view tail = line.substr(line.size() - kTail);
  if (!tail.starts_with("]: ")) return false;
  for (const char c : tail.substr(3, 64)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// A listed run against each of its certificates listed alone: every one gives one line, and
// the listing is those lines in order.
std::string listingProblem(Bytes input, std::string_view output) {
  const auto elements = topLevelElements(input);
  if (!elements) return "a run listed input that is not whole elements back to back";
  std::string lines;
  for (std::size_t i = 0; i < elements->size(); ++i) {
    MemoryStreams alone;
    const int status = listCertificates((*elements)[i], alone);
    const std::string which = "certificate " + std::to_string(i + 1);
    if (status != kExitListed || !alone.error.empty()) return which + " fails when listed alone";
    if (!isOneDigestLine(alone.output)) return which + " does not list as \"[subject]: digest\"";
    lines += alone.output;
  }
  if (lines != output) return "the listing is not the certificates' own lines in order";
  return {};
}

// Takes the decimal number at the front of text; nullopt when none is there or it overflows.
std::optional<std::size_t> takeNumber(std::string_view& text) {
  std::size_t digits = 0;
  std::size_t number = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    const auto digit = static_cast<std::size_t>(text[digits] - '0');
    if (number > (SIZE_MAX - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return number;
}

bool takePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// The trace of a certificate that did not decode: "certificate INDEX at octet OFFSET, counting
// from 0", at most one line of hint, then "trace:". OFFSET must lie inside the input with INDEX
// whole elements before it, which the certificates before the failing one are.
std::string traceProblem(Bytes input, std::string_view trace) {
  constexpr const char* kNotNamed = "the trace does not begin by naming the certificate";
  if (!takePrefix(trace, "certificate ")) return kNotNamed;
  const auto index = takeNumber(trace);
  if (!index || !takePrefix(trace, " at octet ")) return kNotNamed;
  const auto offset = takeNumber(trace);
  if (!offset || !takePrefix(trace, ", counting from 0\n")) return kNotNamed;
  if (*offset >= input.size()) return "the named certificate's offset is past the input";
  const auto before = topLevelElements(input.first(*offset));
  if (!before || before->size() != *index) {
    return "the named certificate's index and offset do not agree with the input";
  }
  if (!trace.starts_with("trace:\n")) {
    const std::size_t hintEnd = trace.find('\n');
    trace.remove_prefix(hintEnd + 1);
    if (!trace.starts_with("trace:\n"))
      return "more than one line between the certificate and its trace";
  }
  return {};
}

}  // namespace

std::string listingRunProblem(Bytes input) {
  MemoryStreams streams;
  const int status = listCertificates(input, streams);
  if (status == kExitListed) {
    if (!streams.error.empty()) return "a listed run wrote to standard error";
    return listingProblem(input, streams.output);
  }
  if (status != kExitNothingListed) return "exit status " + std::to_string(status);
  if (!streams.output.empty()) return "a failed run wrote to standard output";
  const std::string_view error = streams.error;
  const bool reportsACertificateText =
      error.starts_with("panic: x509: ") || error.starts_with("panic: parsing time \"");
  if (!reportsACertificateText) return "the report does not start with a certificate diagnostic";
  const std::size_t emptyLine = error.find("\n\n");
  if (emptyLine == std::string_view::npos || !error.ends_with('\n')) {
    return "the report is not one diagnostic followed by its trace";
  }
  return traceProblem(input, error.substr(emptyLine + 2));
}

std::string listingTranscript(Bytes input) {
  MemoryStreams streams;
  const int status = listCertificates(input, streams);
  // The report up to its frames: the diagnostic, and the lines that name the certificate.
  const std::string head = streams.error.substr(0, streams.error.find("trace:\n"));
  return "exit " + std::to_string(status) + "\n" + head + "\n" +
         std::to_string(streams.output.size()) + " octets listed\n" + streams.output;
}

}  // namespace certlist::fuzzing
