#include "platform/json_get_entries.h"

#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

namespace certlist {

namespace {

using Json = nlohmann::json;

constexpr const char* kNotGetEntries = "not a JSON object with \"entries\"";
constexpr const char* kEntriesNotArray = "\"entries\" is not an array";
constexpr const char* kTwoEntries = "two \"entries\" in the JSON object";
constexpr const char* kSyntaxError = "JSON syntax error at octet ";
constexpr const char* kTokenTooLong = "JSON token longer than ";
constexpr const char* kNestedTooDeep = "JSON nested deeper than ";
constexpr const char* kAtOctet = " at octet ";
constexpr const char* kOctetsAtOctet = " octets at octet ";
constexpr const char* kEntry = "entry ";
constexpr const char* kNotAnObject = ": not an object";
constexpr const char* kNo = ": no ";
constexpr const char* kTwo = ": two ";
constexpr const char* kNotAString = " is not a string";

constexpr std::string_view kEntriesName = "entries";
constexpr std::string_view kLeafInputName = "leaf_input";
constexpr std::string_view kExtraDataName = "extra_data";

// Thrown through the parser when the stream stops early: the parser would otherwise report an
// end inside the token, and build its message from a copy of the whole token, which may be
// tens of MiB.
struct StreamStopped {};

// Where the parser stands in its input, as the events ask it once a token has ended.
class JsonPlace {
 public:
  // A token has ended: the count towards the longest starts again.
  virtual void tokenEnded() = 0;
  // Where the next octet stands, from the start of the input.
  [[nodiscard]] virtual std::uint64_t offset() const = 0;

 protected:
  ~JsonPlace() = default;
};

// The stream as the parser reads it: one octet at a time from the front of the window, taken as
// it is read, so that the window's buffer is all the reading holds of the file. It stops early
// when the source fails or a token runs too long, keeps the reason and throws StreamStopped.
class JsonStream final : public JsonPlace {
 public:
  JsonStream(OctetWindow& window, std::size_t mostTokenOctets)
      : window_(window), mostTokenOctets_(mostTokenOctets) {}

  // Whether the stream has ended. Throws StreamStopped when the reading stops instead.
  bool atEnd() {
    if (window_.front().empty()) {
      if (Check filled = window_.fill(1); !filled.ok()) {
        stopped_ = StreamFailure(std::move(filled.failure()));
        throw StreamStopped();
      }
      if (window_.front().empty()) return true;
    }
    if (sinceToken_ >= mostTokenOctets_) {
      stopped_ = StreamFailure(Failure(kTokenTooLong + std::to_string(mostTokenOctets_) +
                                       kOctetsAtOctet + std::to_string(window_.offset())),
                               window_.offset());
      throw StreamStopped();
    }
    return false;
  }

  // The next octet; only after atEnd() said there is one.
  char current() const { return static_cast<char>(window_.front()[0]); }

  void advance() {
    window_.take(1);
    ++sinceToken_;
  }

  void tokenEnded() override { sinceToken_ = 0; }
  std::uint64_t offset() const override { return window_.offset(); }

  // Why the reading stopped before the end of the stream, after StreamStopped.
  StreamFailure& stopped() { return *stopped_; }

 private:
  OctetWindow& window_;
  const std::size_t mostTokenOctets_;
  std::size_t sinceToken_ = 0;
  std::optional<StreamFailure> stopped_;
};

// A source of octets (a JsonStream or a JsonDocument) as the single-pass iterator pair the
// parser reads from; a default-made one is the end.
template <typename Source>
class ParserOctets {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = char;

  ParserOctets() = default;
  explicit ParserOctets(Source& source) : source_(&source) {}

  char operator*() const { return source_->current(); }
  ParserOctets& operator++() {
    source_->advance();
    return *this;
  }
  bool operator==(const ParserOctets& other) const { return atEnd() == other.atEnd(); }

 private:
  bool atEnd() const { return source_ == nullptr || source_->atEnd(); }

