// The palette of a section and the mapping of document colours to host
// colours, on a hand-filled ProcBlock whose palette routines record their
// calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/proc_block.h"
#include "items/palette.h"

namespace ppt7 {
namespace {

// A packed field as a value (the checks bind their arguments to references).
template <typename T>
T Field(T value) {
    return value;
}

using Lines = std::vector<std::string>;

// The palette routines are plain functions and cannot capture the fixture, so the log's address
// travels as an integer in the user word. The cast holds only while the fixture's log is alive and
// userWord1 still points at it.
Lines* LogOf(uintptr_t user) { return reinterpret_cast<Lines*>(user); }
void Begin(uintptr_t user, uintptr_t) { LogOf(user)->push_back("begin"); }
void End(uintptr_t user, uintptr_t) { LogOf(user)->push_back("end"); }
void Entry(uint32_t r, uint32_t g, uint32_t b, uintptr_t user, uintptr_t) {
    LogOf(user)->push_back(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
}

// Entries whose red component is base + i, so every entry is told apart.
void FillList(ColourList& list, int count, int stored, int base) {
    // The count is stored just as given, even negative or above the room, while the loop writes at
    // most kColourListRoom entries. That lets a case give a list a false count without overrunning
    // the array.
    list.count = static_cast<int16_t>(count);
    for (int i = 0; i < stored && i < kColourListRoom; ++i)
        list.entries[i] = ColourEntry{0, static_cast<uint16_t>(base + i), static_cast<uint16_t>(i), 7};
}

// Gives the text that Entry logs for a list made by FillList with the same base: EntriesOf(2, 100)
// is "100,0,7" and "101,1,7".
Lines EntriesOf(int count, int base) {
    Lines lines;
    for (int i = 0; i < count; ++i) lines.push_back(std::to_string(base + i) + "," + std::to_string(i) + ",7");
    return lines;
}

struct PaletteFixture : ::testing::Test {
    std::unique_ptr<ProcBlock> proc = std::make_unique<ProcBlock>();
    Lines log;
    // The fixture owns these handles. They are freed in the destructor, so a list stays valid for
    // the whole test that made it.
    std::vector<MemHandle> blocks;

    PaletteFixture() {
        proc->userWord1 = reinterpret_cast<uintptr_t>(&log);
        // The slots hold one generic routine type, so the compiler no longer checks the
        // signatures. Each function must keep the parameters with which the palette code calls its
        // slot.
        proc->routines[RoutineSlot(SO_PALETTE_BEGIN)] = reinterpret_cast<KxRoutine>(&Begin);
        proc->routines[RoutineSlot(SO_PALETTE_ENTRY)] = reinterpret_cast<KxRoutine>(&Entry);
        proc->routines[RoutineSlot(SO_PALETTE_END)] = reinterpret_cast<KxRoutine>(&End);
    }
    ~PaletteFixture() override {
        for (MemHandle h : blocks) MemFree(h);
    }

    MemHandle MasterList(int count, int stored, int base) {
        MemHandle h = MemAlloc(MEM_MOVABLE | MEM_ZEROINIT, sizeof(ColourList));
        FillList(*static_cast<ColourList*>(MemLock(h)), count, stored, base);
        // The lock is given back here so that a lock balance of 0 after EmitPalette speaks for
        // that call alone.
        MemUnlock(h);
        blocks.push_back(h);
        return h;
    }

    // Emits the palette and gives the whole call sequence.
    Lines Emit(MemHandle main, MemHandle second) {
        // Without this, a second Emit in the same test would also return the calls of the first.
        log.clear();
        EmitPalette(main, second, proc.get());
        return log;
    }
};

Lines Framed(std::initializer_list<Lines> parts) {
    Lines all{"begin"};
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    all.push_back("end");
    return all;
}

TEST_F(PaletteFixture, ThreeListsOneAfterAnother) {
    FillList(proc->data.save.slideColours, 8, 8, 0);
    const Lines expected = Framed({EntriesOf(8, 0), EntriesOf(8, 100), EntriesOf(8, 200)});
    EXPECT_EQ(Emit(MasterList(8, 8, 100), MasterList(8, 8, 200)), expected);
    // A base is the palette index at which a master's entries begin: 8 slide entries put the main
    // master at 8, and its own 8 entries put the second master at 16.
    EXPECT_EQ(Field(proc->data.save.paletteMainBase), 8);
    EXPECT_EQ(Field(proc->data.save.paletteSecondBase), 16);
    EXPECT_EQ(Field(proc->data.paletteLimit), 8);
    EXPECT_EQ(memtest::LockBalance(), 0);
}

TEST_F(PaletteFixture, MissingAndOddListCounts) {
    struct Case {
        const char* name;
        int slideCount, mainCount, secondCount;  // -1000: no such list
        Lines expected;
        uint16_t mainBase, secondBase;
    };
    // The bases follow the number of entries really emitted, not the stored counts. Counts of 40
    // and 33 are both cut to 32, giving bases 32 and 64, while -5 and -1 add nothing and leave
    // both bases at 0. The second base is set even without a second master.
    const Case cases[] = {
        {"no second master: the palette ends after the main master", 8, 8, -1000,
         Framed({EntriesOf(8, 0), EntriesOf(8, 100)}), 8, 16},
        {"no main master either", 3, -1000, -1000, Framed({EntriesOf(3, 0)}), 3, 3},
        {"an empty slide list", 0, 8, 2, Framed({EntriesOf(8, 100), EntriesOf(2, 200)}), 0, 8},
        {"a count above 32 gives its first 32 entries", 40, 33, 1,
         Framed({EntriesOf(32, 0), EntriesOf(32, 100), EntriesOf(1, 200)}), 32, 64},
        {"a negative count gives nothing", -5, -1, 4, Framed({EntriesOf(4, 200)}), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The block is shared by the cases, so the list is emptied to keep entries of the case
        // before out of this one.
        proc->data.save.slideColours = ColourList{};
        FillList(proc->data.save.slideColours, c.slideCount, 32, 0);
        const MemHandle main = c.mainCount == -1000 ? 0 : MasterList(c.mainCount, 32, 100);
        const MemHandle second = c.secondCount == -1000 ? 0 : MasterList(c.secondCount, 32, 200);
        EXPECT_EQ(Emit(main, second), c.expected);
        EXPECT_EQ(Field(proc->data.save.paletteMainBase), c.mainBase);
        EXPECT_EQ(Field(proc->data.save.paletteSecondBase), c.secondBase);
        EXPECT_EQ(Field(proc->data.paletteLimit), c.mainBase);
    }
}

TEST_F(PaletteFixture, SchemeIndicesByColourMode) {
    FillList(proc->data.save.slideColours, 8, 8, 0);
    // This call sets what MapColour reads below: the limit 8 and the bases 8 and 16.
    Emit(MasterList(8, 8, 100), MasterList(8, 8, 200));
    struct Case {
        uint32_t colour, mode;
        uint8_t showMasterObjects;
        uint32_t expected;
    };
    // A high byte below the limit is a scheme index, to which a base is added. For index 3, mode 1
    // gives 8 + 3 = 11 and mode 2 gives 16 + 3 = 19. Mode 0 adds nothing when master objects are
    // shown, and the second base otherwise.
    const Case cases[] = {
        {0x03000000u, 0, 1, 0x01000003u},
        {0x03000000u, 0, 0, 0x01000013u},  // 19: the second master's entry
        {0x03000000u, 1, 0, 0x0100000Bu},  // 11
        {0x03000000u, 2, 1, 0x01000013u},
        {0x07ABCDEFu, 1, 1, 0x0100000Fu},  // the low bytes of a scheme colour are ignored
        {0x00000000u, 0, 1, 0x01000000u},
        // High byte 8 or above is an explicit colour in every mode.
        {0x08102030u, 0, 1, 0x02102030u},
        {0x08102030u, 1, 0, 0x02102030u},
        {0xFF102030u, 2, 0, 0x02102030u},
        {0x80FFFFFFu, 0, 0, 0x02FFFFFFu},
    };
    for (const Case& c : cases) {
        proc->data.save.slideFlags.showMasterObjects = c.showMasterObjects;
        EXPECT_EQ(MapColour(c.colour, c.mode, proc.get()), c.expected)
            << std::hex << c.colour << " mode " << c.mode << " show " << int{c.showMasterObjects};
    }
}

TEST_F(PaletteFixture, PaletteIndicesWrapAt256) {
    // Bases as a saved reading state may hold them: the index is taken
    // modulo 256, never beyond the byte.
    proc->data.paletteLimit = 32;
    // Index 10 stays below the limit of 32, so it is a scheme colour: 250 + 10 = 260 wraps to 4,
    // and 260 + 10 = 270 wraps to 14.
    proc->data.save.paletteMainBase = 250;
    proc->data.save.paletteSecondBase = 260;
    EXPECT_EQ(MapColour(0x0A000000u, 1, proc.get()), 0x01000004u);
    EXPECT_EQ(MapColour(0x0A000000u, 2, proc.get()), 0x0100000Eu);
    EXPECT_EQ(MapColour(0x0A000000u, 0, proc.get()), 0x0100000Eu);
}

TEST_F(PaletteFixture, EmptySlideListMakesEveryColourExplicit) {
    // The slide list is left empty, so the limit becomes 0 and no high byte lies below it. Even
    // index 0 is then explicit, although the main master has entries.
    Emit(MasterList(8, 8, 100), 0);
    for (uint32_t mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(MapColour(0x00000000u, mode, proc.get()), 0x02000000u);
        EXPECT_EQ(MapColour(0x03112233u, mode, proc.get()), 0x02112233u);
    }
}

}  // namespace
}  // namespace ppt7
