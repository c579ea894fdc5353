// The memory layer: fixed and movable blocks, zero-fill, reallocation,
// locks, and the figures and fault injection the other tests rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/memory.h"

using namespace ppt7;

namespace {

// Exercises the handle-based allocator and checks it against its own counters. Each test starts
// from a snapshot of live blocks, live bytes and lock balance and has to end on the same three
// figures, so a leaked block or a lock left behind fails in the teardown even when the test's own
// checks pass. Expected figures are written as differences from that snapshot, because blocks may
// already be live when a test begins.
class MemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Zero leaves no failure pending, so a countdown armed by an earlier test cannot hit this
        // one's allocations.
        memtest::FailAllocation(0);
        blocksBefore = memtest::LiveBlocks();
        bytesBefore = memtest::LiveBytes();
        locksBefore = memtest::LockBalance();
    }
    void TearDown() override {
        memtest::FailAllocation(0);
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
        EXPECT_EQ(memtest::LiveBytes(), bytesBefore);
        EXPECT_EQ(memtest::LockBalance(), locksBefore);
    }
    uint64_t blocksBefore = 0, bytesBefore = 0;
    int64_t locksBefore = 0;
};

TEST_F(MemoryTest, ZeroFilledBlocksAreZeroAndFiguresFollowAllocAndFree) {
    MemHandle h = MemAlloc(MEM_FIXED | MEM_ZEROINIT, 300);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore + 1);
    EXPECT_EQ(memtest::LiveBytes(), bytesBefore + 300);
    EXPECT_EQ(MemSize(h), 300u);
    const unsigned char* p = static_cast<unsigned char*>(MemLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(MemAddress(h), p);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(p[i], 0) << i;
    // MemLock and MemAddress have both run, yet the balance rose by one: MemAddress takes no lock.
    EXPECT_EQ(memtest::LockBalance(), locksBefore + 1);
    // MemUnlock tells whether the block is still locked, so false means the last lock is gone.
    EXPECT_FALSE(MemUnlock(h));
    EXPECT_EQ(MemFree(h), 0u);
    EXPECT_EQ(MemLock(h), nullptr) << "a freed handle names no block";
    EXPECT_EQ(MemSize(h), 0u);
}

TEST_F(MemoryTest, NestedLocksBalanceAndFreeingALockedBlockClearsItsLocks) {
    MemHandle h = MemAlloc(MEM_MOVABLE, 8);
    ASSERT_NE(h, 0u);
    MemLock(h);
    MemLock(h);
    EXPECT_TRUE(MemUnlock(h)) << "still locked once";
    EXPECT_EQ(memtest::LockBalance(), locksBefore + 1);
    MemFree(h);  // freed while locked: its lock no longer counts
    EXPECT_EQ(memtest::LockBalance(), locksBefore);
    // The handle is dead by now; this call must not take the balance below its start, which the
    // teardown would notice.
    EXPECT_FALSE(MemUnlock(h));
}

TEST_F(MemoryTest, NullAndUnknownHandlesAreIgnored) {
    EXPECT_EQ(MemFree(0), 0u);
    EXPECT_EQ(MemLock(0), nullptr);
    EXPECT_FALSE(MemUnlock(0));
    // Unlike realloc with a null pointer, a null handle here does not turn the call into a fresh
    // allocation.
    EXPECT_EQ(MemReAlloc(0, 16, 0), 0u);
    EXPECT_EQ(MemAddress(0xFFFFFFF0u), nullptr);
}

TEST_F(MemoryTest, ReallocationKeepsHandleAndContentsAndZeroFillsWhenAsked) {
    MemHandle h = MemAlloc(MEM_MOVABLE, 4);
    ASSERT_NE(h, 0u);
    std::memcpy(MemLock(h), "abcd", 4);
    MemUnlock(h);
    EXPECT_EQ(MemReAlloc(h, 4096, MEM_ZEROINIT), h);
    EXPECT_EQ(MemSize(h), 4096u);
    // The new size replaces the old in the total: 4 becomes 4096, not 4100.
    EXPECT_EQ(memtest::LiveBytes(), bytesBefore + 4096);
    // The handle survives the reallocation but the address may not, so the block is locked again
    // for a new pointer.
    const unsigned char* p = static_cast<unsigned char*>(MemLock(h));
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    for (int i = 4; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
    MemUnlock(h);
    // Shrinking and growing again within the room held: the new bytes are zero too.
    EXPECT_EQ(MemReAlloc(h, 2, 0), h);
    // The zero-fill has to start at the current size, 2, or the old "cd" could show through at
    // offsets 2 and 3.
    EXPECT_EQ(MemReAlloc(h, 8, MEM_ZEROINIT), h);
    p = static_cast<unsigned char*>(MemLock(h));
    EXPECT_EQ(std::memcmp(p, "ab\0\0\0\0\0\0", 8), 0);
    MemUnlock(h);
    MemFree(h);
}

TEST_F(MemoryTest, AFixedBlockNeverMoves) {
    MemHandle h = MemAlloc(MEM_FIXED, 16);
    ASSERT_NE(h, 0u);
    void* before = MemAddress(h);
    EXPECT_EQ(MemReAlloc(h, 1 << 20, 0), 0u) << "growing past its room would move it";
    EXPECT_EQ(MemSize(h), 16u);
    EXPECT_EQ(MemReAlloc(h, 8, 0), h) << "shrinking stays in place";
    EXPECT_EQ(MemAddress(h), before);
    MemFree(h);
}

TEST_F(MemoryTest, FailAllocationFailsExactlyTheNthAttempt) {
    const uint64_t attemptsBefore = memtest::Allocations();
    memtest::FailAllocation(3);
    MemHandle a = MemAlloc(MEM_MOVABLE, 4);  // 1
    MemHandle b = MemAlloc(MEM_MOVABLE, 4);  // 2
    EXPECT_EQ(MemReAlloc(a, 64, 0), 0u);     // 3 fails
    EXPECT_EQ(MemSize(a), 4u) << "a failed reallocation leaves the block as it was";
    MemHandle c = MemAlloc(MEM_MOVABLE, 4);  // 4
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(c, 0u);
    // Failed attempts and reallocations count too: three allocations and one refused MemReAlloc
    // make 4.
    EXPECT_EQ(memtest::Allocations(), attemptsBefore + 4);
    // The countdown starts when it is armed, so 1 means the very next attempt, whatever the
    // running total.
    memtest::FailAllocation(1);
    EXPECT_EQ(MemAlloc(MEM_FIXED, 4), 0u);
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore + 3);
    MemFree(a);
    MemFree(b);
    MemFree(c);
}