  Source* source_ = nullptr;
};

// A document held whole as the parser reads it: a view that its octets' iterators move forward.
// Its size bounds every token: nothing is held twice but the token the parser builds.
class JsonDocument final : public JsonPlace {
 public:
  explicit JsonDocument(Bytes octets) : rest_(octets), size_(octets.size()) {}

  void tokenEnded() override {}
  std::uint64_t offset() const override { return size_ - rest_.size(); }

  bool atEnd() const { return rest_.empty(); }
  // The next octet; only when not atEnd().
  char current() const { return static_cast<char>(rest_[0]); }
  void advance() { rest_ = rest_.subspan(1); }

 private:
  Bytes rest_;
  const std::size_t size_;
};

// The parser's events, read as a get-entries response: a state for where the reading stands
// among the three levels it knows, and a count of depth for what it skips, never a recursion.
class GetEntriesEvents {
 public:
  GetEntriesEvents(JsonPlace& stream, std::uint64_t start, const GetEntriesVisitor& visit)
      : stream_(stream), start_(start), visit_(visit) {}

  bool null() { return value(Kind::kScalar); }
  bool boolean(bool) { return value(Kind::kScalar); }
  bool number_integer(Json::number_integer_t) { return value(Kind::kScalar); }
  bool number_unsigned(Json::number_unsigned_t) { return value(Kind::kScalar); }
  bool number_float(Json::number_float_t, const Json::string_t&) { return value(Kind::kScalar); }
  bool binary(Json::binary_t&) { return value(Kind::kScalar); }
  bool string(Json::string_t& text) { return value(Kind::kString, &text); }
  bool start_object(std::size_t) { return value(Kind::kObject); }
  bool start_array(std::size_t) { return value(Kind::kArray); }
  bool key(Json::string_t& name);
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&);

  std::uint64_t elements() const { return elements_; }
  std::optional<StreamFailure>& failure() { return failure_; }

 private:
  enum class Kind { kScalar, kString, kObject, kArray };
  // Where the reading stands outside skipped values.
  enum class Place { kBeforeTop, kInTop, kInEntries, kInElement, kAfterTop };
  // The member whose value comes next.
  enum class Member { kEntries, kLeafInput, kExtraData, kOther };

  bool value(Kind kind, Json::string_t* text = nullptr);
  bool close();
  // Stops the reading with a fault of the input where the stream stands.
  bool fail(std::string text) {
    failure_ = StreamFailure(Failure(std::move(text)), stream_.offset());
    return false;
  }
  std::string entryText(const std::string& what) const {
    return kEntry + std::to_string(elements_) + what;
  }

