#include "certificates/validity.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "basics/hex.h"
#include "der/der_reader.h"

namespace certlist {

namespace {

constexpr const char* kUnsupportedTimeFormat = "x509: unsupported time format";
constexpr const char* kMalformedUtcTime = "x509: malformed UTCTime";
constexpr const char* kMalformedGeneralizedTime = "x509: malformed GeneralizedTime";

// The UTCTime parser's own descriptions, raised inside "parsing time \"Q\": R".
constexpr const char* kBadFormat = "bad format";
constexpr const char* kMonthOutOfRange = "month out of range";
constexpr const char* kDayOutOfRange = "day out of range";
constexpr const char* kHourOutOfRange = "hour out of range";
constexpr const char* kMinuteOutOfRange = "minute out of range";
constexpr const char* kSecondOutOfRange = "second out of range";
constexpr const char* kZoneOffsetOutOfRange = "zone offset out of range";

// The value of the two octets at offset when both are digits 0-9, else -1. The forms below are
// told apart by their length first, so each field stands at a fixed offset that the length
// covers.
int twoDigits(Bytes content, std::size_t offset) {
  // One comparison each: an octet below '0' wraps around to a large digit.
  const unsigned tens = static_cast<unsigned>(content[offset]) - unsigned{'0'};
  const unsigned units = static_cast<unsigned>(content[offset + 1]) - unsigned{'0'};
  if (tens > 9 || units > 9) return -1;
  return static_cast<int>(10 * tens + units);
}

bool isLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && isLeapYear(year)) return 29;
  return kDays[month - 1];
}

// The fields of a time as written; second and offset are 0 where the form has none.
struct TimeFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetHours = 0;
  int offsetMinutes = 0;
};

// Which field of a well-formed time is out of range, in the order the parser tests them.
const char* firstFieldOutOfRange(const TimeFields& time) {
  if (time.month < 1 || time.month > 12) return kMonthOutOfRange;
  if (time.day < 1 || time.day > daysInMonth(time.year, time.month)) return kDayOutOfRange;
  if (time.hour > 23) return kHourOutOfRange;
  if (time.minute > 59) return kMinuteOutOfRange;
  if (time.second > 59) return kSecondOutOfRange;
  if (time.offsetHours > 23 || time.offsetMinutes > 59) return kZoneOffsetOutOfRange;
  return nullptr;
}

// X.680 47.3: YYMMDDhhmm[ss] then "Z" or an offset "+hhmm" / "-hhmm"; the four lengths 11, 13,
// 15 and 17 tell the forms apart. The fields when the content fits its form.
std::optional<TimeFields> parseUtcTimeForm(Bytes content) {
  const std::size_t size = content.size();
  if (size != 11 && size != 13 && size != 15 && size != 17) return std::nullopt;
  const bool hasSeconds = size == 13 || size == 17;
  const bool hasOffset = size == 15 || size == 17;
  const std::size_t zoneAt = hasSeconds ? 12 : 10;
  const int year = twoDigits(content, 0);
  TimeFields time;
  time.month = twoDigits(content, 2);
  time.day = twoDigits(content, 4);
  time.hour = twoDigits(content, 6);
  time.minute = twoDigits(content, 8);
  time.second = hasSeconds ? twoDigits(content, 10) : 0;
  if (year < 0 || time.month < 0 || time.day < 0 || time.hour < 0 || time.minute < 0 ||
      time.second < 0) {
    return std::nullopt;
  }
  // RFC 5280 4.1.2.5.1: YY below 50 is 20YY, otherwise 19YY.
  time.year = year < 50 ? 2000 + year : 1900 + year;
  const std::uint8_t zone = content[zoneAt];
  if (!hasOffset) return zone == 'Z' ? std::optional(time) : std::nullopt;
  if (zone != '+' && zone != '-') return std::nullopt;
  time.offsetHours = twoDigits(content, zoneAt + 1);
  time.offsetMinutes = twoDigits(content, zoneAt + 3);
  if (time.offsetHours < 0 || time.offsetMinutes < 0) return std::nullopt;
  return time;
}

// The content with every octet that is not printable ASCII, every quotation mark and every
// backslash written as \xHH, so no input octet reaches the report unescaped.
std::string quoteTimeContent(Bytes content) {
  std::string quoted;
  quoted.reserve(content.size());
  for (const std::uint8_t octet : content) {
    if (octet < 0x20 || octet > 0x7E || octet == '"' || octet == '\\') {
      quoted += "\\x";
      quoted += hexOctet(octet);
    } else {
      quoted += static_cast<char>(octet);
    }
  }
  return quoted;
}

Failure timeParsingFailure(Bytes content, const char* reason) {
  return Failure("parsing time \"" + quoteTimeContent(content) + "\": " + reason);
}

Check checkUtcTimeContent(Bytes content) {
  const auto time = parseUtcTimeForm(content);
  if (!time) return timeParsingFailure(content, kBadFormat);
  if (const char* reason = firstFieldOutOfRange(*time)) {
    return timeParsingFailure(content, reason);
  }
  return {};
}

// RFC 5280 4.1.2.5.2: YYYYMMDDHHMMSSZ exactly, no fraction and no offset.
bool isValidGeneralizedTimeContent(Bytes content) {
  if (content.size() != 15) return false;
  const int century = twoDigits(content, 0);
  const int yearInCentury = twoDigits(content, 2);
  const TimeFields time{100 * century + yearInCentury,
                        twoDigits(content, 4),
                        twoDigits(content, 6),
                        twoDigits(content, 8),
                        twoDigits(content, 10),
                        twoDigits(content, 12),
                        0,
                        0};
  if (century < 0 || yearInCentury < 0 || time.month < 0 || time.day < 0 || time.hour < 0 ||
      time.minute < 0 || time.second < 0) {
    return false;
  }
  if (content[14] != 'Z') return false;
  return firstFieldOutOfRange(time) == nullptr;
}

// Time ::= CHOICE { utcTime UTCTime, generalTime GeneralizedTime }
Check checkTime(DerReader& validity) {
  if (validity.nextIs(identifier::kUtcTime)) {
    const auto content = validity.readContent(identifier::kUtcTime);
    if (!content) return Failure(kMalformedUtcTime);
    return checkUtcTimeContent(*content);
  }
  if (validity.nextIs(identifier::kGeneralizedTime)) {
    const auto content = validity.readContent(identifier::kGeneralizedTime);
    if (!content || !isValidGeneralizedTimeContent(*content)) {
      return Failure(kMalformedGeneralizedTime);
    }
    return {};
  }
  return Failure(kUnsupportedTimeFormat);
}

}  // namespace

Check checkValidity(Bytes content) {
  DerReader validity(content);
  // notBefore Time
  if (Check notBefore = checkTime(validity); !notBefore.ok()) return notBefore;
  // notAfter Time
  return checkTime(validity);
}

}  // namespace certlist
