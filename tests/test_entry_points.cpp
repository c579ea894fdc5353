// The entry table, the information items, the instance block, the host
// routine table and the user words.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/host_calls.h"
#include "core/proc_block.h"
#include "platform/memory.h"

using namespace ppt7;

namespace {

// Counts the live memory blocks before each test and again after it, so a test that leaves a block
// behind fails even if all its own checks pass.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore = memtest::LiveBlocks(); }
    void TearDown() override {
        // Reset here as well as in the tests, so that a failure one test has armed does not hit
        // the allocations of the next.
        memtest::FailAllocation(0);
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
    }
    uint64_t blocksBefore = 0;
};

// A value that no slot is ever written with.
KxRoutine Sentinel() { return reinterpret_cast<KxRoutine>(static_cast<uintptr_t>(0x5EA1)); }

// What a table of the given number of slots gets beyond slots 0 to 17, which are the same in every
// case.
struct TableCase {
    uint16_t slots;
    bool doSpecial;    // slot 18 written
    bool tailCleared;  // slots 19 to 21 written (null)
};

TEST_F(EntryPointsTest, GetRtnsWritesTheSlotsTheTableHas) {
    // The sizes sit on both sides of each limit. Slot 18 is written once the table has 19 slots.
    // Slots 19 to 21 are cleared together or not at all: a table of 21 has room for 19 and 20, yet
    // they stay untouched.
    for (const TableCase& c : {TableCase{18, false, false}, TableCase{19, true, false}, TableCase{21, true, false},
                               TableCase{22, true, true}}) {
        SCOPED_TRACE(c.slots);
        // Two slots more than the largest size passed, to catch a write past the end. The sentinel
        // in each slot tells one that was set to null from one that was not written.
        KxRoutine table[24];
        for (KxRoutine& slot : table) slot = Sentinel();
        KxGetRtns(table, c.slots);
        EXPECT_EQ(table[0], reinterpret_cast<KxRoutine>(&KxStreamOpen));
        EXPECT_EQ(table[1], reinterpret_cast<KxRoutine>(&KxStreamSection));
        EXPECT_EQ(table[2], reinterpret_cast<KxRoutine>(&KxStreamRead));
        EXPECT_EQ(table[3], reinterpret_cast<KxRoutine>(&KxStreamTell));
        EXPECT_EQ(table[4], reinterpret_cast<KxRoutine>(&KxStreamSeek));
        EXPECT_EQ(table[5], reinterpret_cast<KxRoutine>(&KxGetInfo));
        EXPECT_EQ(table[6], reinterpret_cast<KxRoutine>(&KxGetData));
        EXPECT_EQ(table[7], reinterpret_cast<KxRoutine>(&KxSetData));
        EXPECT_EQ(table[8], reinterpret_cast<KxRoutine>(&KxLocalUp));
        EXPECT_EQ(table[9], reinterpret_cast<KxRoutine>(&KxLocalDown));
        EXPECT_EQ(table[10], reinterpret_cast<KxRoutine>(&KxAllocProc));
        EXPECT_EQ(table[11], reinterpret_cast<KxRoutine>(&KxFreeProc));
        EXPECT_EQ(table[12], reinterpret_cast<KxRoutine>(&KxSetUser));
        EXPECT_EQ(table[13], reinterpret_cast<KxRoutine>(&KxSetSoRtn));
        EXPECT_EQ(table[14], reinterpret_cast<KxRoutine>(&KxStreamClose));
        // Slots 15 and 16 are written with null; a slot that was skipped would still hold the
        // sentinel.
        EXPECT_EQ(table[15], nullptr);
        EXPECT_EQ(table[16], nullptr);
        EXPECT_EQ(table[17], reinterpret_cast<KxRoutine>(&KxStreamReadRecord));
        EXPECT_EQ(table[18], c.doSpecial ? reinterpret_cast<KxRoutine>(&KxDoSpecial) : Sentinel());
        for (int slot = 19; slot < 22; ++slot) EXPECT_EQ(table[slot], c.tailCleared ? nullptr : Sentinel()) << slot;
        EXPECT_EQ(table[22], Sentinel());
        EXPECT_EQ(table[23], Sentinel());
    }
}

struct InfoCase {
    uint16_t item;
    int width;  // bytes written
    uint32_t value;
};

