// The memory layer on POSIX systems: blocks from malloc, named by the
// handles of the table (memory_table.h).
//
// Taking and giving back handles takes the table's mutex; an entry itself is
// only touched by the thread that owns the block.
//
// Locking and unlocking only count in the block's own entry (no shared
// counter, so the text and record readers, which lock blocks constantly, pay
// no atomic operation); the lock balance of the tests adds the entries up.
//
// The filter allocates and frees a small block for nearly every record it
// decodes, so each thread keeps the last small blocks it freed, with their
// handles, and gives them out again first: such an allocation needs neither
// the mutex nor malloc. A kept block names nothing until it is given out
// again (its entry has no address), and under AddressSanitizer its bytes are
// poisoned meanwhile, so a use after free is still caught.
#include "platform/memory.h"
#include "platform/memory_table.h"

#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PPT7_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PPT7_ASAN 1
#endif
#ifdef PPT7_ASAN
#include <sanitizer/asan_interface.h>
#define PPT7_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PPT7_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PPT7_POISON(p, n) ((void)(p), (void)(n))
#define PPT7_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ppt7 {

namespace {

using memtable::AddLive;
using memtable::Entry;
using memtable::EntryOf;
using memtable::GiveBackHandle;
using memtable::InjectedFailure;
using memtable::Lookup;
using memtable::TakeHandle;

// The small blocks a thread has freed and keeps for its next allocations,
// by room: class c holds blocks of at least 32c bytes and serves sizes up to
// 32c. Small blocks are made with their room rounded up to a multiple of 32,
// so that a freed block serves every size of its class. (At most 4 blocks a
// class: a thread keeps at most some 67 KB.)
constexpr uint32_t kKeptMaxRoom = 1024;
constexpr uint32_t kRoomStep = 32;
constexpr uint32_t kKeptClasses = kKeptMaxRoom / kRoomStep + 1;
constexpr uint32_t kKeptPerClass = 4;

constexpr uint32_t RoomFor(uint32_t size) {
    return size <= kKeptMaxRoom ? (size + kRoomStep - 1) / kRoomStep * kRoomStep : size;
}

struct KeptBlock {
    MemHandle handle;
    unsigned char* address;
    uint32_t capacity;
};

struct KeptBlocks {
    KeptBlock blocks[kKeptClasses][kKeptPerClass];
    uint8_t count[kKeptClasses];

    // Gives a kept block for `size` bytes (at most kKeptMaxRoom), or false.
    bool Take(uint32_t size, KeptBlock& out) {
        uint32_t c = (size + kRoomStep - 1) / kRoomStep;
        if (count[c] == 0) return false;
        out = blocks[c][--count[c]];
        PPT7_UNPOISON(out.address, out.capacity);
        return true;
    }
    // Keeps a freed block; false when it is too large or its class is full.
    bool Keep(MemHandle handle, unsigned char* address, uint32_t capacity);
    // Gives every kept block and its handle back.
    void GiveBack() {
        for (uint32_t c = 0; c < kKeptClasses; ++c) {
            while (count[c] > 0) {
                KeptBlock& b = blocks[c][--count[c]];
                PPT7_UNPOISON(b.address, b.capacity);
                std::free(b.address);
                GiveBackHandle(b.handle);
            }
        }
    }
    bool willGiveBack = false;  // the thread's end is to call GiveBack
};

// Trivial, so that reaching it is one thread-local access with no guard; a
// thread that keeps a block for the first time has its end give the blocks
// back (through a second thread-local object, which has the destructor).
constinit thread_local KeptBlocks tKept{};

struct KeptGiveBack {
    ~KeptGiveBack() { tKept.GiveBack(); }
};

bool KeptBlocks::Keep(MemHandle handle, unsigned char* address, uint32_t capacity) {
    if (capacity > kKeptMaxRoom) return false;
    uint32_t c = capacity / kRoomStep;
    if (count[c] == kKeptPerClass) return false;
    if (!willGiveBack) {
        static thread_local KeptGiveBack atThreadEnd;
        (void)atThreadEnd;
        willGiveBack = true;
    }
    PPT7_POISON(address, capacity);
    blocks[c][count[c]++] = KeptBlock{handle, address, capacity};
    return true;
}

}  // namespace

MemHandle MemAlloc(uint32_t flags, uint32_t size) {
    if (InjectedFailure()) return 0;
    KeptBlock kept;
    if (size <= kKeptMaxRoom && tKept.Take(size, kept)) {
        if (flags & MEM_ZEROINIT) std::memset(kept.address, 0, size);
        EntryOf(kept.handle) = Entry{kept.address, size, kept.capacity, 0, flags};
        AddLive(1, size);
        return kept.handle;
    }
    uint32_t capacity = size ? RoomFor(size) : 1;
    unsigned char* address =
        static_cast<unsigned char*>((flags & MEM_ZEROINIT) ? std::calloc(capacity, 1) : std::malloc(capacity));
    if (address == nullptr) return 0;
    MemHandle h = TakeHandle();
    if (h == 0) {
        std::free(address);
        return 0;
    }
    EntryOf(h) = Entry{address, size, capacity, 0, flags};
    AddLive(1, size);
    return h;
}

MemHandle MemReAlloc(MemHandle handle, uint32_t size, uint32_t flags) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    if (InjectedFailure()) return 0;
    if (size > e->capacity) {
        // A fixed block keeps its address for life: it may grow only within
        // the room it already holds.
        if ((e->flags & MEM_MOVABLE) == 0) return 0;
        uint64_t want = static_cast<uint64_t>(e->capacity) * 2;
        if (want < size) want = size;
        if (want > 0xFFFFFFFFu) want = 0xFFFFFFFFu;
        void* grown = std::realloc(e->address, static_cast<size_t>(want));
        if (grown == nullptr) {
            want = size;
            grown = std::realloc(e->address, size);
            if (grown == nullptr) return 0;
        }
        e->address = static_cast<unsigned char*>(grown);
        e->capacity = static_cast<uint32_t>(want);
    }
    if (size > e->size && (flags & MEM_ZEROINIT)) std::memset(e->address + e->size, 0, size - e->size);
    memtable::NoteSize(e, size);
    return handle;
}

MemHandle MemFree(MemHandle handle) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    memtable::NoteFree(e);
    unsigned char* address = e->address;
    uint32_t capacity = e->capacity;
    *e = Entry{nullptr, 0, 0, 0, 0};
    if (tKept.Keep(handle, address, capacity)) return 0;
    std::free(address);
    GiveBackHandle(handle);
    return 0;
}

}  // namespace ppt7
