#pragma once

#include <cstddef>
#include <limits>
#include <new>

namespace certlist {

// Memory for the run's few large blocks: the input bytes and the record list. Fresh memory
// costs a page fault where it is first touched, and in 4 KiB pages that costs more than reading
// and hashing what the page holds; so large blocks come on 2 MiB pages where the system offers
// them, and small ones from the heap. Throws std::bad_alloc when there is no memory.
[[nodiscard]] void* allocateBulk(std::size_t size);

// Gives back a block from allocateBulk; size is the size it was asked for.
void releaseBulk(void* block, std::size_t size) noexcept;

// A standard allocator on allocateBulk, for containers that grow large.
template <class T>
struct BulkAllocator {
  using value_type = T;

  BulkAllocator() = default;
  template <class U>
  BulkAllocator(const BulkAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    return static_cast<T*>(allocateBulk(count * sizeof(T)));
  }
  void deallocate(T* block, std::size_t count) noexcept { releaseBulk(block, count * sizeof(T)); }

  template <class U>
  friend bool operator==(const BulkAllocator&, const BulkAllocator<U>&) {
    return true;
  }
};

}  // namespace certlist
