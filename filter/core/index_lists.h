// The lists of the index built at open: movable blocks of fixed-size entries
// that grow one entry at a time, and the look-ups the walks make in them.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"
#include "platform/memory.h"

namespace ppt7 {

// Appends one entry of `entrySize` bytes to a list of `count` entries (a null
// list when `count` is 0): the block is reallocated to count + 1 entries and
// the entry written at the end. Returns the list's handle, or 0 when memory
// cannot be had; the list is then unchanged.
MemHandle AppendEntry(MemHandle list, uint32_t count, const void* entry, uint32_t entrySize);

// Frees the non-null handles among the first `count` 32-bit entries of a list.
void FreeListedBlocks(MemHandle list, uint32_t count);

// The look-ups copy an entry out. An entry at or beyond the count the scan
// took, or beyond the entries the list holds, is not there.

// Ruler entry `at`; all zero when it is not there.
RulerAtom RulerAt(const IndexPart& index, uint32_t at);

// The TabStopsAtom block of ruler entry `at`, or 0.
MemHandle TabsAt(const IndexPart& index, uint32_t at);

// Font entry `at` into `out` (its name NUL-terminated); false when it is not
// there or is a reserved (null) slot.
bool FontAt(const IndexPart& index, int32_t at, FontAtom* out);

// Picture entry `at` into `entry`; false when it is not there.
bool PictureAt(const IndexPart& index, uint32_t at, PictureEntry* entry);

// Writes picture entry `at`, which PictureAt found.
void StorePictureAt(IndexPart& index, uint32_t at, const PictureEntry& entry);

}  // namespace ppt7
