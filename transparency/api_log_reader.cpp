#include "transparency/api_log_reader.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <utility>

#include "basics/base64_decoder.h"
#include "basics/octet_window.h"
#include "platform/input_file.h"
#include "platform/json_get_entries.h"
#include "platform/json_log_answers.h"
#include "platform/sha256.h"
#include "transparency/consistency_proof.h"
#include "transparency/get_entries.h"
#include "transparency/inclusion_proof.h"
#include "transparency/level_tiles.h"
#include "transparency/signed_tree_head.h"

namespace certlist {

namespace {

constexpr const char* kGetSthPath = "ct/v1/get-sth";
constexpr const char* kGetEntriesPath = "ct/v1/get-entries?start=";
constexpr const char* kEndParameter = "&end=";
constexpr const char* kGetProofPath = "ct/v1/get-proof-by-hash?hash=";
constexpr const char* kTreeSizeParameter = "&tree_size=";
constexpr const char* kConsistencyPath = "ct/v1/get-sth-consistency?first=";
constexpr const char* kSecondParameter = "&second=";

constexpr const char* kDoesNotExtend = "the log does not extend the saved checkpoint: ";
constexpr const char* kGetProof = ": get-proof-by-hash: ";
constexpr const char* kGetConsistency = ": get-sth-consistency: ";
constexpr const char* kBadNode = "a node that is not base64 of 32 octets";
constexpr const char* kNoEntries = ": no entries, where entries ";
constexpr const char* kWereAsked = " were asked for";
constexpr const char* kMoreThan = ": more than the ";
constexpr const char* kEntriesAsked = " entries asked for";
constexpr const char* kEntry = ": entry ";
constexpr const char* kLeafInputNotBase64 = ": leaf_input is not base64";
constexpr const char* kExtraDataNotBase64 = ": extra_data is not base64";
constexpr const char* kLeafIndex = ": leaf_index ";
constexpr const char* kIsNotEntry = " is not entry ";
constexpr const char* kDoNotHash = " do not hash into the root of its signed tree of ";

// Entries asked for at once until a log answers fewer: logs cap an answer at some 256 to 1,000.
constexpr std::uint64_t kAskedEntries = 1024;
// Answers asked for ahead of the one being read: held in memory once they arrive.
constexpr std::size_t kAnswersAhead = 4;
// The window the JSON reading takes an answer's octets through: tokens are held by the parser.
constexpr std::size_t kJsonWindowOctets = std::size_t{64} << 10;
// RFC 6962 2.1: the prefix of a leaf's hash.
constexpr std::uint8_t kLeafPrefix = 0x00;

std::string entriesText(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

Failure doesNotExtend(const LogFiles& files, const std::string& reason) {
  return Failure(logName(files) + ": " + kDoesNotExtend + reason);
}

// Base64 (RFC 4648 4) of octets, padded.
std::string base64Of(Bytes octets) {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t at = 0; at < octets.size(); at += 3) {
    const std::size_t left = std::min<std::size_t>(3, octets.size() - at);
    std::uint32_t bits = std::uint32_t{octets[at]} << 16;
    if (left > 1) bits |= std::uint32_t{octets[at + 1]} << 8;
    if (left > 2) bits |= octets[at + 2];
    for (std::size_t sextet = 0; sextet < 4; ++sextet) {
      out += sextet <= left ? kAlphabet[(bits >> (18 - 6 * sextet)) & 0x3f] : '=';
    }
  }
  return out;
}

// A query parameter's value: base64's "+", "/" and "=" percent-encoded (RFC 3986 2.1).
std::string percentEncoded(std::string_view text) {
  std::string out;
  for (const char character : text) {
    if (character == '+') {
      out += "%2B";
    } else if (character == '/') {
      out += "%2F";
    } else if (character == '=') {
      out += "%3D";
    } else {
      out += character;
    }
  }
  return out;
}

Result<LogFile> fetchFound(LogFiles& files, const std::string& path) {
  auto file = files.fetch(path);
  if (!file.ok()) return std::move(file.failure());
  if (!file.value().found) return Failure(file.value().missing);
  return file;
}

// The nodes of a proof, each base64 of 32 octets.
std::optional<std::vector<Hash>> hashesOf(const std::vector<std::string>& nodes) {
  std::vector<Hash> hashes;
  for (const std::string& node : nodes) {
    const auto hash = hashFromBase64(node);
    if (!hash) return std::nullopt;
    hashes.push_back(*hash);
  }
  return hashes;
}

// The audit path of entry index, whose leaf hash is leafHash, in the tree of treeSize entries.
Result<std::vector<Hash>> fetchAuditPath(LogFiles& files, std::uint64_t index, const Hash& leafHash,
                                         std::uint64_t treeSize) {
  const std::string path = kGetProofPath + percentEncoded(base64Of(leafHash)) + kTreeSizeParameter +
                           std::to_string(treeSize);
  const std::string place = files.placeOf(path);
  auto file = fetchFound(files, path);
  if (!file.ok()) return std::move(file.failure());
  auto answer = readAuditPathJson(Bytes(file.value().octets));
  if (!answer.ok()) return Failure(place + kGetProof + answer.failure().text);
  // One leaf may stand at two places: the answer must be about this one.
  if (answer.value().leafIndex != index) {
    return Failure(place + kLeafIndex + std::to_string(answer.value().leafIndex) + kIsNotEntry +
                   std::to_string(index) + "'s");
  }
  auto hashes = hashesOf(answer.value().auditPath);
  if (!hashes) return Failure(place + kGetProof + kBadNode);
  return std::move(*hashes);
}

// One entry of a get-entries answer, base64 undone.
struct AnsweredEntry {
  std::vector<std::uint8_t> leafInput;
  std::vector<std::uint8_t> extraData;
};

bool decodeBase64(std::string_view characters, std::vector<std::uint8_t>& out) {
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  return decoder.decode(octets, out, offending) == Base64Status::kDecoded &&
         decoder.finish() == Base64Status::kDecoded;
}

// The entries of a get-entries answer for entries first to first + asked - 1: at least one,
// no more than asked.
Result<std::vector<AnsweredEntry>> readAnswer(const LogFile& file, const std::string& place,
                                              std::uint64_t first, std::uint64_t asked) {
  MemorySource source{Bytes(file.octets)};
  std::vector<std::uint8_t> buffer(kJsonWindowOctets);
  OctetWindow window(source, buffer);
  std::vector<AnsweredEntry> entries;
  auto read = readGetEntriesJson(window, [&](const GetEntriesElement& element) -> StreamCheck {
    // Refused before it is decoded: more than asked is held by nothing.
    if (element.index >= asked) {
      return StreamFailure(Failure(place + kMoreThan + std::to_string(asked) + kEntriesAsked),
                           window.offset());
    }
    const std::string entry = place + kEntry + std::to_string(first + element.index);
    AnsweredEntry answered;
    if (!decodeBase64(element.leafInput, answered.leafInput)) {
      return StreamFailure(Failure(entry + kLeafInputNotBase64), window.offset());
    }
    if (!decodeBase64(element.extraData, answered.extraData)) {
      return StreamFailure(Failure(entry + kExtraDataNotBase64), window.offset());
    }
    entries.push_back(std::move(answered));
    return {};
  });
  if (!read.ok()) {
    const Failure& failure = read.failure().failure;
    // The reading's own texts name no URL; the visitor's do.
    if (failure.text.starts_with(place)) return failure;
    return Failure(place + ": " + failure.text, failure.raisedAt);
  }
  if (entries.empty()) {
    return Failure(place + kNoEntries + entryRangeText({first, first + asked - 1}) + kWereAsked);
  }
  return entries;
}

std::string getEntriesPath(std::uint64_t first, std::uint64_t last) {
  return kGetEntriesPath + std::to_string(first) + kEndParameter + std::to_string(last);
}

// The steps of a read: ask, verify each answer into the root, bind and hand on.
class ApiEntriesReader {
 public:
  ApiEntriesReader(LogFiles& files, const Checkpoint& tree, EntryRange range, LogEntrySink& sink,
                   const std::function<void(std::uint64_t)>& progress)
      : files_(files),
        tree_(tree),
        range_(range),
        sink_(sink),
        progress_(progress),
        name_(logName(files)),
        next_(range.first),
        requested_(range.first) {}

