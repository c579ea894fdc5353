// The table of blocks behind the memory handles, and the figures and fault
// injection of the tests: what the POSIX and the Windows memory layers share.
//
// The figures are counted only in a build with PPT7_MEMORY_FIGURES (the
// static core the tests, benchmarks and fuzzers link). The shared library
// that hosts load has neither: shared counters, written by every allocation
// and free of every thread, kept the cores of a many-threaded host waiting on
// each other's cache lines.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/memory.h"

namespace ppt7::memtable {

// A handle for a new block, its entry to be filled by the caller; 0 when no
// handle can be had. Takes the table's mutex.
MemHandle TakeHandle();
// Gives a handle back for reuse (its entry already cleared).
void GiveBackHandle(MemHandle handle);

// The entry of a handle that TakeHandle gave out.
inline Entry& EntryOf(MemHandle handle) {
    return gChunks[handle >> kChunkBits].load(std::memory_order_acquire)[handle & (kChunkSize - 1)];
}

#ifdef PPT7_MEMORY_FIGURES
extern std::atomic<uint64_t> gLiveBlocks;
extern std::atomic<uint64_t> gLiveBytes;
extern std::atomic<uint64_t> gPeakBytes;
extern std::atomic<uint64_t> gAttempts;
extern std::atomic<uint64_t> gFailCountdown;

// Counts an attempt; true when fault injection makes this one fail.
inline bool InjectedFailure() {
    gAttempts.fetch_add(1, std::memory_order_relaxed);
    uint64_t c = gFailCountdown.load(std::memory_order_relaxed);
    while (c != 0) {
        if (gFailCountdown.compare_exchange_weak(c, c - 1, std::memory_order_relaxed)) return c == 1;
    }
    return false;
}

inline void AddLive(int64_t blocks, int64_t bytes) {
    gLiveBlocks.fetch_add(static_cast<uint64_t>(blocks), std::memory_order_relaxed);
    uint64_t now =
        gLiveBytes.fetch_add(static_cast<uint64_t>(bytes), std::memory_order_relaxed) + static_cast<uint64_t>(bytes);
    uint64_t peak = gPeakBytes.load(std::memory_order_relaxed);
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
}
#else
constexpr bool InjectedFailure() { return false; }
constexpr void AddLive(int64_t, int64_t) {}
#endif

// A live block's new reported size, counted.
inline void NoteSize(Entry* e, uint32_t size) {
    AddLive(0, static_cast<int64_t>(size) - static_cast<int64_t>(e->size));
    e->size = size;
}

// A block about to be freed, uncounted.
inline void NoteFree(const Entry* e) { AddLive(-1, -static_cast<int64_t>(e->size)); }

}  // namespace ppt7::memtable
