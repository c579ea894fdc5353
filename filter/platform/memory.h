// The memory layer: every dynamic block of the filter comes from here.
//
// Blocks are named by 32-bit handles on every target, so that the instance
// data keeps its fixed size. On POSIX systems the blocks come from malloc
// (memory.cpp); on Windows from Windows global memory (memory_windows.cpp),
// a movable block locked there (GlobalLock) only while it is used. A block is fixed (its address never changes) or
// movable (its address may change when it is reallocated, so it is used only
// between MemLock and MemUnlock), and may be zero-filled when allocated.
// Reallocation keeps the handle; a block may reserve more room than it
// reports, so that a list grown one entry at a time costs amortised constant
// time per entry.
//
// The layer also keeps the figures the tests look at: live blocks and bytes,
// the lock balance, and a switch that fails the Nth allocation.
#pragma once

#include <atomic>
#include <cstdint>

namespace ppt7 {

using MemHandle = uint32_t;

// The table of blocks, seen here so that the look-ups below are inline (the
// readers look blocks up for nearly every value they read). Two levels:
// 65536 chunk pointers, each chunk holding 65536 entries, made on first use
// and never moved, so a look-up is two loads and needs no lock.
namespace memtable {
struct Entry {
    unsigned char* address;  // null: no block (on Windows: or a movable block not locked)
    uint32_t size;           // the size the block reports
    uint32_t capacity;       // the room actually held
    int32_t locks;
    uint32_t flags;
#ifdef _WIN32
    void* global;  // the block's handle of Windows global memory; null: no block
#endif
};

// Whether an entry names a block.
inline bool Live(const Entry* e) {
#ifdef _WIN32
    return e->global != nullptr;
#else
    return e->address != nullptr;
#endif
}
constexpr uint32_t kChunkBits = 16;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kChunkCount = 1u << (32 - kChunkBits);
extern std::atomic<Entry*> gChunks[kChunkCount];

inline Entry* Lookup(MemHandle h) {
    if (h == 0) return nullptr;
    Entry* chunk = gChunks[h >> kChunkBits].load(std::memory_order_acquire);
    if (chunk == nullptr) return nullptr;
    Entry* e = &chunk[h & (kChunkSize - 1)];
    return Live(e) ? e : nullptr;
}

#ifdef _WIN32
// A movable block of Windows global memory has an address only while it is
// locked: the first lock takes it (GlobalLock), the last unlock gives it up.
void* LockMovable(Entry* e);
void UnlockMovable(Entry* e);
#endif
}  // namespace memtable

enum MemFlags : uint32_t {
    MEM_FIXED = 0x0000,
    MEM_MOVABLE = 0x0002,
    MEM_ZEROINIT = 0x0040,
};

// Allocates a block of `size` bytes (0 is allowed); 0 when memory cannot be had.
MemHandle MemAlloc(uint32_t flags, uint32_t size);

// Changes the size of a block, keeping its handle and contents (up to the
// smaller size; new bytes are zero when `flags` has MEM_ZEROINIT). Returns the
// handle, or 0 when memory cannot be had; the block is then unchanged.
MemHandle MemReAlloc(MemHandle handle, uint32_t size, uint32_t flags);

// Frees a block, locked or not. Returns 0. A null handle is ignored.
MemHandle MemFree(MemHandle handle);

// Locks a block and returns its address (null for a null or unknown handle).
// The lock count lives in the block's own entry, touched only by the thread
// that uses the block.
inline void* MemLock(MemHandle handle) {
    memtable::Entry* e = memtable::Lookup(handle);
    if (e == nullptr) return nullptr;
#ifdef _WIN32
    if (e->locks == 0 && (e->flags & MEM_MOVABLE)) return memtable::LockMovable(e);
#endif
    ++e->locks;
    return e->address;
}

// Undoes one MemLock. Returns true while the block stays locked.
inline bool MemUnlock(MemHandle handle) {
    memtable::Entry* e = memtable::Lookup(handle);
    if (e == nullptr || e->locks == 0) return false;
    --e->locks;
#ifdef _WIN32
    if (e->locks == 0 && (e->flags & MEM_MOVABLE)) memtable::UnlockMovable(e);
#endif
    return e->locks > 0;
}

// The address of a fixed block, or of a locked movable one, without touching
// its lock count.
inline void* MemAddress(MemHandle handle) {
    memtable::Entry* e = memtable::Lookup(handle);
    return e != nullptr ? e->address : nullptr;
}

// The size the block reports (the size last asked for).
inline uint32_t MemSize(MemHandle handle) {
    memtable::Entry* e = memtable::Lookup(handle);
    return e != nullptr ? e->size : 0;
}

// Figures and fault injection for the tests: counted only in a build with
// PPT7_MEMORY_FIGURES (the static core); elsewhere they read 0 and inject nothing.
namespace memtest {
uint64_t LiveBlocks();
uint64_t LiveBytes();
uint64_t PeakLiveBytes();
int64_t LockBalance();            // locks minus unlocks over live blocks
uint64_t Allocations();           // allocation attempts so far: MemAlloc and MemReAlloc calls
void FailAllocation(uint64_t n);  // the nth attempt from now fails (1 = the next); 0 = never
void ResetPeak();
}  // namespace memtest

}  // namespace ppt7