TEST_F(MemoryTest, HandlesAreReusedAfterFreeAndStayDistinctWhileLive) {
    MemHandle handles[100];
    for (MemHandle& h : handles) {
        h = MemAlloc(MEM_MOVABLE, 1);
        ASSERT_NE(h, 0u);
    }
    for (int i = 0; i < 100; ++i)
        for (int j = i + 1; j < 100; ++j) ASSERT_NE(handles[i], handles[j]);
    for (MemHandle h : handles) MemFree(h);
}

// Small freed blocks are kept for the thread's next allocations: a block
// given out again is a whole new block (zero-filled when asked, its lock
// count and size its own), and a kept block answers to its old handle no more.
TEST_F(MemoryTest, ReusedSmallBlocksAreNewBlocks) {
    MemHandle a = MemAlloc(MEM_MOVABLE, 100);
    ASSERT_NE(a, 0u);
    // The non-zero fill makes leftover bytes visible if a later block gets this memory without
    // being cleared.
    std::memset(MemLock(a), 0xAB, 100);
    MemLock(a);
    MemFree(a);  // freed while locked twice
    EXPECT_EQ(MemLock(a), nullptr);
    EXPECT_EQ(MemAddress(a), nullptr);
    EXPECT_EQ(MemSize(a), 0u);

    // The same size, a smaller one, then zero: an empty block still gets a valid handle and a
    // non-null address, and adds nothing to the live bytes.
    for (uint32_t size : {100u, 40u, 0u}) {
        MemHandle b = MemAlloc(MEM_MOVABLE | MEM_ZEROINIT, size);
        ASSERT_NE(b, 0u);
        EXPECT_EQ(MemSize(b), size);
        EXPECT_EQ(memtest::LiveBytes(), bytesBefore + size);
        const unsigned char* p = static_cast<unsigned char*>(MemLock(b));
        ASSERT_NE(p, nullptr);
        for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(p[i], 0) << size << " " << i;
        EXPECT_FALSE(MemUnlock(b)) << "the old block's locks are not the new one's";
        MemFree(b);
    }
    // Many small blocks at once, more than are kept: all distinct, all back.
    std::vector<MemHandle> many;
    for (int i = 0; i < 200; ++i) many.push_back(MemAlloc(MEM_FIXED, static_cast<uint32_t>(1 + i % 300)));
    for (MemHandle h : many) ASSERT_NE(h, 0u);
    for (size_t i = 0; i < many.size(); ++i)
        for (size_t j = i + 1; j < many.size(); ++j) ASSERT_NE(many[i], many[j]);
    for (MemHandle h : many) MemFree(h);
}

// A thread that ends hands its kept blocks back; blocks of one thread may be
// freed by another.
TEST_F(MemoryTest, BlocksOutliveTheirThreadsAndMayBeFreedElsewhere) {
    std::vector<MemHandle> fromThread;
    // Joining at once means the vector needs no mutex, and the thread has ended before its blocks
    // are counted.
    std::thread([&] {
        for (int i = 0; i < 50; ++i) {
            MemHandle h = MemAlloc(MEM_MOVABLE, 64);
            // Even values of i, 0 to 48, keep their block, which gives the 25 expected below.
            if (i % 2 == 0)
                fromThread.push_back(h);
            else
                MemFree(h);
        }
    }).join();
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore + 25);
    for (MemHandle h : fromThread) {
        ASSERT_NE(MemLock(h), nullptr);
        MemUnlock(h);
        MemFree(h);
    }
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
}

TEST_F(MemoryTest, PeakFollowsTheLargestLiveTotal) {
    memtest::ResetPeak();
    MemHandle h = MemAlloc(MEM_MOVABLE, 10000);
    MemFree(h);
    // The block is already freed, so this holds only if freeing leaves the peak alone.
    EXPECT_GE(memtest::PeakLiveBytes(), bytesBefore + 10000);
    // A reset brings the peak down to the present live total, not to zero.
    memtest::ResetPeak();
    EXPECT_EQ(memtest::PeakLiveBytes(), memtest::LiveBytes());
}

}  // namespace