TEST_F(EntryPointsTest, GetInfoAnswersEachItemWithItsConstantAndWidth) {
    // Items 8 and 9 answer with text and have a test of their own. Item 7 is 0x0607 in two bytes;
    // items 12 and 13 are the ones here that fill four.
    for (const InfoCase& c : {InfoCase{1, 2, 745}, InfoCase{2, 2, 1583}, InfoCase{3, 2, 608}, InfoCase{4, 2, 400},
                              InfoCase{5, 2, 440}, InfoCase{6, 2, 1}, InfoCase{7, 2, 0x0607}, InfoCase{10, 2, 0},
                              InfoCase{11, 2, 0}, InfoCase{12, 4, 0x12345678}, InfoCase{13, 4, 0}}) {
        SCOPED_TRACE(c.item);
        unsigned char out[16];
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(KxGetInfo(out, c.item), 1);
        uint32_t value = 0;
        // Only the bytes of the item's width are copied into the zeroed value, which gives the
        // number on a little-endian machine. The rest of the buffer must keep its 0xAB, so an
        // answer wider than stated fails.
        std::memcpy(&value, out, static_cast<size_t>(c.width));
        EXPECT_EQ(value, c.value);
        for (size_t i = static_cast<size_t>(c.width); i < sizeof out; ++i) ASSERT_EQ(out[i], 0xAB) << "byte " << i;
    }
}

// The library's version, as the header that was built with it says.
TEST_F(EntryPointsTest, GetInfoGivesTheLibrarysVersionInOneWord) {
    unsigned char out[8];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(KxGetInfo(out, KX_INFO_VERSION), 1);
    uint32_t version = 0;
    std::memcpy(&version, out, 4);
    EXPECT_EQ(version, PPT7_VERSION);
    // The version is packed as major << 16, minor << 8 and patch, so 0.1.0 is 256.
    EXPECT_EQ(version, (0u << 16) | (1u << 8) | 0u) << "0.1.0";
    EXPECT_STREQ(PPT7_VERSION_STRING, "0.1.0");
    for (size_t i = 4; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAB) << "byte " << i;
    // Without a place to write to, the answer is 0, as for an unknown item.
    EXPECT_EQ(KxGetInfo(nullptr, KX_INFO_VERSION), 0);
}

TEST_F(EntryPointsTest, GetInfoSaysWhichOpenOptionsTheLibraryHonours) {
    unsigned char out[8];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(KxGetInfo(out, KX_INFO_OPEN_OPTIONS), 1);
    uint32_t honoured = 0;
    std::memcpy(&honoured, out, 4);
    EXPECT_EQ(honoured, KX_OPEN_LINE_ENDS);
    for (size_t i = 4; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAB) << "byte " << i;
}

TEST_F(EntryPointsTest, EveryStatusHasWordsOfItsOwn) {
    std::set<std::string> words;
    for (int status : {KX_OK, KX_ERR_SEEK, KX_ERR_ABORTED, KX_ERR_MEMORY, KX_ERR_REFUSED, KX_ERR_NO_STREAM}) {
        ASSERT_NE(Ppt7StatusString(status), nullptr);
        words.insert(Ppt7StatusString(status));
    }
    // The set keeps equal texts once, so six entries mean that no two statuses share their words.
    EXPECT_EQ(words.size(), 6u);
    EXPECT_STREQ(Ppt7StatusString(KX_ERR_ABORTED), "damaged data: the read was aborted");
    for (int status : {-6, 1, -32768}) EXPECT_STREQ(Ppt7StatusString(status), "unknown status") << status;
}

TEST_F(EntryPointsTest, GetInfoGivesTheBuildDateAndTimeAsText) {
    char date[16], time[16];
    // 0x7F is positive as a char whether char is signed or not, so the comparison with the int
    // 0x7F below holds; a filler such as 0xAB could turn negative.
    std::memset(date, 0x7F, sizeof date);
    std::memset(time, 0x7F, sizeof time);
    EXPECT_EQ(KxGetInfo(date, 8), 1);
    EXPECT_EQ(KxGetInfo(time, 9), 1);
    EXPECT_EQ(std::strlen(date), 11u);
    EXPECT_EQ(date[12], 0x7F) << "12 bytes exactly";
    EXPECT_STREQ(date, __DATE__);
    EXPECT_EQ(std::strlen(time), 8u);
    EXPECT_EQ(time[9], 0x7F) << "9 bytes exactly";
    // Only the form hh:mm:ss is checked: this file's own __TIME__ is the moment it was compiled,
    // not that of the library.
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(time[5], ':');
}

