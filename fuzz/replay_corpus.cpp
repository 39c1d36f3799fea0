// Replays fuzzing corpora without libFuzzer: every file under the directories (or files) named
// on the command line goes through what its fuzzer runs. Inputs under a directory named
// attribute_value_fuzzer go through attribute value decoding and the name text functions; those
// under gather_fuzzer through the gather check (PEM, DER and PKCS#7 read as certlist-gather
// reads them, in memory within a fixed allowance beyond the input), those under
// get_entries_fuzzer through the get-entries check (within the same allowance); all others
// through the whole listing, which must list everything or report one failure, and
// through the split check (cut into shards as certlist-split cuts, they must list as the whole).
// Each listing must also keep its memory within a bound linear in its input, so a reservation
// sized by element counts (many tiny "30 00" elements asking for gigabytes) fails here, not in
// the field.
// Plain C++ only: it also runs as a Windows program.
//   replay_corpus DIR|FILE...     prints "corpus: N passed, M failed"; exit 1 on any failure
//   replay_corpus --transcript FILE DIR|FILE...
//                                 also writes what the listing gave for each input to FILE, so
//                                 that the transcripts of two builds can be compared

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/attribute_value_exercise.h"
#include "fuzz/gather_check.h"
#include "fuzz/get_entries_check.h"
#include "fuzz/listing_run_check.h"
#include "fuzz/split_points_check.h"

namespace fs = std::filesystem;

namespace {

// Live octets handed out by operator new, and the most there were since the last reset.
std::size_t liveOctets = 0;
std::size_t peakOctets = 0;

// Each block carries its size in front, so a delete without a size still counts it off. The
// header keeps the block aligned for any fundamental type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* countedAllocate(std::size_t size) {
  if (size > SIZE_MAX - kHeader) throw std::bad_alloc();
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  liveOctets += size;
  peakOctets = std::max(peakOctets, liveOctets);
  return static_cast<unsigned char*>(block) + kHeader;
}

