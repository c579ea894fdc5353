// The memory layer: a table of blocks named by 32-bit handles.
//
// The table is two-level (memory.h): chunks of entries made on first use and
// never moved, so that looking up a handle needs no lock. Taking and giving
// back handles takes a mutex; an entry itself is only touched by the thread
// that owns the block.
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

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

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

namespace memtable {
constinit std::atomic<Entry*> gChunks[kChunkCount] = {};
}  // namespace memtable

namespace {

using memtable::Entry;
using memtable::gChunks;
using memtable::kChunkBits;
using memtable::kChunkCount;
using memtable::kChunkSize;
using memtable::Lookup;

struct Table {
    std::mutex mutex;
    uint32_t nextFresh = 1;    // handle 0 is never given out
    uint32_t* freeList = nullptr;  // handles ready for reuse
    uint32_t freeCount = 0;
    uint32_t freeCapacity = 0;
};

// Zero-initialised at compile time: the chunk pointers lie in zero-filled
// pages that cost nothing until one is written (a table made at run time had
// to clear its 512 KB first). Neither has a destructor, so both last until
// the process ends, also for blocks freed by other statics.
constinit Table gTable{};
static_assert(std::is_trivially_destructible_v<Table>);

Table& table() { return gTable; }

// The figures and the fault injection of the tests (PPT7_MEMORY_FIGURES, set
// for the static core the tests, benchmarks and fuzzers link). The shared
// library that hosts load has neither: shared counters, written by every
// allocation and free of every thread, kept the cores of a many-threaded
// host waiting on each other's cache lines.
#ifdef PPT7_MEMORY_FIGURES
std::atomic<uint64_t> gLiveBlocks{0};
std::atomic<uint64_t> gLiveBytes{0};
std::atomic<uint64_t> gPeakBytes{0};
std::atomic<uint64_t> gAttempts{0};
std::atomic<uint64_t> gFailCountdown{0};

// Counts an attempt; true when fault injection makes this one fail.
bool injectedFailure() {
    gAttempts.fetch_add(1, std::memory_order_relaxed);
    uint64_t c = gFailCountdown.load(std::memory_order_relaxed);
    while (c != 0) {
        if (gFailCountdown.compare_exchange_weak(c, c - 1, std::memory_order_relaxed)) return c == 1;
    }
    return false;
}

void addLive(int64_t blocks, int64_t bytes) {
    gLiveBlocks.fetch_add(static_cast<uint64_t>(blocks), std::memory_order_relaxed);
    uint64_t now = gLiveBytes.fetch_add(static_cast<uint64_t>(bytes), std::memory_order_relaxed) +
                   static_cast<uint64_t>(bytes);
    uint64_t peak = gPeakBytes.load(std::memory_order_relaxed);
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
#else
constexpr bool injectedFailure() { return false; }
constexpr void addLive(int64_t, int64_t) {}
#endif

// Takes a free handle; the caller holds the mutex. 0 when none can be had.
MemHandle takeHandle(Table& t) {
    if (t.freeCount > 0) return t.freeList[--t.freeCount];
    if (t.nextFresh == 0) return 0;  // all 2^32 - 1 handles are out
    MemHandle h = t.nextFresh;
    uint32_t c = h >> kChunkBits;
    if (gChunks[c].load(std::memory_order_relaxed) == nullptr) {
        Entry* chunk = static_cast<Entry*>(std::calloc(kChunkSize, sizeof(Entry)));
        if (chunk == nullptr) return 0;
        gChunks[c].store(chunk, std::memory_order_release);
    }
    ++t.nextFresh;
    return h;
}

void giveBackHandle(Table& t, MemHandle h) {
    if (t.freeCount == t.freeCapacity) {
        uint32_t cap = t.freeCapacity ? t.freeCapacity * 2 : 1024;
        void* grown = std::realloc(t.freeList, sizeof(uint32_t) * cap);
        if (grown == nullptr) return;  // the handle is simply not reused
        t.freeList = static_cast<uint32_t*>(grown);
        t.freeCapacity = cap;
    }
    t.freeList[t.freeCount++] = h;
}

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
        Table& t = table();
        std::lock_guard<std::mutex> guard(t.mutex);
        for (uint32_t c = 0; c < kKeptClasses; ++c) {
            while (count[c] > 0) {
                KeptBlock& b = blocks[c][--count[c]];
                PPT7_UNPOISON(b.address, b.capacity);
                std::free(b.address);
                giveBackHandle(t, b.handle);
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
    if (injectedFailure()) return 0;
    KeptBlock kept;
    if (size <= kKeptMaxRoom && tKept.Take(size, kept)) {
        if (flags & MEM_ZEROINIT) std::memset(kept.address, 0, size);
        Entry* chunk = gChunks[kept.handle >> kChunkBits].load(std::memory_order_acquire);
        chunk[kept.handle & (kChunkSize - 1)] = Entry{kept.address, size, kept.capacity, 0, flags};
        addLive(1, size);
        return kept.handle;
    }
    uint32_t capacity = size ? RoomFor(size) : 1;
    unsigned char* address = static_cast<unsigned char*>(
        (flags & MEM_ZEROINIT) ? std::calloc(capacity, 1) : std::malloc(capacity));
    if (address == nullptr) return 0;
    Table& t = table();
    MemHandle h;
    {
        std::lock_guard<std::mutex> guard(t.mutex);
        h = takeHandle(t);
    }
    if (h == 0) {
        std::free(address);
        return 0;
    }
    Entry* chunk = gChunks[h >> kChunkBits].load(std::memory_order_acquire);
    chunk[h & (kChunkSize - 1)] = Entry{address, size, capacity, 0, flags};
    addLive(1, size);
    return h;
}

MemHandle MemReAlloc(MemHandle handle, uint32_t size, uint32_t flags) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    if (injectedFailure()) return 0;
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
    addLive(0, static_cast<int64_t>(size) - static_cast<int64_t>(e->size));
    e->size = size;
    return handle;
}

MemHandle MemFree(MemHandle handle) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    addLive(-1, -static_cast<int64_t>(e->size));
    unsigned char* address = e->address;
    uint32_t capacity = e->capacity;
    *e = Entry{nullptr, 0, 0, 0, 0};
    if (tKept.Keep(handle, address, capacity)) return 0;
    std::free(address);
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    giveBackHandle(t, handle);
    return 0;
}

namespace memtest {
#ifdef PPT7_MEMORY_FIGURES
uint64_t LiveBlocks() { return gLiveBlocks.load(); }
uint64_t LiveBytes() { return gLiveBytes.load(); }
uint64_t PeakLiveBytes() { return gPeakBytes.load(); }
uint64_t Allocations() { return gAttempts.load(); }
void FailAllocation(uint64_t n) { gFailCountdown.store(n); }
void ResetPeak() { gPeakBytes.store(gLiveBytes.load()); }
#else
uint64_t LiveBlocks() { return 0; }
uint64_t LiveBytes() { return 0; }
uint64_t PeakLiveBytes() { return 0; }
uint64_t Allocations() { return 0; }
void FailAllocation(uint64_t) {}
void ResetPeak() {}
#endif
// Sums the lock counts of the live blocks. It reads the entries of every
// thread's blocks, so it is for moments when no other thread locks blocks
// (the tests call it between reads).
int64_t LockBalance() {
    Table& t = table();
    std::lock_guard<std::mutex> guard(t.mutex);
    int64_t balance = 0;
    const uint32_t used = t.nextFresh == 0 ? kChunkCount : (t.nextFresh - 1) / kChunkSize + 1;
    for (uint32_t c = 0; c < used; ++c) {
        const Entry* chunk = gChunks[c].load(std::memory_order_acquire);
        if (chunk == nullptr) continue;
        for (uint32_t i = 0; i < kChunkSize; ++i)
            if (chunk[i].address != nullptr) balance += chunk[i].locks;
    }
    return balance;
}
}  // namespace memtest

}  // namespace ppt7
