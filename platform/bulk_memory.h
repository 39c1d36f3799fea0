#pragma once

#include <cstddef>
#include <new>

namespace certlist {

// Memory for the run's few large blocks: the input bytes and the record list. Fresh memory
// costs a page fault where it is first touched, and in 4 KiB pages that costs more than reading
// and hashing what the page holds; so large blocks come on 2 MiB pages where the system offers
// them, all faulted in by one call, and small ones from the heap. Throws std::bad_alloc when
// there is no memory.
[[nodiscard]] void* allocateBulk(std::size_t size);

// Gives back a block from allocateBulk; size is the size it was asked for.
void releaseBulk(void* block, std::size_t size) noexcept;

}  // namespace certlist
