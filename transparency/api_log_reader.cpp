#include "transparency/api_log_reader.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <utility>

#include "basics/base64_decoder.h"
#include "platform/input_file.h"
#include "platform/json_get_entries.h"
#include "platform/json_log_answers.h"
#include "platform/sha256.h"
#include "transparency/consistency_proof.h"
#include "transparency/get_entries.h"
#include "transparency/inclusion_proof.h"
#include "transparency/level_tiles.h"
#include "transparency/log_reader.h"
#include "transparency/signed_tree_head.h"
#include "transparency/tile_path.h"

namespace certlist {

namespace {

constexpr const char* kGetSthPath = "ct/v1/get-sth";
constexpr const char* kGetEntriesPath = "ct/v1/get-entries?start=";
constexpr const char* kEndParameter = "&end=";
constexpr const char* kGetProofPath = "ct/v1/get-proof-by-hash?hash=";
constexpr const char* kEntryAndProofPath = "ct/v1/get-entry-and-proof?leaf_index=";
constexpr const char* kTreeSizeParameter = "&tree_size=";
constexpr const char* kConsistencyPath = "ct/v1/get-sth-consistency?first=";
constexpr const char* kSecondParameter = "&second=";

constexpr const char* kDoesNotExtend = "the log does not extend the saved checkpoint: ";
constexpr const char* kGetProof = ": get-proof-by-hash: ";
constexpr const char* kGetEntryAndProof = ": get-entry-and-proof: ";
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
// Batches verified together with one audit path, that of the last one's last entry: a proof
// costs a log about as much as a batch does. A span ends sooner when its entries decode to
// kMostSpanOctets, its proof then fetched at once.
constexpr std::size_t kBatchesPerProof = 4;
constexpr std::size_t kMostSpanOctets = std::size_t{16} << 20;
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

std::string getEntriesPath(std::uint64_t first, std::uint64_t last) {
  return kGetEntriesPath + std::to_string(first) + kEndParameter + std::to_string(last);
}

std::string entryAndProofPath(std::uint64_t index, std::uint64_t treeSize) {
  return kEntryAndProofPath + std::to_string(index) + kTreeSizeParameter + std::to_string(treeSize);
}

// The audit path of a get-entry-and-proof answer about entry index: the entry it returns is not
// looked at, the leaf hash its path is checked with is the one of the entry read by get-entries.
Result<std::vector<Hash>> auditPathOf(const LogFile& file, const std::string& place) {
  auto nodes = readEntryAndProofJson(Bytes(file.octets));
  if (!nodes.ok()) return Failure(place + kGetEntryAndProof + nodes.failure().text);
  auto hashes = hashesOf(nodes.value());
  if (!hashes) return Failure(place + kGetEntryAndProof + kBadNode);
  return std::move(*hashes);
}

// Appends the octets that characters hold in base64 to out, which has room for them.
bool decodeBase64(std::string_view characters, std::vector<std::uint8_t>& out) {
  Base64Decoder decoder;
  std::uint8_t offending = 0;
  const Bytes octets(reinterpret_cast<const std::uint8_t*>(characters.data()), characters.size());
  return decoder.decode(octets, out, offending) == Base64Status::kDecoded &&
         decoder.finish() == Base64Status::kDecoded;
}

// The entries of a span's get-entries answers, read and framed, not yet verified.
struct BatchEntries {
  // The answers' octets, base64 undone: each one's room is made before it is decoded into, so
  // that the views below hold.
  std::vector<std::vector<std::uint8_t>> decoded;
  std::vector<ListedCertificate> listed;
  std::vector<Hash> leafHashes;
};

// Reads a get-entries answer for entries first to first + asked - 1 into batch, after what it
// holds: at least one, no more than asked, each one's certificate listed and its leaf hashed.
Check readAnswer(const LogFile& file, const std::string& place, std::uint64_t first,
                 std::uint64_t asked, BatchEntries& batch) {
  std::vector<std::uint8_t>& decoded = batch.decoded.emplace_back();
  // Base64 takes four characters for three octets: the answer's size bounds what it decodes to.
  decoded.reserve(file.octets.size() / 4 * 3 + 3);
  const std::size_t before = batch.listed.size();
  auto read =
      readGetEntriesJson(Bytes(file.octets), [&](const GetEntriesElement& element) -> StreamCheck {
        // Refused before it is decoded: more than asked is held by nothing.
        if (element.index >= asked) {
          return StreamFailure(Failure(place + kMoreThan + std::to_string(asked) + kEntriesAsked));
        }
        const auto entryText = [&](const std::string& what) {
          return place + kEntry + std::to_string(first + element.index) + what;
        };
        const std::size_t leafStart = decoded.size();
        if (!decodeBase64(element.leafInput, decoded)) {
          return StreamFailure(Failure(entryText(kLeafInputNotBase64)));
        }
        const std::size_t extraStart = decoded.size();
        if (!decodeBase64(element.extraData, decoded)) {
          return StreamFailure(Failure(entryText(kExtraDataNotBase64)));
        }
        const Bytes leafInput = Bytes(decoded).subspan(leafStart, extraStart - leafStart);
        const Bytes extraData = Bytes(decoded).subspan(extraStart);
        auto certificate = listedCertificate(leafInput, extraData);
        if (!certificate.ok()) {
          return StreamFailure(Failure(entryText(": " + certificate.failure().text),
                                       certificate.failure().raisedAt));
        }
        batch.listed.push_back(certificate.value());
        Sha256Stream hash;
        const std::uint8_t prefix[] = {kLeafPrefix};
        hash.add(prefix);
        hash.add(leafInput);
        batch.leafHashes.push_back(hash.finish());
        return {};
      });
  if (!read.ok()) {
    const Failure& failure = read.failure().failure;
    // The reading's own texts name no URL; the visitor's do.
    if (failure.text.starts_with(place)) return failure;
    return Failure(place + ": " + failure.text, failure.raisedAt);
  }
  if (batch.listed.size() == before) {
    return Failure(place + kNoEntries + entryRangeText({first, first + asked - 1}) + kWereAsked);
  }
  return {};
}

// A batch of entries asked for with one get-entries request, and with it, when asked, the
// get-entry-and-proof of its last entry.
struct AskedBatch {
  EntryRange entries;
  bool proofAsked = false;
};

// The steps of a read: ask, verify each batch into the root, bind and hand on.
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
      const AskedBatch asked = inFlight_.front();
      inFlight_.pop_front();
      auto file = files_.next();
      if (!file.ok()) return std::move(file.failure());
      if (!file.value().found) return Failure(file.value().missing);
      // Once the log's cap is known, the next batch is asked for before this one is read: the
      // log works on it meanwhile.
      if (answered_) askAhead();
      const std::uint64_t before = span_.listed.size();
      if (Check taken = take(file.value(), asked.entries, span_); !taken.ok()) return taken;
      std::uint64_t got = span_.listed.size() - before;
      const std::uint64_t count = asked.entries.last - asked.entries.first + 1;
      answered_ = true;
      if (got < count) {
        // The log's cap: no more than that at a time from now on.
        asking_ = std::min<std::uint64_t>(asking_, got);
        // A short answer with nothing behind it (the first, which tells the cap, or the
        // range's last): the rest asked for again from where it stopped, in batches no larger
        // than it, the span going on.
        if (!asked.proofAsked && inFlight_.empty()) {
          requested_ = asked.entries.first + got;
          continue;
        }
        // With answers in flight behind it, the rest now, ahead of them: the batch is read
        // whole, as the proof asked for its last entry wants it.
        while (got < count) {
          const EntryRange rest{asked.entries.first + got, asked.entries.last};
          auto more = fetchFound(files_, getEntriesPath(rest.first, rest.last));
          if (!more.ok()) return std::move(more.failure());
          if (Check taken = take(more.value(), rest, span_); !taken.ok()) return taken;
          got = span_.listed.size() - before;
        }
      }
      std::optional<std::vector<Hash>> lastPath;
      if (asked.proofAsked) {
        auto proof = files_.next();
        if (!proof.ok()) return std::move(proof.failure());
        // A log that does not serve get-entry-and-proof: get-proof-by-hash from now on.
        if (!proof.value().found) {
          entryAndProof_ = false;
        } else {
          auto path = auditPathOf(
              proof.value(), files_.placeOf(entryAndProofPath(asked.entries.last, tree_.treeSize)));
          if (!path.ok()) return std::move(path.failure());
          lastPath = std::move(path.value());
        }
      } else if (!inFlight_.empty() && spanOctets() < kMostSpanOctets) {
        // The span goes on to the batch whose last entry's proof is asked for.
        continue;
      }
      if (Check ended = endSpan(asked.entries.last, std::move(lastPath)); !ended.ok()) {
        return ended;
      }
    }
    return {};
  }

  // The same entries from the log's data tiles, the first of them firstTile: each tile's
  // entries of the range a span, so that a failure names the tile.
  Check runTiles(LogFile firstTile) {
    const DataTilePlan plan = planDataTiles(range_, tree_.treeSize);
    DataTilePlan behind = plan;
    behind.firstTile = plan.firstTile + 1;
    DataTileFetcher fetcher(files_, behind);
    std::vector<Hash> leafHashes;
    for (std::uint64_t tile = plan.firstTile; tile <= plan.lastTile; ++tile) {
      const unsigned width = plan.widthOf(tile);
      FetchedTile fetched;
      if (tile == plan.firstTile) {
        fetched = {std::move(firstTile), files_.placeOf(dataTilePath(tile, width))};
      } else {
        auto next = fetcher.fetch(tile);
        if (!next.ok()) return std::move(next.failure());
        fetched = std::move(next.value());
      }
      auto entries = cutOutEntries(fetched, tile, width, leafHashes);
      if (!entries.ok()) return std::move(entries.failure());
      // The range's part of the tile: the entries verified are the entries handed on.
      const std::uint64_t tileStart = tile * kFullTileWidth;
      const std::uint64_t first = std::max(range_.first, tileStart) - tileStart;
      const std::uint64_t end = std::min(range_.last + 1 - tileStart, std::uint64_t{width});
      for (std::uint64_t at = first; at < end; ++at) {
        const TileEntry& entry = entries.value()[static_cast<std::size_t>(at)];
        span_.listed.push_back(
            {entry.certificate, entry.precertificate, entry.tbsCertificate, entry.timestamp});
        span_.leafHashes.push_back(leafHashes[static_cast<std::size_t>(at)]);
      }
      const EntryRange span{tileStart + first, tileStart + end - 1};
      if (Check verified = verify(span, span_, std::nullopt, fetched.place); !verified.ok()) {
        return verified;
      }
      if (Check handed = handOn(span, span_); !handed.ok()) return handed;
      span_ = BatchEntries();
    }
    return {};
  }

 private:
  // The first batch alone, which tells the log's cap; then several in flight, the proof of a
  // span's last entry asked for with the span's last batch.
  void askAhead() {
    const std::size_t most = answered_ ? kAnswersAhead : 1;
    while (inFlight_.size() < most && requested_ <= range_.last) {
      const std::uint64_t last = requested_ + std::min(asking_ - 1, range_.last - requested_);
      files_.request(getEntriesPath(requested_, last));
      AskedBatch batch{{requested_, last}, false};
      if (answered_ && entryAndProof_ && last + 1 < tree_.treeSize &&
          (++batchesInSpan_ == kBatchesPerProof || last == range_.last)) {
        files_.request(entryAndProofPath(last, tree_.treeSize));
        batch.proofAsked = true;
        batchesInSpan_ = 0;
      }
      inFlight_.push_back(batch);
      requested_ = last + 1;
    }
  }

  // The octets the span's answers decoded to.
  std::size_t spanOctets() const {
    std::size_t octets = 0;
    for (const auto& decoded : span_.decoded) octets += decoded.size();
    return octets;
  }

  // The span, entries next_ to last, verified with the audit path of last (lastPath, or fetched
  // now), bound and handed on; then an empty span begins after it.
  Check endSpan(std::uint64_t last, std::optional<std::vector<Hash>> lastPath) {
    const EntryRange span{next_, last};
    if (Check verified = verify(span, span_, std::move(lastPath), name_); !verified.ok()) {
      return verified;
    }
    if (Check handed = handOn(span, span_); !handed.ok()) return handed;
    span_ = BatchEntries();
    return {};
  }

  // An answer to asked, read into batch.
  Check take(const LogFile& file, EntryRange asked, BatchEntries& batch) {
    const std::string place = files_.placeOf(getEntriesPath(asked.first, asked.last));
    return readAnswer(file, place, asked.first, asked.last - asked.first + 1, batch);
  }

  // The audit path of entry index, whose leaf hash is leafHash, fetched now: by its index while
  // the log serves get-entry-and-proof, else by its hash.
  Result<std::vector<Hash>> fetchPath(std::uint64_t index, const Hash& leafHash) {
    if (entryAndProof_) {
      const std::string path = entryAndProofPath(index, tree_.treeSize);
      auto file = files_.fetch(path);
      if (!file.ok()) return std::move(file.failure());
      if (file.value().found) return auditPathOf(file.value(), files_.placeOf(path));
      entryAndProof_ = false;
    }
    return fetchAuditPath(files_, index, leafHash, tree_.treeSize);
  }

  // The entries got, read into batch, recomputed into the tree head's root with what is
  // verified before them and the audit path of their last entry (lastPath, or fetched now).
  // A failure names place: the log, or the tile the entries came from.
  Check verify(EntryRange got, const BatchEntries& batch, std::optional<std::vector<Hash>> lastPath,
               const std::string& place) {
    const std::vector<Hash>& leafHashes = batch.leafHashes;
    if (!before_) {
      if (got.first == 0) {
        before_.emplace();
      } else {
        auto path = fetchPath(got.first, leafHashes.front());
        if (!path.ok()) return std::move(path.failure());
        before_ = rangeBeforeLeaf(got.first, tree_.treeSize, path.value());
        if (!before_) return notVerified(got, place);
      }
    }
    if (!lastPath && got.last + 1 < tree_.treeSize) {
      auto path = fetchPath(got.last, leafHashes.back());
      if (!path.ok()) return std::move(path.failure());
      lastPath = std::move(path.value());
    }
    if (!verifyRange(*before_, leafHashes, lastPath ? *lastPath : std::vector<Hash>{},
                     tree_.treeSize, tree_.rootHash)) {
      return notVerified(got, place);
    }
    for (const Hash& leaf : leafHashes) {
      if (!before_->appendLeaf(leaf)) return notVerified(got, place);
    }
    return {};
  }

  // The verified entries got, read into batch, bound and handed on.
  Check handOn(EntryRange got, const BatchEntries& batch) {
    for (std::size_t at = 0; at < batch.listed.size(); ++at) {
      const std::uint64_t index = got.first + at;
      // Entries of the answer before the range's first are verified, not handed on.
      if (index < range_.first) continue;
      const ListedCertificate& entry = batch.listed[at];
      const LoggedCertificate logged{index, entry.timestamp, entry.precertificate,
                                     entry.certificate};
      if (Check taken = handOnBoundEntry(sink_, logged, entry.tbsCertificate, name_); !taken.ok()) {
        return taken;
      }
    }
    next_ = got.last + 1;
    if (progress_) progress_(next_ - range_.first);
    return {};
  }

  Failure notVerified(EntryRange got, const std::string& place) const {
    return Failure(place + ": entries " + entryRangeText(got) + kDoNotHash +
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
  bool answered_ = false;      // whether an answer has told how many the log gives at once
  bool entryAndProof_ = true;  // whether the log serves get-entry-and-proof, until it says not
  std::deque<AskedBatch> inFlight_;
  std::size_t batchesInSpan_ = 0;  // asked for since the last one with a proof
  // The entries read from next_ on, verified together when the span ends.
  BatchEntries span_;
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

Result<std::optional<LogFile>> fetchFirstDataTile(LogFiles& files, const Checkpoint& tree,
                                                  EntryRange range) {
  const DataTilePlan plan = planDataTiles(range, tree.treeSize);
  auto file = files.fetch(dataTilePath(plan.firstTile, plan.widthOf(plan.firstTile)));
  if (!file.ok()) return std::move(file.failure());
  if (!file.value().found) return std::optional<LogFile>();
  return std::optional<LogFile>(std::move(file.value()));
}

Check readApiLogTiles(LogFiles& files, const Checkpoint& tree, EntryRange range, LogFile firstTile,
                      LogEntrySink& sink,
                      const std::function<void(std::uint64_t entriesRead)>& progress) {
  ApiEntriesReader reader(files, tree, range, sink, progress);
  return reader.runTiles(std::move(firstTile));
}

}  // namespace certlist
