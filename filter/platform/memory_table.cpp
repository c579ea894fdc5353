// The table of blocks: handles taken and given back under a mutex, chunks of
// entries made on first use and never moved (memory.h), so that looking a
// handle up needs no lock; and the figures of the tests.
#include "platform/memory_table.h"

#include <cstdlib>
#include <mutex>
#include <type_traits>

#ifdef _WIN32
#include <windows.h>
#endif

namespace ppt7 {

namespace memtable {
constinit std::atomic<Entry*> gChunks[kChunkCount] = {};

#ifdef PPT7_MEMORY_FIGURES
std::atomic<uint64_t> gLiveBlocks{0};
std::atomic<uint64_t> gLiveBytes{0};
std::atomic<uint64_t> gPeakBytes{0};
std::atomic<uint64_t> gAttempts{0};
std::atomic<uint64_t> gFailCountdown{0};
#endif

namespace {

#ifdef _WIN32
// The C++ runtime's std::mutex has a destructor there; a slim lock has none.
struct TableMutex {
    SRWLOCK srw = SRWLOCK_INIT;
    void lock() { AcquireSRWLockExclusive(&srw); }
    void unlock() { ReleaseSRWLockExclusive(&srw); }
};
#else
using TableMutex = std::mutex;
#endif

struct Table {
    TableMutex mutex;
    uint32_t nextFresh = 1;        // handle 0 is never given out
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

}  // namespace

MemHandle TakeHandle() {
    Table& t = gTable;
    std::lock_guard<TableMutex> guard(t.mutex);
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

void GiveBackHandle(MemHandle h) {
    Table& t = gTable;
    std::lock_guard<TableMutex> guard(t.mutex);
    if (t.freeCount == t.freeCapacity) {
        uint32_t cap = t.freeCapacity ? t.freeCapacity * 2 : 1024;
        void* grown = std::realloc(t.freeList, sizeof(uint32_t) * cap);
        if (grown == nullptr) return;  // the handle is simply not reused
        t.freeList = static_cast<uint32_t*>(grown);
        t.freeCapacity = cap;
    }
    t.freeList[t.freeCount++] = h;
}

}  // namespace memtable

namespace memtest {
#ifdef PPT7_MEMORY_FIGURES
uint64_t LiveBlocks() { return memtable::gLiveBlocks.load(); }
uint64_t LiveBytes() { return memtable::gLiveBytes.load(); }
uint64_t PeakLiveBytes() { return memtable::gPeakBytes.load(); }
uint64_t Allocations() { return memtable::gAttempts.load(); }
void FailAllocation(uint64_t n) { memtable::gFailCountdown.store(n); }
void ResetPeak() { memtable::gPeakBytes.store(memtable::gLiveBytes.load()); }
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
    using namespace memtable;
    Table& t = gTable;
    std::lock_guard<TableMutex> guard(t.mutex);
    int64_t balance = 0;
    const uint32_t used = t.nextFresh == 0 ? kChunkCount : (t.nextFresh - 1) / kChunkSize + 1;
    for (uint32_t c = 0; c < used; ++c) {
        const Entry* chunk = gChunks[c].load(std::memory_order_acquire);
        if (chunk == nullptr) continue;
        for (uint32_t i = 0; i < kChunkSize; ++i)
            if (Live(&chunk[i])) balance += chunk[i].locks;
    }
    return balance;
}
}  // namespace memtest

}  // namespace ppt7