  Check run() {
    while (next_ <= range_.last) {
      askAhead();
      const EntryRange asked = inFlight_.front();
      inFlight_.pop_front();
      auto file = files_.next();
      if (!file.ok()) return std::move(file.failure());
      if (!file.value().found) return Failure(file.value().missing);
      if (Check taken = take(file.value(), asked); !taken.ok()) return taken;
      if (next_ > asked.last) continue;
      // A short answer with nothing behind it: asked again from where it stopped, in batches
      // no larger than it.
      if (inFlight_.empty()) {
        requested_ = next_;
        continue;
      }
      // With answers in flight behind it, the rest now, ahead of them.
      while (next_ <= asked.last) {
        const std::string path = getEntriesPath(next_, asked.last);
        auto rest = fetchFound(files_, path);
        if (!rest.ok()) return std::move(rest.failure());
        if (Check taken = take(rest.value(), {next_, asked.last}); !taken.ok()) return taken;
      }
    }
    return {};
  }

 private:
  // The first answer alone, which tells the log's cap; then several in flight.
  void askAhead() {
    const std::size_t most = answered_ ? kAnswersAhead : 1;
    while (inFlight_.size() < most && requested_ <= range_.last) {
      const std::uint64_t last = requested_ + std::min(asking_ - 1, range_.last - requested_);
      files_.request(getEntriesPath(requested_, last));
      inFlight_.push_back({requested_, last});
      requested_ = last + 1;
    }
  }

