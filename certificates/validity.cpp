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

// A run of decimal digits taken from the front of a time's content.
class DigitCursor {
 public:
  explicit DigitCursor(Bytes content) : rest_(content) {}

  // The value of the next n octets when they are all digits 0-9.
  [[nodiscard]] std::optional<int> digits(std::size_t n) {
    if (n > rest_.size()) return std::nullopt;
    int value = 0;
    for (const std::uint8_t octet : rest_.first(n)) {
      // One comparison: an octet below '0' wraps around to a large digit.
      const unsigned digit = static_cast<unsigned>(octet) - unsigned{'0'};
      if (digit > 9) return std::nullopt;
      value = value * 10 + static_cast<int>(digit);
    }
    rest_ = rest_.subspan(n);
    return value;
  }

  // The next octet, when there is one.
  [[nodiscard]] std::optional<std::uint8_t> octet() {
    if (rest_.empty()) return std::nullopt;
    const std::uint8_t value = rest_[0];
    rest_ = rest_.subspan(1);
    return value;
  }

  bool atEnd() const { return rest_.empty(); }

 private:
  Bytes rest_;
};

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
  DigitCursor cursor(content);
  TimeFields time;
  const auto year = cursor.digits(2);
  const auto month = cursor.digits(2);
  const auto day = cursor.digits(2);
  const auto hour = cursor.digits(2);
  const auto minute = cursor.digits(2);
  if (!year || !month || !day || !hour || !minute) return std::nullopt;
  // RFC 5280 4.1.2.5.1: YY below 50 is 20YY, otherwise 19YY.
  time.year = *year < 50 ? 2000 + *year : 1900 + *year;
  time.month = *month;
  time.day = *day;
  time.hour = *hour;
  time.minute = *minute;
  if (hasSeconds) {
    const auto second = cursor.digits(2);
    if (!second) return std::nullopt;
    time.second = *second;
  }
  const auto zone = cursor.octet();
  if (zone == 'Z') return cursor.atEnd() ? std::optional(time) : std::nullopt;
  if (zone != '+' && zone != '-') return std::nullopt;
  const auto offsetHours = cursor.digits(2);
  const auto offsetMinutes = cursor.digits(2);
  if (!offsetHours || !offsetMinutes || !cursor.atEnd()) return std::nullopt;
  time.offsetHours = *offsetHours;
  time.offsetMinutes = *offsetMinutes;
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
  DigitCursor cursor(content);
  const auto year = cursor.digits(4);
  const auto month = cursor.digits(2);
  const auto day = cursor.digits(2);
  const auto hour = cursor.digits(2);
  const auto minute = cursor.digits(2);
  const auto second = cursor.digits(2);
  if (!year || !month || !day || !hour || !minute || !second) return false;
  if (cursor.octet() != 'Z') return false;
  const TimeFields time{*year, *month, *day, *hour, *minute, *second, 0, 0};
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
