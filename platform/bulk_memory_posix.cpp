#include <sys/mman.h>

#include <cerrno>
#include <cstdint>

#include "platform/bulk_memory.h"

namespace certlist {

namespace {

// Below this, a block is an ordinary heap allocation: a mapping of its own would cost more.
constexpr std::size_t kSmallestBulk = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t roundedToHugePages(std::size_t size) {
  return (size + kHugePage - 1) / kHugePage * kHugePage;
}

}  // namespace

void* allocateBulk(std::size_t size) {
  if (size < kSmallestBulk) return ::operator new(size);
  if (size > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
  // Transparent huge pages back only the aligned 2 MiB stretches of a mapping: map one huge
  // page more than needed, and cut the mapping down to an aligned block.
  const std::size_t blockSize = roundedToHugePages(size);
  const std::size_t mappedSize = blockSize + kHugePage;
  void* mapped =
      ::mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned != start) ::munmap(mapped, aligned - start);
  const std::size_t tail = mappedSize - (aligned - start) - blockSize;
  if (tail != 0) ::munmap(reinterpret_cast<void*>(aligned + blockSize), tail);
  void* block = reinterpret_cast<void*>(aligned);
  // Only advice: a system without transparent huge pages gives 4 KiB pages and nothing fails.
  (void)::madvise(block, blockSize, MADV_HUGEPAGE);
  // Every page of the block is about to be written. Faulting them all in with one call spares a
  // trap into the kernel per page, which under virtualisation costs far more than clearing the
  // page. Kernels before 5.14 refuse the advice (EINVAL), and the pages come at first touch.
  if (::madvise(block, blockSize, MADV_POPULATE_WRITE) != 0 && errno == ENOMEM) {
    ::munmap(block, blockSize);
    throw std::bad_alloc();
  }
  return block;
}

void releaseBulk(void* block, std::size_t size) noexcept {
  if (size < kSmallestBulk) {
    ::operator delete(block);
    return;
  }
  ::munmap(block, roundedToHugePages(size));
}

}  // namespace certlist