  // An answer to asked, whose first entry is next_: its entries verified, bound and handed on.
  Check take(const LogFile& file, EntryRange asked) {
    const std::string place = files_.placeOf(getEntriesPath(asked.first, asked.last));
    const std::uint64_t count = asked.last - asked.first + 1;
    auto entries = readAnswer(file, place, asked.first, count);
    if (!entries.ok()) return std::move(entries.failure());
    const std::size_t answered = entries.value().size();
    // The log's cap: no more than that at a time from now on.
    if (answered < count) asking_ = std::min<std::uint64_t>(asking_, answered);
    answered_ = true;

    std::vector<ListedCertificate> listed;
    std::vector<Hash> leafHashes;
    listed.reserve(answered);
    leafHashes.reserve(answered);
    for (std::size_t at = 0; at < answered; ++at) {
      const AnsweredEntry& entry = entries.value()[at];
      auto certificate = listedCertificate(entry.leafInput, entry.extraData);
      if (!certificate.ok()) {
        return Failure(
            place + kEntry + std::to_string(asked.first + at) + ": " + certificate.failure().text,
            certificate.failure().raisedAt);
      }
      listed.push_back(certificate.value());
      Sha256Stream hash;
      const std::uint8_t prefix[] = {kLeafPrefix};
      hash.add(prefix);
      hash.add(entry.leafInput);
      leafHashes.push_back(hash.finish());
    }
    const EntryRange got{asked.first, asked.first + answered - 1};
    if (Check verified = verify(got, leafHashes); !verified.ok()) return verified;

    for (std::size_t at = 0; at < answered; ++at) {
      const std::uint64_t index = got.first + at;
      // Entries of the answer before the range's first are verified, not handed on.
      if (index < range_.first) continue;
      const ListedCertificate& entry = listed[at];
      if (const Check bound = bindLoggedCertificate(entry.certificate, entry.precertificate,
                                                    entry.tbsCertificate, index, name_);
          !bound.ok()) {
        return bound;
      }
      const LoggedCertificate logged{index, entry.timestamp, entry.precertificate,
                                     entry.certificate};
      if (const Check taken = sink_.take(logged); !taken.ok()) return taken;
    }
    next_ = got.last + 1;
    if (progress_) progress_(next_ - range_.first);
    return {};
  }

  // The range got, whose leaf hashes are leafHashes, recomputed into the tree head's root with
  // what is verified before it and the audit path of its last entry.
  Check verify(EntryRange got, const std::vector<Hash>& leafHashes) {
    if (!before_) {
      if (got.first == 0) {
        before_.emplace();
      } else {
        auto path = fetchAuditPath(files_, got.first, leafHashes.front(), tree_.treeSize);
        if (!path.ok()) return std::move(path.failure());
        before_ = rangeBeforeLeaf(got.first, tree_.treeSize, path.value());
        if (!before_) return notVerified(got);
      }
    }
    std::vector<Hash> lastPath;
    if (got.last + 1 < tree_.treeSize) {
      auto path = fetchAuditPath(files_, got.last, leafHashes.back(), tree_.treeSize);
      if (!path.ok()) return std::move(path.failure());
      lastPath = std::move(path.value());
    }
    if (!verifyRange(*before_, leafHashes, lastPath, tree_.treeSize, tree_.rootHash)) {
      return notVerified(got);
    }
    for (const Hash& leaf : leafHashes) {
      if (!before_->appendLeaf(leaf)) return notVerified(got);
    }
    return {};
  }