void countedFree(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<unsigned char*>(pointer) - kHeader;
  liveOctets -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// What one run may hold at once beyond what was live before it: a generous multiple of its
// input, as records, decoded names, their texts and the listing each stay within a few times
// the octets they come from, and a fixed allowance for small inputs.
constexpr std::size_t kMemoryPerInputOctet = 16;
constexpr std::size_t kMemoryAllowance = std::size_t{256} << 10;

// A gather holds its windows (a MiB at most) and one decoded block beside its input.
constexpr std::size_t kGatherWindows = std::size_t{2} << 20;

enum class Target { listing, attributeValue, gather, getEntries };

Target targetOf(const fs::path& file) {
  for (const fs::path& component : file) {
    if (component == "attribute_value_fuzzer") return Target::attributeValue;
    if (component == "gather_fuzzer") return Target::gather;
    if (component == "get_entries_fuzzer") return Target::getEntries;
  }
  return Target::listing;
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> octets{std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return octets;
}

// One input's replay: what went wrong (empty when nothing did), and the memory it held.
struct Replay {
  std::string problem;
  std::size_t inputSize = 0;
  std::size_t held = 0;
};

std::size_t memoryBound(std::size_t inputSize) {
  return kMemoryPerInputOctet * inputSize + kMemoryAllowance;
}

std::string runProblem(const fs::path& file, Replay& replay) {
  const auto octets = readFile(file);
  if (!octets) return "cannot read it";
  const certlist::Bytes input(*octets);
  replay.inputSize = input.size();
  const Target target = targetOf(file);
  const std::size_t before = liveOctets;
  peakOctets = liveOctets;
  std::string problem;
  try {
    if (target == Target::attributeValue) {
      certlist::fuzzing::exerciseAttributeValue(input);
    } else if (target == Target::gather) {
      problem = certlist::fuzzing::gatherProblem(input);
    } else if (target == Target::getEntries) {
      problem = certlist::fuzzing::getEntriesProblem(input);
    } else {
      problem = certlist::fuzzing::listingRunProblem(input);
    }
  } catch (const std::bad_alloc&) {
    return "ran out of memory";
  } catch (const std::exception& exception) {
    return std::string("threw: ") + exception.what();
  }
  if (!problem.empty()) return problem;
  replay.held = peakOctets - before;
  if (target == Target::gather || target == Target::getEntries) {
    if (replay.held > memoryBound(input.size()) + kGatherWindows) {
      return "gather held " + std::to_string(replay.held) + " octets at once for " +
             std::to_string(input.size()) + " octets of input";
    }
    // Its windows would outweigh the listings' bounds in the record below.
    replay.held = 0;
    return {};
  }
  if (replay.held > memoryBound(input.size())) {
    return "held " + std::to_string(replay.held) + " octets at once for " +
           std::to_string(input.size()) + " octets of input (bound " +
           std::to_string(memoryBound(input.size())) + ")";
  }
  // Every bundle also goes through the split check, outside the listing's memory bound: it
  // keeps the shards and their listings beside the whole.
  if (target == Target::listing) {
    try {
      problem = certlist::fuzzing::splitPointsProblem(input);
    } catch (const std::bad_alloc&) {
      return "ran out of memory in the split check";
    }
    if (!problem.empty()) return "split check: " + problem;
  }
  return {};
}

Replay replay(const fs::path& file) {
  Replay result;
  result.problem = runProblem(file, result);
  return result;
}

// The files named, and those under the directories named, each list in path order.
std::optional<std::vector<fs::path>> inputFiles(const fs::path& argument) {
  std::error_code error;
  if (fs::is_regular_file(argument, error)) return std::vector<fs::path>{argument};
  if (!fs::is_directory(argument, error)) return std::nullopt;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(argument, error)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (error) return std::nullopt;
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

void* operator new(std::size_t size) {
  return countedAllocate(size);
}
void* operator new[](std::size_t size) {
  return countedAllocate(size);
}
void operator delete(void* pointer) noexcept {
  countedFree(pointer);
}
void operator delete[](void* pointer) noexcept {
  countedFree(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  countedFree(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  countedFree(pointer);
}

int main(int argc, char** argv) {
  int first = 1;
  std::ofstream transcript;
  if (argc > 2 && std::string_view(argv[1]) == "--transcript") {
    transcript.open(argv[2], std::ios::binary | std::ios::trunc);
    if (!transcript) {
      std::cerr << "cannot write " << argv[2] << "\n";
      return 2;
    }
    first = 3;
  }
  if (argc <= first) {
    std::cerr << "usage: replay_corpus [--transcript FILE] DIR|FILE...\n";
    return 2;
  }
  std::size_t passed = 0;
  std::size_t failed = 0;
  // The run that came closest to its memory bound, for the record.
  Replay closest;
  fs::path closestFile;
  for (int i = first; i < argc; ++i) {
    const fs::path argument(argv[i]);
    const auto files = inputFiles(argument);
    if (!files || files->empty()) {
      std::cerr << "FAILED " << argument.string() << ": no corpus there\n";
      ++failed;
      continue;
    }
    for (const fs::path& file : *files) {
      const Replay result = replay(file);
      if (transcript.is_open() && targetOf(file) == Target::listing) {
        // Named by the path below the argument, written the same way on every system.
        const auto octets = readFile(file);
        transcript << "== " << file.lexically_relative(argument).generic_string() << "\n"
                   << (octets ? certlist::fuzzing::listingTranscript(certlist::Bytes(*octets))
                              : "unreadable\n");
      }
      if (result.problem.empty()) {
        ++passed;
      } else {
        std::cerr << "FAILED " << file.string() << ": " << result.problem << "\n";
        ++failed;
      }
      // Compared as held / bound, cross-multiplied.
      if (result.held * memoryBound(closest.inputSize) >
          closest.held * memoryBound(result.inputSize)) {
        closest = result;
        closestFile = file;
      }
    }
  }
  if (!closestFile.empty()) {
    std::cout << "most memory against its bound: " << closest.held << " octets held for "
              << closest.inputSize << " octets of input (bound " << memoryBound(closest.inputSize)
              << "), " << closestFile.string() << "\n";
  }
  std::cout << "corpus: " << passed << " passed, " << failed << " failed\n";
  return failed == 0 ? 0 : 1;
}