  JsonPlace& stream_;
  const std::uint64_t start_;
  const GetEntriesVisitor& visit_;
  Place place_ = Place::kBeforeTop;
  Member member_ = Member::kOther;
  std::size_t depth_ = 0;     // containers open, skipped ones included
  std::size_t skipping_ = 0;  // containers open inside a skipped value
  bool entriesSeen_ = false;
  std::string leafInput_;
  std::string extraData_;
  bool haveLeafInput_ = false;
  bool haveExtraData_ = false;
  std::uint64_t elements_ = 0;
  std::optional<StreamFailure> failure_;
};

bool GetEntriesEvents::value(Kind kind, Json::string_t* text) {
  stream_.tokenEnded();
  const bool container = kind == Kind::kObject || kind == Kind::kArray;
  if (container && ++depth_ > kMostJsonNesting) {
    // The container's opening octet has been read: the offset names it.
    return fail(kNestedTooDeep + std::to_string(kMostJsonNesting) + kAtOctet +
                std::to_string(stream_.offset() - 1));
  }
  if (skipping_ > 0) {
    if (container) ++skipping_;
    return true;
  }
  switch (place_) {
    case Place::kBeforeTop:
      if (kind != Kind::kObject) return fail(kNotGetEntries);
      place_ = Place::kInTop;
      return true;
    case Place::kInTop:
      if (member_ == Member::kEntries) {
        if (kind != Kind::kArray) return fail(kEntriesNotArray);
        place_ = Place::kInEntries;
        return true;
      }
      break;
    case Place::kInEntries:
      if (kind != Kind::kObject) return fail(entryText(kNotAnObject));
      place_ = Place::kInElement;
      haveLeafInput_ = false;
      haveExtraData_ = false;
      return true;
    case Place::kInElement:
      if (member_ == Member::kLeafInput || member_ == Member::kExtraData) {
        const bool leaf = member_ == Member::kLeafInput;
        if (kind != Kind::kString) {
          return fail(
              entryText(": " + std::string(leaf ? kLeafInputName : kExtraDataName) + kNotAString));
        }
        // The parser's buffer and this one trade places: neither is copied.
        (leaf ? leafInput_ : extraData_).swap(*text);
        (leaf ? haveLeafInput_ : haveExtraData_) = true;
        return true;
      }
      break;
    case Place::kAfterTop:
      break;
  }
  // The value of a member not read: a container is skipped to its end.
  if (container) skipping_ = 1;
  return true;
}

bool GetEntriesEvents::key(Json::string_t& name) {
  stream_.tokenEnded();
  if (skipping_ > 0) return true;
  member_ = Member::kOther;
  if (place_ == Place::kInTop && name == kEntriesName) {
    if (entriesSeen_) return fail(kTwoEntries);
    entriesSeen_ = true;
    member_ = Member::kEntries;
  } else if (place_ == Place::kInElement && (name == kLeafInputName || name == kExtraDataName)) {
    const bool leaf = name == kLeafInputName;
    if (leaf ? haveLeafInput_ : haveExtraData_) return fail(entryText(kTwo + name));
    member_ = leaf ? Member::kLeafInput : Member::kExtraData;
  }
  return true;
}

bool GetEntriesEvents::close() {
  stream_.tokenEnded();
  --depth_;
  if (skipping_ > 0) {
    --skipping_;
    return true;
  }
  switch (place_) {
    case Place::kInElement: {
      if (!haveLeafInput_) return fail(entryText(kNo + std::string(kLeafInputName)));
      if (!haveExtraData_) return fail(entryText(kNo + std::string(kExtraDataName)));
      StreamCheck visited = visit_(GetEntriesElement{elements_, leafInput_, extraData_});
      if (!visited.ok()) {
        failure_ = std::move(visited.failure());
        return false;
      }
      ++elements_;
      place_ = Place::kInEntries;
      return true;
    }
    case Place::kInEntries:
      place_ = Place::kInTop;
      return true;
    case Place::kInTop:
      if (!entriesSeen_) return fail(kNotGetEntries);
      place_ = Place::kAfterTop;
      return true;
    case Place::kBeforeTop:
    case Place::kAfterTop:
      break;
  }
  return true;
}

bool GetEntriesEvents::parse_error(std::size_t position, const std::string&,
                                   const nlohmann::detail::exception&) {
  // position counts the octets read, the one at fault (or the end) included.
  const std::uint64_t at = start_ + (position == 0 ? 0 : position - 1);
  failure_ = StreamFailure(Failure(kSyntaxError + std::to_string(at)), at);
  return false;
}

}  // namespace

StreamResult<std::uint64_t> readGetEntriesJson(OctetWindow& window, const GetEntriesVisitor& visit,
                                               std::size_t mostTokenOctets) {
  JsonStream stream(window, mostTokenOctets);
  GetEntriesEvents events(stream, window.offset(), visit);
  try {
    if (!Json::sax_parse(ParserOctets(stream), ParserOctets<JsonStream>(), &events)) {
      return std::move(*events.failure());
    }
  } catch (const StreamStopped&) {
    return std::move(stream.stopped());
  }
  return events.elements();
}

StreamResult<std::uint64_t> readGetEntriesJson(Bytes document, const GetEntriesVisitor& visit) {
  JsonDocument octets(document);
  GetEntriesEvents events(octets, 0, visit);
  if (!Json::sax_parse(ParserOctets(octets), ParserOctets<JsonDocument>(), &events)) {
    return std::move(*events.failure());
  }
  return events.elements();
}

}  // namespace certlist
