#include "fuzz/split_points_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "certificates/certificate_reader.h"
#include "der/der_reader.h"
#include "fuzz/listing_run_check.h"
#include "listing/listing_run.h"
#include "splitting/bundle_split.h"
#include "support/shards_in_memory.h"

namespace certlist::fuzzing {

namespace {

using Shards = std::vector<std::vector<std::uint8_t>>;

// What a listing gives that must not change with splitting: the status, the output and the
// first line of the report (the trace names source places only).
struct Listing {
  int status = kExitListed;
  std::string output;
  std::string firstErrorLine;
};

Listing listingOf(Bytes octets) {
  MemoryStreams streams;
  Listing listing;
  listing.status = listCertificates(octets, streams);
  listing.output = std::move(streams.output);
  listing.firstErrorLine = streams.error.substr(0, streams.error.find('\n'));
  return listing;
}

// Splits input with the policy given, in pieces of piece octets through a buffer of
// bufferSize; problem tells what went wrong in the split itself.
Shards split(Bytes input, std::uint64_t shardSize, std::size_t piece, std::size_t bufferSize,
             std::string& problem) {
  testing::PieceSource source(input, piece);
  testing::ShardsInMemory sink(bufferSize);
  std::vector<std::uint8_t> buffer(bufferSize);
  auto totals = splitBundle(source, shardSize, buffer, sink);
  if (!totals.ok()) {
    problem = "the split failed: " + totals.failure().text;
  } else if (!sink.misuse.empty()) {
    problem = "the shards were written out of order: " + sink.misuse;
  } else if (totals.value() != SplitTotals{sink.shards.size(), input.size()}) {
    problem = "the totals are not the shards and octets written";
  }
  if (!problem.empty()) return {};
  std::vector<std::uint8_t> joined;
  for (const auto& shard : sink.shards) joined.insert(joined.end(), shard.begin(), shard.end());
  if (!std::equal(joined.begin(), joined.end(), input.begin(), input.end())) {
    problem = "the shards joined are not the input";
  }
  return std::move(sink.shards);
}

// The shard sizes for one certificate per shard, from the reader's own outer reads.
std::vector<std::size_t> outerElementSizes(Bytes input) {
  std::vector<std::size_t> sizes;
  while (!input.empty()) {
    DerReader reader(input);
    const auto element = reader.readElement(identifier::kSequence);
    const std::size_t size = element ? element->size() : input.size();
    sizes.push_back(size);
    input = input.subspan(size);
  }
  return sizes;
}

std::string cutProblem(Bytes input, const Shards& shards) {
  const auto expected = outerElementSizes(input);
  if (shards.size() != expected.size()) {
    return std::to_string(shards.size()) + " shards of one certificate each, not " +
           std::to_string(expected.size());
  }
  for (std::size_t i = 0; i < shards.size(); ++i) {
    if (shards[i].size() != expected[i]) {
      return "shard " + std::to_string(i) + " is not one certificate's outer element";
    }
  }
  const auto records = readCertificates(input);
  if (!records.ok()) return {};
  if (records.value().size() != shards.size()) return "the shards are not the certificates";
  std::size_t i = 0;
  for (const CertificateRecord& record : records.value()) {
    if (record.raw.size() != shards[i++].size()) return "a shard is not its certificate";
  }
  return {};
}

// The shards listed one after the other, as the runner lists them, against the whole input.
std::string listingProblem(const Listing& whole, const Shards& shards) {
  std::string output;
  for (std::size_t i = 0; i < shards.size(); ++i) {
    Listing shard = listingOf(Bytes(shards[i].data(), shards[i].size()));
    if (shard.status != kExitListed) {
      if (whole.status == kExitListed) {
        return "shard " + std::to_string(i) + " fails (" + shard.firstErrorLine +
               ") where the whole lists";
      }
      if (shard.firstErrorLine != whole.firstErrorLine) {
        return "the first failing shard reports \"" + shard.firstErrorLine +
               "\" where the whole reports \"" + whole.firstErrorLine + "\"";
      }
      return {};
    }
    output += shard.output;
  }
  if (whole.status != kExitListed) {
    return "every shard lists where the whole fails (" + whole.firstErrorLine + ")";
  }
  if (output != whole.output) return "the shards' listings joined are not the whole listing";
  return {};
}

}  // namespace

std::string splitPointsProblem(Bytes input) {
  // Pieces and buffers small enough that headers straddle reads and refills, varied by input.
  const std::size_t piece = 1 + input.size() % 7;
  const std::size_t bufferSize = kSmallestSplitBuffer + input.size() % 5;
  const Listing whole = listingOf(input);

  std::string problem;
  const Shards single = split(input, 1, piece, bufferSize, problem);
  if (!problem.empty()) return "size 1: " + problem;
  if (problem = cutProblem(input, single); !problem.empty()) return "size 1: " + problem;
  if (problem = listingProblem(whole, single); !problem.empty()) return "size 1: " + problem;

  // A size that fills shards with several certificates: up to about 16 KiB.
  const std::uint64_t size = input.empty() ? 1 : 1 + std::uint64_t{input[0]} * 61;
  const Shards filled = split(input, size, piece, bufferSize, problem);
  const std::string policy = "size " + std::to_string(size) + ": ";
  if (!problem.empty()) return policy + problem;
  for (const auto& shard : filled) {
    if (shard.size() > size && outerElementSizes({shard.data(), shard.size()}).size() > 1) {
      return policy + "a shard larger than the size holds more than one element";
    }
  }
  if (problem = listingProblem(whole, filled); !problem.empty()) return policy + problem;
  return {};
}

}  // namespace certlist::fuzzing