TEST_F(EntryPointsTest, GetInfoLeavesTheOutputAloneForUnknownItems) {
    for (uint16_t item : {0, 14, 100, 0xFFFF}) {
        unsigned char out[16];
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(KxGetInfo(out, item), 0) << item;
        for (unsigned char byte : out) ASSERT_EQ(byte, 0xAB);
    }
}

TEST_F(EntryPointsTest, AllocProcGivesAZeroFilledBlockThatFreeProcReleases) {
    ProcBlock* proc = static_cast<ProcBlock*>(KxAllocProc());
    ASSERT_NE(proc, nullptr);
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore + 1);
    EXPECT_NE(proc->ownHandle, 0u);
    // The block carries the handle of its own memory, which leads back to the block's address.
    EXPECT_EQ(MemAddress(proc->ownHandle), proc);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(proc);
    // The check for zeros stops at ownHandle, since that field is filled in when the block is
    // allocated.
    for (size_t i = 0; i < offsetof(ProcBlock, ownHandle); ++i) ASSERT_EQ(bytes[i], 0) << i;
    KxFreeProc(proc);
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
}

TEST_F(EntryPointsTest, AllocProcGivesNullWhenMemoryIsExhausted) {
    // Makes the next allocation fail, which is the one KxAllocProc needs.
    memtest::FailAllocation(1);
    EXPECT_EQ(KxAllocProc(), nullptr);
    KxFreeProc(nullptr);  // nothing to free
}

// Host routines of the tests: they note what reached them.
struct Seen {
    int calls = 0;
    uint32_t code = 0;
    uintptr_t user1 = 0, user2 = 0;
};
// Host routines are plain function pointers with no object behind them, so what they saw goes
// through this global; the fixture clears it before each test.
Seen gSeen;
void NoteCharOut(uint32_t code, uintptr_t user1, uintptr_t user2) {
    ++gSeen.calls;
    // The call count is raised first and carried over, while the other fields are replaced by
    // those of the latest call.
    gSeen = Seen{gSeen.calls, code, user1, user2};
}
// Answers 7, a value the empty routine does not give, so a test can tell that the result came from
// here. It leaves the user words in gSeen alone.
int16_t AnswerBreak(uint32_t code, uint32_t, uintptr_t, uintptr_t) {
    ++gSeen.calls;
    gSeen.code = code;
    return 7;
}
KxRoutine AsRoutine(void (*f)(uint32_t, uintptr_t, uintptr_t)) { return reinterpret_cast<KxRoutine>(f); }

class RoutineTableTest : public EntryPointsTest {
protected:
    void SetUp() override {
        // The base counts the blocks first, before the process block is allocated; in TearDown the
        // block is freed before the base counts again. The other way round the block would be
        // missing from the count or show up as a leak.
        EntryPointsTest::SetUp();
        gSeen = Seen{};
        proc = static_cast<ProcBlock*>(KxAllocProc());
        ASSERT_NE(proc, nullptr);
    }
    void TearDown() override {
        KxFreeProc(proc);
        EntryPointsTest::TearDown();
    }
    ProcBlock* proc = nullptr;
};

TEST_F(RoutineTableTest, RoutinesTakeTheirPlacesWith104BetweenThirtyFiveAndThirtySix) {
    struct Place {
        int16_t number;
        int slot;
    };
    // Numbers 1 to 35 go to the slot one below them, 104 takes slot 35, and 36 to 103 keep their
    // own number as slot. The pairs cover both sides of the place where 104 is put in.
    for (const Place& p :
         {Place{1, 0}, Place{20, 19}, Place{35, 34}, Place{104, 35}, Place{36, 36}, Place{99, 99}, Place{103, 103}}) {
        KxRoutine table[SO_ROUTINE_COUNT] = {};
        // Empties the routines before each number, so that the loop below finds a single filled
        // slot.
        std::memcpy(proc->routines, table, sizeof table);
        KxSetSoRtn(p.number, AsRoutine(&NoteCharOut), proc);
        for (int slot = 0; slot < SO_ROUTINE_COUNT; ++slot)
            ASSERT_EQ(proc->routines[slot], slot == p.slot ? AsRoutine(&NoteCharOut) : nullptr)
                << "number " << p.number << " slot " << slot;
    }
    // A later call of routine 104 reaches what was installed as 104.
    std::memset(proc->routines, 0, sizeof proc->routines);
    KxSetSoRtn(104, AsRoutine(&NoteCharOut), proc);
    KxSetUser(11, 22, proc);
    HostRoutine<SoCharOutFn>(proc, 104)(65, proc->userWord1, proc->userWord2);
    EXPECT_EQ(gSeen.calls, 1);
    // HostRoutine takes the number and not the slot: 35 is looked up in slot 34 and 36 in slot 36,
    // so neither finds what 104 left in slot 35.
    EXPECT_EQ(HostRoutine<SoCharOutFn>(proc, 35), nullptr);
    EXPECT_EQ(HostRoutine<SoCharOutFn>(proc, 36), nullptr);
}

