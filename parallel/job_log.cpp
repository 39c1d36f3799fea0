/*
 * Cuts a job log into lines and tab-separated fields and keeps the lines whose three numbers
 * parse, which is also how the heading drops out.
 */
#include "parallel/job_log.h"

#include <charconv>

namespace certlist {

namespace {

constexpr std::size_t kSequenceField = 0;
constexpr std::size_t kHostField = 1;
constexpr std::size_t kExitValueField = 6;
constexpr std::size_t kSignalField = 7;
// One past the highest column used; it must grow if a later column is read.
constexpr std::size_t kFieldsRead = 8;

// The number must fill the whole field: "12" passes, while "12x", an empty field and a value too
// large for the type do not.
template <typename Number>
bool number(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::vector<JobTry> readJobLog(std::string_view text) {
  std::vector<JobTry> tries;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;  // a line still being written
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::string_view fields[kFieldsRead];
    std::size_t count = 0;
    // A field counts only once a tab closes it. The rest of the line, with the command and any
    // tabs in it, stays unsplit.
    while (count < kFieldsRead) {
      const std::size_t tab = line.find('\t');
      if (tab == std::string_view::npos) break;
      fields[count++] = line.substr(0, tab);
      line.remove_prefix(tab + 1);
    }
    JobTry entry;
    if (count < kFieldsRead || !number(fields[kSequenceField], entry.sequence) ||
        !number(fields[kExitValueField], entry.exitValue) ||
        !number(fields[kSignalField], entry.signal)) {
      continue;
    }
    entry.host = std::string(fields[kHostField]);
    tries.push_back(std::move(entry));
  }
  return tries;
}

}  // namespace certlist
