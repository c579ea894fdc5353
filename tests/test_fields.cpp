// Fields and special characters: the lead bytes of the four double-byte
// character sets, the slide-number text and the special characters of a
// generated date.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/charsets.h"
#include "core/proc_block.h"
#include "text/fields.h"

namespace ppt7 {
namespace {

// Checks the text helpers against tables of inputs and expected results. Lead-byte ranges are
// probed on both sides of their ends here and counted over all 256 byte values in the next test,
// so an error inside a range shows as well. The number and lead-byte helpers need only plain
// values, whereas the date helper works through a ProcBlock: its routine table holds two recording
// routines, and userWord1 carries the address of the log they append to.
TEST(IsLeadByte, RangeEndsOfEverySet) {
    struct Case {
        uint32_t charSet;
        uint16_t byte;
        bool lead;
    };
    const Case cases[] = {
        // Shift-JIS: 0x81-0x9F, 0xE0-0xFC.
        {KX_CHARSET_SHIFT_JIS, 0x80, false},
        {KX_CHARSET_SHIFT_JIS, 0x81, true},
        {KX_CHARSET_SHIFT_JIS, 0x9F, true},
        {KX_CHARSET_SHIFT_JIS, 0xA0, false},
        {KX_CHARSET_SHIFT_JIS, 0xDF, false},
        {KX_CHARSET_SHIFT_JIS, 0xE0, true},
        {KX_CHARSET_SHIFT_JIS, 0xFC, true},
        {KX_CHARSET_SHIFT_JIS, 0xFD, false},
        // GB2312: 0xA1-0xA9, 0xB0-0xF7.
        {KX_CHARSET_GB2312, 0xA0, false},
        {KX_CHARSET_GB2312, 0xA1, true},
        {KX_CHARSET_GB2312, 0xA9, true},
        {KX_CHARSET_GB2312, 0xAA, false},
        {KX_CHARSET_GB2312, 0xAF, false},
        {KX_CHARSET_GB2312, 0xB0, true},
        {KX_CHARSET_GB2312, 0xF7, true},
        {KX_CHARSET_GB2312, 0xF8, false},
        // Korean: 0xA1-0xAC, 0xB0-0xC8, 0xCA-0xFD.
        {KX_CHARSET_KOREAN, 0xA0, false},
        {KX_CHARSET_KOREAN, 0xA1, true},
        {KX_CHARSET_KOREAN, 0xAC, true},
        {KX_CHARSET_KOREAN, 0xAD, false},
        {KX_CHARSET_KOREAN, 0xB0, true},
        {KX_CHARSET_KOREAN, 0xC8, true},
        {KX_CHARSET_KOREAN, 0xC9, false},
        {KX_CHARSET_KOREAN, 0xCA, true},
        {KX_CHARSET_KOREAN, 0xFD, true},
        {KX_CHARSET_KOREAN, 0xFE, false},
        // Big5: 0xA1-0xC6, 0xC9-0xF9.
        {KX_CHARSET_BIG5, 0xA0, false},
        {KX_CHARSET_BIG5, 0xA1, true},
        {KX_CHARSET_BIG5, 0xC6, true},
        {KX_CHARSET_BIG5, 0xC7, false},
        {KX_CHARSET_BIG5, 0xC8, false},
        {KX_CHARSET_BIG5, 0xC9, true},
        {KX_CHARSET_BIG5, 0xF9, true},
        {KX_CHARSET_BIG5, 0xFA, false},
        // The single-byte set and unknown codes have no lead bytes.
        {KX_CHARSET_SINGLE, 0x81, false},
        {KX_CHARSET_SINGLE, 0xB0, false},
        {0, 0x81, false},
        {0x13A40001u, 0x81, false},
        // A widened value beyond a byte is no lead byte.
        {KX_CHARSET_SHIFT_JIS, 0x181, false},
        {KX_CHARSET_BIG5, 0x1A1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsLeadByte(c.charSet, c.byte), c.lead) << std::hex << c.charSet << " " << c.byte;
}

TEST(IsLeadByte, EachSetHasExactlyItsRanges) {
    // Counts of lead bytes per set: a range that is one too wide or narrow
    // anywhere changes them.
    struct Case {
        uint32_t charSet;
        int count;
    };
    // Each term is the size of one range, last minus first plus one. For Shift-JIS, 0x9F - 0x81 +
    // 1 = 31 and 0xFC - 0xE0 + 1 = 29, so 60 in all.
    const Case cases[] = {
        {KX_CHARSET_SHIFT_JIS, 31 + 29}, {KX_CHARSET_GB2312, 9 + 72}, {KX_CHARSET_KOREAN, 12 + 25 + 52},
        {KX_CHARSET_BIG5, 38 + 49},      {KX_CHARSET_SINGLE, 0},
    };
    for (const Case& c : cases) {
        int count = 0;
        // The counter is wider than a byte, because an 8-bit one would wrap from 255 to 0 and
        // never end the loop.
        for (uint16_t b = 0; b < 256; ++b) count += IsLeadByte(c.charSet, b) ? 1 : 0;
        EXPECT_EQ(count, c.count) << std::hex << c.charSet;
        // IsDoubleByteSet must agree with the ranges: it is true exactly for the sets that have at
        // least one lead byte.
        EXPECT_EQ(IsDoubleByteSet(c.charSet), c.count != 0) << std::hex << c.charSet;
    }
}

TEST(NumberText, DecimalDigitsOfTheNextSlideNumber) {
    struct Case {
        uint16_t sectionCount;
        const char* text;
    };
    // The text is the count plus one. The cases cover a growing number of digits (9 gives "10")
    // and zeros inside or at the end (104 gives "105", 1009 gives "1010"), which a digit loop
    // could drop.
    const Case cases[] = {
        {0, "1"},       {8, "9"},       {9, "10"},       {99, "100"},      {104, "105"},
        {1009, "1010"}, {9998, "9999"}, {9999, "10000"}, {65534, "65535"}, {65535, "0"},  // the 16-bit sum wraps
    };
    for (const Case& c : cases) {
        char buffer[8];
        // With the filler in place, a missing terminator or a stray digit changes the string that
        // is compared.
        std::memset(buffer, 'x', sizeof buffer);
        NumberText(buffer, c.sectionCount);
        EXPECT_STREQ(buffer, c.text) << c.sectionCount;
    }
}

// The user word is the address of the test's log, so the log must stay where it is for as long as
// the routines can be called.
std::vector<std::string>* LogOf(uintptr_t user) { return reinterpret_cast<std::vector<std::string>*>(user); }
void CharOut(uint32_t code, uintptr_t user, uintptr_t) { LogOf(user)->push_back("char " + std::to_string(code)); }
void SpecialOut(uint32_t code, uintptr_t user, uintptr_t) { LogOf(user)->push_back("special " + std::to_string(code)); }

TEST(EmitDateField, SpecialCharactersOfEachFormatCode) {
    using Lines = std::vector<std::string>;
    // Built directly instead of through KxAllocProc, so there is no memory handle to release at
    // the end.
    auto proc = std::make_unique<ProcBlock>();
    Lines log;
    proc->userWord1 = reinterpret_cast<uintptr_t>(&log);
    // RoutineSlot turns the routine number into its table index. The two are not the same for
    // every number, so the number must not be used as the index.
    proc->routines[RoutineSlot(SO_CHAR_OUT)] = reinterpret_cast<KxRoutine>(&CharOut);
    proc->routines[RoutineSlot(SO_SPECIAL_CHAR_OUT)] = reinterpret_cast<KxRoutine>(&SpecialOut);

    const Lines date{"special 9"};
    // Order matters here: the date, a space (character 32), then the time.
    const Lines both{"special 9", "char 32", "special 10"};
    const Lines time{"special 10"};
    struct Case {
        uint16_t code;
        const Lines* lines;
    };
    const Lines none;
    // The codes stand at the edges of the groups: up to 6 gives a date, 7 and 8 give both, 9 to 12
    // give a time, and from 13 on nothing is sent.
    const Case cases[] = {
        {0, &date},  {3, &date},  {6, &date},  {7, &both},   {8, &both},      {9, &time},
        {12, &time}, {13, &none}, {14, &none}, {255, &none}, {0xFFFF, &none},
    };
    for (const Case& c : cases) {
        // Cleared in place, because userWord1 keeps pointing at this same object through all the
        // cases.
        log.clear();
        EmitDateField(c.code, proc.get());
        EXPECT_EQ(log, *c.lines) << "code " << c.code;
    }
}

}  // namespace
}  // namespace ppt7