  Failure notVerified(EntryRange got) const {
    return Failure(name_ + ": entries " + entryRangeText(got) + kDoNotHash +
                   entriesText(tree_.treeSize));
  }

  LogFiles& files_;
  const Checkpoint& tree_;
  const EntryRange range_;
  LogEntrySink& sink_;
  const std::function<void(std::uint64_t)>& progress_;
  const std::string name_;
  std::uint64_t next_;       // the first entry not yet handed on
  std::uint64_t requested_;  // the first entry not yet asked for
  std::uint64_t asking_ = kAskedEntries;
  bool answered_ = false;  // whether an answer has told how many the log gives at once
  std::deque<EntryRange> inFlight_;
  // The compact range of the entries before next_, verified with them.
  std::optional<CompactRange> before_;
};

}  // namespace

Result<VerifiedTreeHead> readVerifiedTreeHead(LogFiles& files, const LogKey& key,
                                              const std::optional<std::string>& treeHeadFile) {
  VerifiedTreeHead verified;
  std::string place;
  if (treeHeadFile) {
    place = *treeHeadFile;
    auto read = readWholeFile(treeHeadFile->c_str());
    if (!read.ok()) return std::move(read.failure());
    const Bytes octets = read.value().bytes();
    verified.answer.assign(octets.begin(), octets.end());
  } else {
    place = files.placeOf(kGetSthPath);
    auto fetched = fetchFound(files, kGetSthPath);
    if (!fetched.ok()) return std::move(fetched.failure());
    verified.answer = std::move(fetched.value().octets);
  }
  auto tree = verifyGetSth(Bytes(verified.answer), key);
  if (!tree.ok()) return Failure(place + ": " + tree.failure().text, tree.failure().raisedAt);
  verified.tree = std::move(tree.value());
  return verified;
}

Check checkTreeHeadExtends(LogFiles& files, const Checkpoint& now, const Checkpoint& saved) {
  const std::string newText = "its tree of " + entriesText(now.treeSize);
  const std::string savedText = "the saved tree of " + entriesText(saved.treeSize);
  if (now.timestamp < saved.timestamp) {
    return doesNotExtend(files, "its tree head of " + std::to_string(now.timestamp) +
                                    " is older than the saved one of " +
                                    std::to_string(saved.timestamp));
  }
  if (now.treeSize < saved.treeSize) {
    return doesNotExtend(files, newText + " is smaller than " + savedText);
  }
  if (now.treeSize == saved.treeSize) {
    if (now.rootHash == saved.rootHash) return {};
    return doesNotExtend(files,
                         newText + " has another root hash than the saved tree of the same size");
  }
  std::vector<Hash> proof;
  if (saved.treeSize > 0) {
    const std::string path = kConsistencyPath + std::to_string(saved.treeSize) + kSecondParameter +
                             std::to_string(now.treeSize);
    auto file = fetchFound(files, path);
    if (!file.ok()) return std::move(file.failure());
    auto nodes = readConsistencyJson(Bytes(file.value().octets));
    if (!nodes.ok()) return Failure(files.placeOf(path) + kGetConsistency + nodes.failure().text);
    auto hashes = hashesOf(nodes.value());
    if (!hashes) return Failure(files.placeOf(path) + kGetConsistency + kBadNode);
    proof = std::move(*hashes);
  }
  if (!verifyConsistency(saved.treeSize, saved.rootHash, now.treeSize, now.rootHash, proof)) {
    return doesNotExtend(
        files, savedText + " does not come back from the consistency proof of " + newText);
  }
  return {};
}

Check readApiLogEntries(LogFiles& files, const Checkpoint& tree, EntryRange range,
                        LogEntrySink& sink,
                        const std::function<void(std::uint64_t entriesRead)>& progress) {
  ApiEntriesReader reader(files, tree, range, sink, progress);
  return reader.run();
}

}  // namespace certlist