TEST_F(RoutineTableTest, NumbersOutsideTheRangeChangeNothing) {
    // 0 and 105 lie just outside the range; the others are negative numbers and the limits of 16
    // bits, which would index far outside the table if they were not turned away.
    for (int16_t number : {int16_t{0}, int16_t{105}, int16_t{-1}, int16_t{-32768}, int16_t{32767}})
        KxSetSoRtn(number, AsRoutine(&NoteCharOut), proc);
    for (KxRoutine routine : proc->routines) EXPECT_EQ(routine, nullptr);
}

TEST_F(RoutineTableTest, ANullRoutineIsTheNoOpAndItsResultIsZero) {
    KxSetSoRtn(SO_BREAK_OUT, reinterpret_cast<KxRoutine>(&AnswerBreak), proc);
    EXPECT_EQ(SoBreakOut(proc, 10), 7);
    EXPECT_EQ(gSeen.code, 10u);
    KxSetSoRtn(SO_BREAK_OUT, nullptr, proc);
    EXPECT_EQ(SoBreakOut(proc, 3), 0);
    EXPECT_EQ(gSeen.calls, 1) << "the emptied slot calls nothing";
}

TEST_F(RoutineTableTest, EveryCallEndsWithTheUserWords) {
    KxSetSoRtn(SO_CHAR_OUT, AsRoutine(&NoteCharOut), proc);
    // The two words differ, so a swap would show, and -1 sets every bit, so a word cut to fewer
    // bits on its way would show too.
    KxSetUser(static_cast<uintptr_t>(-1), 0x1234, proc);
    SoCharOut(proc, 66);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.code, 66u);
    EXPECT_EQ(gSeen.user1, static_cast<uintptr_t>(-1));
    EXPECT_EQ(gSeen.user2, 0x1234u);
}

TEST_F(RoutineTableTest, LocalUpStoresTheValueAndWipesEveryRoutine) {
    // Routine numbers start at 1, so the count itself is included.
    for (int16_t number = 1; number <= SO_ROUTINE_COUNT; ++number) KxSetSoRtn(number, AsRoutine(&NoteCharOut), proc);
    KxSetUser(5, 6, proc);
    uint32_t target = 0;
    KxLocalUp(0xCAFEF00D, &target, proc);
    EXPECT_EQ(target, 0xCAFEF00Du);
    for (KxRoutine routine : proc->routines) EXPECT_EQ(routine, nullptr);
    // The wiped slot must behave like one set to null: the call returns without reaching
    // NoteCharOut.
    SoCharOut(proc, 1);
    EXPECT_EQ(gSeen.calls, 0);
    EXPECT_EQ(proc->userWord1, 5u) << "the user words stay";
    KxSetSoRtn(SO_CHAR_OUT, AsRoutine(&NoteCharOut), proc);
    SoCharOut(proc, 2);
    EXPECT_EQ(gSeen.calls, 1) << "installed again, it is called";

    uint32_t other = 1;
    // Takes no process block: it only stores the value, and the 1 set before shows that the target
    // was written.
    KxLocalDown(0x89ABCDEF, &other);
    EXPECT_EQ(other, 0x89ABCDEFu);
}

TEST_F(RoutineTableTest, TheNoOpExportsDoNothing) {
    // A copy of the whole block, so that a change to any field shows, the user words and the
    // routine table included.
    std::vector<unsigned char> before(sizeof(ProcBlock));
    std::memcpy(before.data(), proc, sizeof(ProcBlock));
    KxStreamReadRecord();
    KxDoSpecial();
    KxGetSectionData();
    KxSetSectionData();
    EXPECT_EQ(std::memcmp(before.data(), proc, sizeof(ProcBlock)), 0);
}

}  // namespace
