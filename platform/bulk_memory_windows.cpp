#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/bulk_memory.h"

namespace certlist {

// Large pages need a privilege that a console tool cannot count on; the blocks come straight
// from the system, outside the heap, and their pages are touched only where they are used.
void* allocateBulk(std::size_t size) {
  void* block =
      VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void releaseBulk(void* block, std::size_t) noexcept {
  VirtualFree(block, 0, MEM_RELEASE);
}

}  // namespace certlist
