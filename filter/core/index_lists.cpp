// Appending to the index lists, freeing the blocks a list names, and the
// look-ups of the walks.
#include "core/index_lists.h"

#include <cstring>

namespace ppt7 {

MemHandle AppendEntry(MemHandle list, uint32_t count, const void* entry, uint32_t entrySize) {
    const uint64_t size = (static_cast<uint64_t>(count) + 1) * entrySize;
    if (size > UINT32_MAX) return 0;
    // The memory layer reserves room ahead, so growing by one entry at a time
    // costs amortised constant time.
    MemHandle grown = list == 0 ? MemAlloc(MEM_MOVABLE, static_cast<uint32_t>(size))
                                : MemReAlloc(list, static_cast<uint32_t>(size), 0);
    if (grown == 0) return 0;
    unsigned char* entries = static_cast<unsigned char*>(MemLock(grown));
    std::memcpy(entries + static_cast<size_t>(count) * entrySize, entry, entrySize);
    MemUnlock(grown);
    return grown;
}

void FreeListedBlocks(MemHandle list, uint32_t count) {
    if (list == 0) return;
    if (count > MemSize(list) / sizeof(MemHandle)) count = MemSize(list) / sizeof(MemHandle);
    const unsigned char* entries = static_cast<const unsigned char*>(MemLock(list));
    for (uint32_t i = 0; i < count; ++i) {
        MemHandle block;
        std::memcpy(&block, entries + static_cast<size_t>(i) * sizeof block, sizeof block);
        if (block != 0) MemFree(block);
    }
    MemUnlock(list);
}

RulerAtom RulerAt(const IndexPart& index, uint32_t at) {
    RulerAtom ruler{};
    if (at >= index.rulerCount || at >= index.rulerListLength) return ruler;
    const MemHandle list = index.rulerList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&ruler, static_cast<const uint8_t*>(entries) + sizeof(RulerAtom) * at, sizeof ruler);
        MemUnlock(list);
    }
    return ruler;
}

MemHandle TabsAt(const IndexPart& index, uint32_t at) {
    if (at >= index.tabCount || at >= index.tabListLength) return 0;
    MemHandle tabs = 0;
    const MemHandle list = index.tabList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&tabs, static_cast<const uint8_t*>(entries) + sizeof(MemHandle) * at, sizeof tabs);
        MemUnlock(list);
    }
    return tabs;
}

bool FontAt(const IndexPart& index, int32_t at, FontAtom* out) {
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

bool PictureAt(const IndexPart& index, uint32_t at, PictureEntry* entry) {
    if (at >= index.pictureCount) return false;
    if (uint64_t{at} * sizeof(PictureEntry) + sizeof(PictureEntry) > MemSize(index.pictureList)) return false;
    const auto* list = static_cast<const PictureEntry*>(MemLock(index.pictureList));
    if (list == nullptr) return false;
    *entry = list[at];
    MemUnlock(index.pictureList);
    return true;
}

void StorePictureAt(IndexPart& index, uint32_t at, const PictureEntry& entry) {
    auto* list = static_cast<PictureEntry*>(MemLock(index.pictureList));
    if (list == nullptr) return;
    list[at] = entry;
    MemUnlock(index.pictureList);
}

}  // namespace ppt7
