// Appending to the index lists, and freeing the blocks a list names.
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

}  // namespace ppt7
