#include "platform/bulk_memory.h"

namespace certlist {

// Large pages need a privilege that a console tool cannot count on: the heap serves.
void* allocateBulk(std::size_t size) {
  return ::operator new(size);
}

void releaseBulk(void* block, std::size_t) noexcept {
  ::operator delete(block);
}

}  // namespace certlist
