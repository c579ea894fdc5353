// The interface refuses misuse instead of failing undefined: calls with what
// is not a live instance (null, never allocated, freed already), calls into an
// instance from inside a host routine while a walk works on it, KxFreeProc
// without KxStreamClose, and a routine table shorter than the full count. The
// suite runs under AddressSanitizer too, which sees any read through a freed
// or foreign instance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/proc_block.h"
#include "platform/memory.h"
#include "test_hostile_input.h"

using namespace ppt7;
using namespace ppt7::test;

namespace {

void NoteChar(uint32_t, uintptr_t, uintptr_t) {}

// What the entry points that take an instance answered, in the order CallEvery calls them.
struct Answers {
    std::vector<int16_t> statuses;  // Open, Section, Read, Tell, Seek
    bool getDataWrote = false;      // KxGetData touched its destination
    uint32_t localUpTarget = 0;     // KxLocalUp writes its target whatever the instance
};

// Every entry point that takes an instance, once, with `instance`.
Answers CallEvery(KxProc* instance, HostFile* file) {
    Answers a;
    FilterInfo info{};
    a.statuses.push_back(KxStreamOpen(file, 0, 0, &info, instance));
    a.statuses.push_back(KxStreamSection(file, instance));
    a.statuses.push_back(KxStreamRead(file, instance));
    a.statuses.push_back(KxStreamTell(file, instance));
    a.statuses.push_back(KxStreamSeek(file, instance));
    std::vector<uint8_t> data(KX_SAVE_DATA_SIZE, 0x5A);
    KxGetData(data.data(), instance);
    a.getDataWrote = data != std::vector<uint8_t>(KX_SAVE_DATA_SIZE, 0x5A);
    const std::vector<uint8_t> zeros(KX_SAVE_DATA_SIZE, 0);
    KxSetData(zeros.data(), instance);
    KxSetSoRtn(SO_CHAR_OUT, reinterpret_cast<KxRoutine>(&NoteChar), instance);
    KxSetUser(1, 2, instance);
    KxLocalUp(7, &a.localUpTarget, instance);
    KxStreamClose(file, instance);
    KxFreeProc(instance);
    return a;
}

const std::vector<int16_t> kAllRefused(5, KX_ERR_REFUSED);

Bytes TextDeck() {
    PresentationPlan plan = seeds::BaseDeck();
    plan.slides[0].body = seeds::TextBody;
    return seeds::BuildDeck(plan);
}

// The answer of a host that stops at section and end breaks only.
int16_t SectionsAndEnd(uint32_t code) { return code == KX_BREAK_SECTION || code == KX_BREAK_END ? 1 : 0; }

TEST(Misuse, WhatIsNotALiveInstanceIsRefusedWithoutBeingRead) {
    const uint64_t liveBefore = memtest::LiveBlocks();
    // A block of the instance's size that the filter never allocated.
    std::vector<uint64_t> foreign(sizeof(ProcBlock) / sizeof(uint64_t) + 1, 0);
    const std::vector<uint64_t> foreignBefore = foreign;
    // An instance already freed (AddressSanitizer reports any read of it).
    KxProc* freed = KxAllocProc();
    ASSERT_NE(freed, nullptr);
    KxFreeProc(freed);

    struct Case {
        const char* name;
        KxProc* instance;
    };
    for (const Case& c : {Case{"null", nullptr}, Case{"never allocated", reinterpret_cast<KxProc*>(foreign.data())},
                          Case{"freed", freed}}) {
        auto file = MemoryFile(TextDeck());
        const Answers a = CallEvery(c.instance, file->file());
        EXPECT_EQ(a.statuses, kAllRefused) << c.name;
        EXPECT_FALSE(a.getDataWrote) << c.name;
        EXPECT_EQ(a.localUpTarget, 7u) << c.name;
        EXPECT_EQ(file->calls.total(), 0) << c.name << ": the file was used";
    }
    EXPECT_EQ(foreign, foreignBefore);
    EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
}

TEST(Misuse, FreeProcWithoutCloseClosesTheStreamAndFreesEveryBlock) {
    for (const bool compound : {true, false}) {
        const uint64_t liveBefore = memtest::LiveBlocks();
        const Bytes stream = TextDeck();
        auto file = compound ? CompoundFile(BuildCompoundFile(stream)) : MemoryFile(stream);
        ASSERT_NE(file, nullptr);
        KxProc* proc = KxAllocProc();
        ASSERT_NE(proc, nullptr);
        FilterInfo info{};
        ASSERT_EQ(KxStreamOpen(file->file(), 0, 0, &info, proc), KX_OK);
        ASSERT_EQ(KxStreamSection(file->file(), proc), KX_OK);
        ASSERT_GT(memtest::LiveBlocks(), liveBefore + 1);
        if (compound) {
            EXPECT_EQ(file->openChildren(), 1);
        }
        KxFreeProc(proc);  // no KxStreamClose
        EXPECT_EQ(file->openChildren(), 0) << "compound " << compound;
        EXPECT_EQ(memtest::LiveBlocks(), liveBefore) << "compound " << compound;
        EXPECT_EQ(memtest::LockBalance(), 0);
        KxFreeProc(proc);  // twice: refused
        EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
    }
}

// A host whose break routine calls every entry point on the instance the read
// is working on: each call is refused and changes nothing, so the read goes
// on to the same output, call for call, as a host that makes no such calls.
TEST(Misuse, CallsFromInsideAHostRoutineAreRefusedAndTheReadGoesOn) {
    const Bytes deck = TextDeck();
    RecordingHost plain;
    plain.breakAnswer = SectionsAndEnd;
    auto plainFile = MemoryFile(deck);
    ASSERT_EQ(plain.ReadAll(plainFile->file()), KX_OK);
    ASSERT_TRUE(plain.sawEnd());

    RecordingHost meddling;
    auto file = MemoryFile(deck);
    std::vector<Answers> inside;
    meddling.breakAnswer = [&](uint32_t code) {
        if (code == KX_BREAK_OBJECT || code == KX_BREAK_PARAGRAPH)
            inside.push_back(CallEvery(meddling.proc(), file->file()));
        return SectionsAndEnd(code);
    };
    ASSERT_EQ(meddling.ReadAll(file->file()), KX_OK);
    ASSERT_FALSE(inside.empty());
    for (const Answers& a : inside) {
        EXPECT_EQ(a.statuses, kAllRefused);
        EXPECT_FALSE(a.getDataWrote);
    }
    EXPECT_EQ(meddling.lines, plain.lines);
    EXPECT_EQ(meddling.badUserWords, 0);
}

// Inside SoAbort the walk ends as soon as the routine returns, so closing or
// freeing the instance there is sound (as after leaving SoAbort by longjmp);
// the calls that follow read as aborted, or are refused for the freed one.
TEST(Misuse, CloseOrFreeFromInsideSoAbortIsSound) {
    PresentationPlan plan = seeds::BaseDeck();
    plan.slides[0].body = [](StreamWriter& w) { w.AtomBytes(7000, Bytes(4, 0)); };  // no such record type
    const Bytes deck = seeds::BuildDeck(plan);
    enum class Inside { Close, Free };
    {
        for (const Inside what : {Inside::Close, Inside::Free}) {
            const uint64_t liveBefore = memtest::LiveBlocks();
            {
                auto file = CompoundFile(BuildCompoundFile(deck));
                ASSERT_NE(file, nullptr);
                static KxProc* tInstance = nullptr;
                static HostFile* tFile = nullptr;
                static Inside tWhat = Inside::Close;
                RecordingHost host;
                tInstance = host.proc();
                tFile = file->file();
                tWhat = what;
                host.Install(SO_ABORT, reinterpret_cast<KxRoutine>(+[](uint32_t, uintptr_t, uintptr_t) {
                                 if (tWhat == Inside::Close)
                                     KxStreamClose(tFile, tInstance);
                                 else
                                     KxFreeProc(tInstance);
                             }));
                ASSERT_EQ(host.Open(file->file()), KX_OK);
                EXPECT_EQ(host.Section(), KX_OK);
                EXPECT_EQ(host.Read(), KX_ERR_ABORTED);
                EXPECT_EQ(file->openChildren(), 0);
                const int16_t expected = what == Inside::Close ? KX_ERR_ABORTED : KX_ERR_REFUSED;
                EXPECT_EQ(host.Read(), expected);
                EXPECT_EQ(host.Section(), expected);
            }  // the host closes and frees: refused for a freed instance
            EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
        }
    }
}

// KxGetRtns writes no slot at or past the count the host gives.
TEST(Misuse, GetRtnsWritesNoSlotPastTheCount) {
    const KxRoutine sentinel = reinterpret_cast<KxRoutine>(static_cast<uintptr_t>(0x5EA1));
    for (const uint16_t slots : {0, 1, 4, 15, 17, 18}) {
        KxRoutine table[KX_TABLE_FULL_SLOTS + 2];
        for (KxRoutine& slot : table) slot = sentinel;
        KxGetRtns(table, slots);
        for (uint16_t slot = 0; slot < KX_TABLE_FULL_SLOTS + 2; ++slot) {
            const bool written = table[slot] != sentinel;
            EXPECT_EQ(written, slot < slots) << "count " << slots << " slot " << slot;
        }
        if (slots > 0) {
            EXPECT_EQ(table[KX_SLOT_STREAM_OPEN], reinterpret_cast<KxRoutine>(&KxStreamOpen));
        }
    }
}

}  // namespace
