// The lists of the index built at open: movable blocks of fixed-size entries
// that grow one entry at a time, and the look-ups the walks make in them.
#pragma once

#include <cstdint>
#include <cstring>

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

// The look-ups of the walks, inline (a font is looked up for every run),
// copy an entry out. An entry at or beyond the count the scan
// took, or beyond the entries the list holds, is not there.

// Ruler entry `at`; all zero when it is not there.
inline RulerAtom RulerAt(const IndexPart& index, uint32_t at) {
    RulerAtom ruler{};
    if (at >= index.rulerCount || at >= index.rulerListLength) return ruler;
    const MemHandle list = index.rulerList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&ruler, static_cast<const uint8_t*>(entries) + sizeof(RulerAtom) * at, sizeof ruler);
        MemUnlock(list);
    }
    return ruler;
}

// The TabStopsAtom block of ruler entry `at`, or 0.
inline MemHandle TabsAt(const IndexPart& index, uint32_t at) {
    if (at >= index.tabCount || at >= index.tabListLength) return 0;
    MemHandle tabs = 0;
    const MemHandle list = index.tabList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&tabs, static_cast<const uint8_t*>(entries) + sizeof(MemHandle) * at, sizeof tabs);
        MemUnlock(list);
    }
    return tabs;
}

// Font entry `at` into `out` (its name NUL-terminated); false when it is not
// there or is a reserved (null) slot.
inline bool FontAt(const IndexPart& index, int32_t at, FontAtom* out) {
    if (at < 0 || at >= index.fontCount || static_cast<uint32_t>(at) >= index.fontListLength) return false;
    const MemHandle list = index.fontList;
    const void* entries = MemLock(list);
    if (entries == nullptr) return false;
    MemHandle font = 0;
    std::memcpy(&font, static_cast<const uint8_t*>(entries) + sizeof(MemHandle) * static_cast<uint32_t>(at),
                sizeof font);
    MemUnlock(list);
    if (font == 0 || MemSize(font) < sizeof(FontAtom)) return false;
    std::memcpy(out, MemLock(font), sizeof(FontAtom));
    MemUnlock(font);
    out->name[sizeof out->name - 1] = '\0';
    return true;
}

// Picture entry `at` into `entry`; false when it is not there.
inline bool PictureAt(const IndexPart& index, uint32_t at, PictureEntry* entry) {
    if (at >= index.pictureCount) return false;
    if (uint64_t{at} * sizeof(PictureEntry) + sizeof(PictureEntry) > MemSize(index.pictureList)) return false;
    const auto* list = static_cast<const PictureEntry*>(MemLock(index.pictureList));
    if (list == nullptr) return false;
    *entry = list[at];
    MemUnlock(index.pictureList);
    return true;
}

// Writes picture entry `at`, which PictureAt found.
inline void StorePictureAt(IndexPart& index, uint32_t at, const PictureEntry& entry) {
    auto* list = static_cast<PictureEntry*>(MemLock(index.pictureList));
    if (list == nullptr) return;
    list[at] = entry;
    MemUnlock(index.pictureList);
}

}  // namespace ppt7
