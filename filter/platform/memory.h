// The memory layer: every dynamic block of the filter comes from here.
//
// Blocks are named by 32-bit handles on every target, so that the instance
// data keeps its fixed size. A block is fixed (its address never changes) or
// movable (its address may change when it is reallocated, so it is used only
// between MemLock and MemUnlock), and may be zero-filled when allocated.
// Reallocation keeps the handle; a block may reserve more room than it
// reports, so that a list grown one entry at a time costs amortised constant
// time per entry.
//
// The layer also keeps the figures the tests look at: live blocks and bytes,
// the lock balance, and a switch that fails the Nth allocation.
#pragma once

#include <cstdint>

namespace ppt7 {

using MemHandle = uint32_t;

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
void* MemLock(MemHandle handle);

// Undoes one MemLock. Returns true while the block stays locked.
bool MemUnlock(MemHandle handle);

// The address of a fixed block without touching its lock count.
void* MemAddress(MemHandle handle);

// The size the block reports (the size last asked for).
uint32_t MemSize(MemHandle handle);

// Figures and fault injection for the tests.
namespace memtest {
uint64_t LiveBlocks();
uint64_t LiveBytes();
uint64_t PeakLiveBytes();
int64_t LockBalance();      // locks minus unlocks over live blocks
uint64_t Allocations();           // allocation attempts so far: MemAlloc and MemReAlloc calls
void FailAllocation(uint64_t n);  // the nth attempt from now fails (1 = the next); 0 = never
void ResetPeak();
}  // namespace memtest

}  // namespace ppt7
