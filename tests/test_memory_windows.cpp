// The memory layer on Windows: every block is Windows global memory; the
// ProcBlock and the read buffers are fixed, zero-filled and locked for life;
// atoms and index lists are movable and locked (GlobalLock) only while used.
#include <gtest/gtest.h>

#include <cstring>

#include "core/proc_block.h"
#include "platform/memory.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

#include <windows.h>

namespace ppt7 {
namespace {

HGLOBAL GlobalOf(MemHandle h) {
    const memtable::Entry* e = memtable::Lookup(h);
    return e != nullptr ? static_cast<HGLOBAL>(e->global) : nullptr;
}

// Windows' own lock count of a movable block.
UINT WindowsLocks(MemHandle h) { return GlobalFlags(GlobalOf(h)) & GMEM_LOCKCOUNT; }

TEST(WindowsMemory, AMovableBlockIsGlobalMemoryLockedOnlyWhileUsed) {
    const MemHandle h = MemAlloc(MEM_MOVABLE, 64);
    ASSERT_NE(h, 0u);
    ASSERT_NE(GlobalOf(h), nullptr);
    EXPECT_EQ(GlobalSize(GlobalOf(h)), 64u);
    EXPECT_EQ(WindowsLocks(h), 0u);
    EXPECT_EQ(MemAddress(h), nullptr) << "no address while unlocked";

    auto* p = static_cast<unsigned char*>(MemLock(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(WindowsLocks(h), 1u);
    std::memcpy(p, "global", 6);
    EXPECT_EQ(MemLock(h), p);
    EXPECT_EQ(WindowsLocks(h), 1u) << "nested locks are counted by the layer, one GlobalLock";
    EXPECT_TRUE(MemUnlock(h));
    EXPECT_EQ(WindowsLocks(h), 1u);
    EXPECT_FALSE(MemUnlock(h));
    EXPECT_EQ(WindowsLocks(h), 0u);

    // Grown while locked, it may move; the layer takes its new address.
    MemLock(h);
    ASSERT_EQ(MemReAlloc(h, 1 << 20, 0), h);
    EXPECT_EQ(GlobalSize(GlobalOf(h)), 1u << 20);
    p = static_cast<unsigned char*>(MemAddress(h));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "global", 6), 0);
    EXPECT_EQ(WindowsLocks(h), 1u);
    MemUnlock(h);
    EXPECT_EQ(WindowsLocks(h), 0u);
    MemFree(h);
}

TEST(WindowsMemory, TheProcBlockIsFixedZeroFilledAndLockedForLife) {
    KxProc* proc = KxAllocProc();
    ASSERT_NE(proc, nullptr);
    void* block = proc;
    const MemHandle own = static_cast<ProcBlock*>(block)->ownHandle;
    // A fixed block's handle is its address.
    EXPECT_EQ(GlobalOf(own), block);
    EXPECT_EQ(GlobalHandle(block), GlobalOf(own));
    EXPECT_GE(GlobalSize(GlobalOf(own)), sizeof(ProcBlock));
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < sizeof(InstanceData); ++i) ASSERT_EQ(bytes[i], 0) << i;
    KxFreeProc(proc);
}

TEST(WindowsMemory, BetweenCallsOnlyTheFixedBlocksHoldAnAddress) {
    test::PresentationPlan plan;
    auto file = test::MemoryFile(test::BuildPresentation(plan));
    test::RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    const ProcBlock* proc = static_cast<const ProcBlock*>(host.proc());
    const MemHandle reader = proc->data.reader.streamReader;
    ASSERT_NE(reader, 0u);
    EXPECT_NE(MemAddress(reader), nullptr) << "the read buffer stays locked";
    EXPECT_EQ(GlobalOf(reader), MemAddress(reader)) << "and is fixed";
    const MemHandle lists[] = {proc->data.index.fontList, proc->data.index.rulerList, proc->data.index.tabList,
                               proc->data.index.mainMasterColours, proc->data.index.mainMasterStyle};
    int seen = 0;
    for (MemHandle list : lists) {
        if (list == 0) continue;
        ++seen;
        EXPECT_EQ(WindowsLocks(list), 0u) << "an index block is locked only while it is used";
        EXPECT_EQ(MemAddress(list), nullptr);
    }
    EXPECT_GE(seen, 3);
    ASSERT_EQ(host.Section(), KX_OK);
    for (MemHandle list : lists) {
        if (list != 0) {
            EXPECT_EQ(WindowsLocks(list), 0u);
        }
    }
}

}  // namespace
}  // namespace ppt7
