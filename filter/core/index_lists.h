// The lists of the index built at open: movable blocks of fixed-size entries
// that grow one entry at a time.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace ppt7 {

// Appends one entry of `entrySize` bytes to a list of `count` entries (a null
// list when `count` is 0): the block is reallocated to count + 1 entries and
// the entry written at the end. Returns the list's handle, or 0 when memory
// cannot be had; the list is then unchanged.
MemHandle AppendEntry(MemHandle list, uint32_t count, const void* entry, uint32_t entrySize);

// Frees the non-null handles among the first `count` 32-bit entries of a list.
void FreeListedBlocks(MemHandle list, uint32_t count);

}  // namespace ppt7
