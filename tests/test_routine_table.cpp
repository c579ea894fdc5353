// The routine table and what is made from it: the routines a generated host
// installs, the routines' names, and the trace line of a call seen as words.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/proc_block.h"
#include "core/routine_table.h"
#include "support/recording_host.h"
#include "trace/trace_format.h"

namespace ppt7 {
namespace {

using host::kRoutineNumbers;
using host::RoutineName;

// The tests hold the routine table against three things derived from it: the slots the recording
// host fills, the name of each number, and the trace line built from a call's raw words. The first
// two walk kRoutineNumbers and also probe numbers outside it, so a surplus entry fails as well as
// a lacking one.
TEST(HostRoutineTable, TheRecordingHostInstallsEveryRoutineOfTheTableAndNoOther) {
    test::RecordingHost host;
    auto* proc = static_cast<ProcBlock*>(host.proc());
    // The set drops duplicates, so a number listed twice in the table makes the size below fall
    // short of 24.
    const std::set<int> numbers(std::begin(kRoutineNumbers), std::end(kRoutineNumbers));
    EXPECT_EQ(numbers.size(), 24u);
    // Comparing two booleans checks both directions at once: a listed number needs a filled slot,
    // an unlisted one an empty slot.
    for (int number = 1; number <= SO_ROUTINE_COUNT; ++number)
        EXPECT_EQ(proc->routines[RoutineSlot(number)] != nullptr, numbers.count(number) == 1) << number;
}

TEST(HostRoutineTable, EveryRoutineHasItsOwnNameAndOtherNumbersNone) {
    std::set<std::string> names;
    for (int number : kRoutineNumbers) {
        // ASSERT leaves the test here on a null name, since building a std::string from null below
        // would be undefined.
        ASSERT_NE(RoutineName(number), nullptr) << number;
        EXPECT_EQ(std::string(RoutineName(number)).rfind("So", 0), 0u) << RoutineName(number);
        names.insert(RoutineName(number));
    }
    // Two routines sharing a name would collapse into one set entry and make this count smaller.
    EXPECT_EQ(names.size(), std::size(kRoutineNumbers));
    EXPECT_STREQ(RoutineName(SO_CHAR_OUT), "SoCharOut");
    EXPECT_STREQ(RoutineName(SO_TEXT_ATTR), "SoTextAttr");
    for (int number : {0, 3, 36, 104, 105}) EXPECT_EQ(RoutineName(number), nullptr) << number;
}

template <typename T>
uintptr_t Word(T* pointer) {
    return reinterpret_cast<uintptr_t>(pointer);
}

// The words of host::CallObserver (what ppt7 trace sees) give the line the
// recording host writes for the same call.
TEST(HostRoutineTable, ACallSeenAsWordsHasTheLineOfTheTypedCall) {
    TabStopInfo stop{4, '.', 0, 1152};
    PatternBitmap bitmap{0, 8, 8, 2, 1, 1, {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0}};
    // The words carry the address of id, while the typed SoPatternBitmap takes its value, 0x64;
    // equal lines show that LineOfWords reads through the pointer.
    uint32_t id = 0x64;
    PenInfo pen{0, 5, 5, 0x1000003};
    LineEndsInfo ends{0, KX_LINE_END_ARROW};
    const char font[] = "Arial";
    struct Case {
        int routine;
        std::vector<uintptr_t> words;
        std::string line;
    };
    // Words made by Word() are addresses of the locals above, which must outlive the loop.
    for (const Case& c : {
             Case{SO_CHAR_OUT, {65}, trace::SoCharOut(65)},
             Case{SO_TAB_STOP, {Word(&stop)}, trace::SoTabStop(&stop)},
             Case{SO_TAB_STOP, {0}, "SoTabStop null"},
             Case{SO_FONT_NAME, {1, Word(font)}, "SoFontName 1 \"Arial\""},
             Case{
                 SO_DRAW_ATTR, {KX_ATTR_PEN, sizeof pen, Word(&pen)}, trace::SoDrawAttr(KX_ATTR_PEN, sizeof pen, &pen)},
             Case{SO_PATTERN_BITMAP,
                  {1, 40, 1, Word(&bitmap), Word(&id)},
                  trace::SoPatternBitmap(1, 40, 1, &bitmap, 0x64)},
             Case{SO_GRADIENT_FILL, {0, 0}, "SoGradientFill null id=0x0"},
             Case{SO_LINE_ENDS, {Word(&ends)}, "SoLineEnds LineEndsInfo{start=0,end=4}"},
             Case{SO_TEXT_COLOUR, {0, 0x2000001}, "SoTextColour 0 0x2000001"},
             Case{SO_PALETTE_BEGIN, {}, "SoPaletteBegin"},
             Case{SO_BREAK_OUT, {10}, "SoBreakOut 10 0"},  // a missing word counts as 0
             Case{7, {1, 2}, "routine 7"},
         }) {
        // The count passed here tells LineOfWords how many words exist: SO_BREAK_OUT gets one, 10,
        // and its second prints as 0.
        EXPECT_EQ(trace::LineOfWords(c.routine, c.words.data(), static_cast<int>(c.words.size())), c.line);
    }
}

}  // namespace
}  // namespace ppt7
