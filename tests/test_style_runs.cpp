// The formatting steps of the style runs: paragraph formatting (alignment,
// indents of the level, spacing conversions), character formatting (size,
// style switches, attribute 64, the font rule, character set, colour) and
// bullets (span, size, font, colour, BulletInfo, tag ids), each checked in
// the order the host receives it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/atoms.h"
#include "core/proc_block.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "text/payload.h"
#include "text/style_runs.h"

namespace ppt7 {
namespace {

using Lines = std::vector<std::string>;

// A copy of a field of a packed structure, which the checks may bind to a
// reference.
template <typename T>
T Value(T field) {
    return field;
}

// All four numbers are printed in decimal and unsigned, the way the recorded SoTextAttr lines show
// them: Attr(9, 192, 0, 0) gives "SoTextAttr 9 192 0 0". The text must match the recorder's line
// exactly, since the checks compare whole strings.
std::string Attr(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    return "SoTextAttr " + std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b) + " " +
           std::to_string(c);
}
// Lower-case digits without leading zeros, as in the recorded lines: 0x02112233 becomes
// "0x2112233". The longest result is ten characters and a terminator, so 16 bytes are enough.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}
std::string FontLine(const std::string& name) { return "SoFontName 1 \"" + name + "\""; }

// The fonts of the presentation: entry 0 Arial, 1 Symbol, 2 a reserved
// slot, 3 MS Mincho (Shift-JIS).
std::vector<test::FontPlan> FourFonts() {
    // The order matters, because the font tests name these entries by index. The reserved slot
    // still takes index 2, which is why MS Mincho is entry 3 and also the last entry.
    return {test::FontPlan{"Arial", 0, false}, test::FontPlan{"Symbol", 2, false}, test::FontPlan{"", 0, true},
            test::FontPlan{"MS Mincho", 128, false}};
}

// A run of one character whose size 24 is sent as 192 eighths, with no style bits, offset or
// colour. A fontRef of 0 makes fontIndex choose the font, so the defaults pick entry 0, Arial.
CharRun Chars(int16_t fontRef = 0, int16_t fontIndex = 0) {
    CharRun r{};
    r.count = 1;
    r.size = 24;
    r.fontRef = fontRef;
    r.fontIndex = fontIndex;
    return r;
}

// Line spacing 100 counts as a percentage and is sent as 240. The spacings before and after stay
// 0, which is sent as an absolute value of 0.
ParaRun Para() {
    ParaRun r{};
    r.count = 1;
    r.lineSpacing = 100;
    return r;
}

// An open presentation with FourFonts() (or other fonts), its ProcBlock and
// the lines the host received since the last Take().
class StyleRunsTest : public ::testing::Test {
protected:
    // Declared before the host so that it is destroyed after it: the host works on a HostFile that
    // this object owns.
    std::unique_ptr<test::TestFile> file;
    test::RecordingHost host;
    // The initialiser calls into host, so host must be declared above it. The pointer is fetched
    // once and used again after OpenWith has closed and reopened the host.
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    RulerAtom ruler{};

    void SetUp() override { OpenWith(FourFonts()); }

    void OpenWith(const std::vector<test::FontPlan>& fonts) {
        // The old presentation is closed before file is assigned below, because that assignment
        // destroys the file the host still has open. This path runs when a test calls OpenWith
        // again after SetUp.
        if (host.isOpen()) host.Close();
        test::PresentationPlan plan;
        plan.fonts = fonts;
        file = test::MemoryFile(test::BuildPresentation(plan));
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        // Drops whatever lines the opening itself recorded, so that index 0 of the next Take() is
        // the first line of the formatting step under test.
        host.ClearRecord();
    }

    Lines Take() {
        // Copied before the record is cleared, so that each call returns just the lines of one
        // step and a loop over cases can use fixed indexes.
        Lines lines = host.lines;
        host.ClearRecord();
        return lines;
    }

    // The lines of the character formatting of a run, and its result.
    Lines CharFormat(const CharRun& chars, uint32_t* charSet = nullptr) {
        const uint32_t set = EmitCharFormat(&chars, proc);
        if (charSet != nullptr) *charSet = set;
        return Take();
    }
};

TEST_F(StyleRunsTest, ParagraphFormatSendsAlignmentIndentsAndSpacingsInOrder) {
    // Level 1 uses the second pair of words, 200 and 400; the first pair is there to show a wrong
    // index. The spacings come out as 100 * 2.4 = 240, 3 * 7.5 = 22 after truncation, and 50 * 2.4
    // = 120.
    ruler.words[0] = 100;
    ruler.words[1] = 300;
    ruler.words[2] = 200;
    ruler.words[3] = 400;
    ParaRun para = Para();
    para.alignment = 2;
    para.indentLevel = 1;
    para.lineSpacing = 100;
    para.spaceBefore = -3;
    para.spaceAfter = 50;
    EmitParagraphFormat(&para, &ruler, proc);
    EXPECT_EQ(Take(), (Lines{Attr(12, 2, 0, 0), Attr(13, 200, 0, 400), Attr(14, 4, 240, 0), Attr(98, 1, 22, 0),
                             Attr(99, 2, 120, 0)}));
}

TEST_F(StyleRunsTest, AlignmentCodes) {
    // Codes 1 and 2 do not map in order: 1 is sent as 3 and 2 as 2. Values above 3 are sent as 1,
    // the same as alignment 0.
    const std::pair<uint8_t, uint32_t> cases[] = {{0, 1}, {1, 3}, {2, 2}, {3, 4}, {7, 1}, {255, 1}};
    for (auto [alignment, code] : cases) {
        ParaRun para = Para();
        para.alignment = alignment;
        EmitParagraphFormat(&para, &ruler, proc);
        EXPECT_EQ(Take().at(0), Attr(12, code, 0, 0)) << "alignment " << int{alignment};
    }
}

TEST_F(StyleRunsTest, SpacingsArePercentagesWhenPositiveAndAbsoluteOtherwise) {
    struct Case {
        int32_t value;
        bool percent;
        uint32_t converted;
    };
    // A positive value below 1000 is multiplied by 2.4, a negative one above -1000 has its
    // magnitude multiplied by 7.5, and both are truncated: 999 gives 2397 and -999 gives 7492.
    // From 1000 and -1000 outwards the result is an absolute 0. INT32_MIN is included because its
    // magnitude does not fit in 32 signed bits.
    const Case cases[] = {
        {100, true, 240},  {-10, false, 75},      {0, false, 0},         {1000, false, 0}, {-1000, false, 0},
        {999, true, 2397}, {-999, false, 7492},   {1, true, 2},          {-1, false, 7},   {50, true, 120},
        {-3, false, 22},   {INT32_MAX, false, 0}, {INT32_MIN, false, 0},
    };
    for (const Case& c : cases) {
        ParaRun para = Para();
        para.lineSpacing = para.spaceBefore = para.spaceAfter = c.value;
        EmitParagraphFormat(&para, &ruler, proc);
        const Lines lines = Take();
        // Stops the test before the fixed indexes below could reach past the end of a shorter
        // list.
        ASSERT_EQ(lines.size(), 5u);
        // Line spacing has its own unit codes, 4 for a percentage and 3 for an absolute value,
        // while the spacings before and after use 2 and 1.
        EXPECT_EQ(lines[2], Attr(14, c.percent ? 4 : 3, c.converted, 0)) << c.value;
        EXPECT_EQ(lines[3], Attr(98, c.percent ? 2 : 1, c.converted, 0)) << c.value;
        EXPECT_EQ(lines[4], Attr(99, c.percent ? 2 : 1, c.converted, 0)) << c.value;
    }
}

TEST_F(StyleRunsTest, IndentsAreTheLowHalvesOfTheLevelsPairAndZeroBeyondFiveLevels) {
    for (uint32_t level = 0; level < 5; ++level) {
        ruler.words[2 * level] = 0xABCD0000u + 1000 + 10 * level;  // only the low 16 bits count
        ruler.words[2 * level + 1] = 2000 + 10 * level;
    }
    // This is the word that level 5 would reach at index 2 * 5, so a missing bound check would
    // send 7777 instead of 0.
    ruler.words[10] = 7777;  // not an indent
    struct Case {
        uint32_t indentLevel;
        uint32_t first, second;
    };
    // The level counts by its low byte: 0x103 acts as level 3 and gives 1030 and 2030, and 0x100
    // acts as level 0. Levels 5 and 255 lie beyond the five pairs and give zeros.
    const Case cases[] = {{0, 1000, 2000},     {1, 1010, 2010}, {4, 1040, 2040}, {0x103, 1030, 2030},
                          {0x100, 1000, 2000}, {5, 0, 0},       {255, 0, 0}};
    for (const Case& c : cases) {
        ParaRun para = Para();
        para.indentLevel = c.indentLevel;
        EmitParagraphFormat(&para, &ruler, proc);
        EXPECT_EQ(Take().at(1), Attr(13, c.first, 0, c.second)) << "level " << c.indentLevel;
    }
}

TEST_F(StyleRunsTest, CharacterFormatSendsSizeSwitchesCode64FontAndColourInOrder) {
    // With fontRef 0, font index 1 selects Symbol. The colour's high byte is 0 and it goes out
    // with high byte 2, as 0x2112233.
    CharRun chars = Chars(0, 1);
    chars.styleBits = 0x0B;  // bits 0, 1, 3: bit 3 has no switch
    chars.code64Value = 7;
    chars.colour = 0x00112233;
    uint32_t charSet = 0;
    EXPECT_EQ(CharFormat(chars, &charSet),
              (Lines{Attr(9, 192, 0, 0), Attr(8, 2, 1, 0), Attr(8, 3, 1, 0), Attr(8, 4, 0, 0), Attr(8, 8, 0, 0),
                     Attr(8, 11, 0, 0), Attr(8, 10, 0, 0), Attr(64, 1, 7, 0), FontLine("Symbol"), "SoCharSet 0x30100",
                     "SoTextColour 0 0x2112233"}));
    EXPECT_EQ(charSet, KX_CHARSET_SINGLE);
}

TEST_F(StyleRunsTest, StyleSwitchesFromStyleBitsAndCharOffset) {
    struct Case {
        uint16_t styleBits;
        int32_t charOffset;
        uint32_t on2, on3, on4, on8, on11, on10;
    };
    // Style bit 0 drives switch 2, bit 1 switch 3, bit 2 switch 4 and bit 4 switch 8. A positive
    // charOffset turns on switch 11 and a negative one switch 10, whatever its size. 0xFFE8 sets
    // bit 3 and bits 5 to 15, none of which turns a switch on.
    const Case cases[] = {
        {0x0B, 0, 1, 1, 0, 0, 0, 0},           {0x17, 5, 1, 1, 1, 1, 1, 0},         {0x08, -5, 0, 0, 0, 0, 0, 1},
        {0xFFE8, INT32_MIN, 0, 0, 0, 0, 0, 1}, {0x10, INT32_MAX, 0, 0, 0, 1, 1, 0}, {0x04, 0, 0, 0, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CharRun chars = Chars();
        chars.styleBits = c.styleBits;
        chars.charOffset = c.charOffset;
        const Lines lines = CharFormat(chars);
        ASSERT_GE(lines.size(), 7u);
        EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 7),
                  (Lines{Attr(8, 2, c.on2, 0), Attr(8, 3, c.on3, 0), Attr(8, 4, c.on4, 0), Attr(8, 8, c.on8, 0),
                         Attr(8, 11, c.on11, 0), Attr(8, 10, c.on10, 0)}))
            << "styleBits " << c.styleBits << " charOffset " << c.charOffset;
    }
}

TEST_F(StyleRunsTest, SizeInEighthsIsTakenAs16Bits) {
    // The size is multiplied by 8 and cut to 16 bits: 0x1FFF gives 0xFFF8, 0x2000 gives 0x10000
    // and so 0, and 0x2001 wraps to 8.
    const std::pair<uint16_t, uint32_t> cases[] = {{24, 192}, {0x1FFF, 0xFFF8}, {0x2000, 0}, {0x2001, 8}};
    for (auto [size, sent] : cases) {
        CharRun chars = Chars();
        chars.size = size;
        EXPECT_EQ(CharFormat(chars).at(0), Attr(9, sent, 0, 0)) << size;
    }
}

TEST_F(StyleRunsTest, FontRuleFindsTheRunsFontAndFallsBackToTheEmptyName) {
    struct Case {
        int16_t fontRef, fontIndex;
        const char* name;
        uint32_t charSet;
    };
    // For fontRef -4 the entry is -3 + 4 = 1, Symbol; for -7 it is 4, one past the list. INT16_MIN
    // gives 32765, which is also beyond it. An entry that is not found yields the empty name with
    // the single-byte character set, so the host still gets both lines.
    const Case cases[] = {
        {0, 1, "Symbol", KX_CHARSET_SINGLE},
        {5, 3, "MS Mincho", KX_CHARSET_SHIFT_JIS},   // 0 or more: fontIndex
        {-1, 0, "MS Mincho", KX_CHARSET_SHIFT_JIS},  // -1 and -2: the last entry
        {-2, 1, "MS Mincho", KX_CHARSET_SHIFT_JIS},
        {-3, 3, "Arial", KX_CHARSET_SINGLE},  // -3 or less: entry -3 - fontRef
        {-4, 0, "Symbol", KX_CHARSET_SINGLE},
        {-5, 0, "", KX_CHARSET_SINGLE},  // the reserved slot
        {-6, 0, "MS Mincho", KX_CHARSET_SHIFT_JIS},
        {-7, 0, "", KX_CHARSET_SINGLE},  // beyond the list
        {0, 4, "", KX_CHARSET_SINGLE},
        {0, -1, "", KX_CHARSET_SINGLE},
        {INT16_MIN, 0, "", KX_CHARSET_SINGLE},
    };
    for (const Case& c : cases) {
        uint32_t charSet = 0;
        const Lines lines = CharFormat(Chars(c.fontRef, c.fontIndex), &charSet);
        // One size line, six switches, attribute 64, font, character set and colour make eleven
        // lines, which puts the font at index 8 and the character set at index 9.
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[8], FontLine(c.name)) << c.fontRef << " " << c.fontIndex;
        EXPECT_EQ(lines[9], "SoCharSet " + Hex(c.charSet));
        EXPECT_EQ(charSet, c.charSet);
    }
}

TEST_F(StyleRunsTest, EmptyFontListGivesTheEmptyName) {
    // Replaces the presentation SetUp opened. The references below go through each branch of the
    // font rule, including the one for the last entry, which does not exist in an empty list.
    OpenWith({});
    for (int16_t fontRef : {int16_t{-1}, int16_t{-2}, int16_t{0}, int16_t{-3}}) {
        const Lines lines = CharFormat(Chars(fontRef, 0));
        EXPECT_EQ(lines.at(8), FontLine("")) << fontRef;
        EXPECT_EQ(lines.at(9), "SoCharSet 0x30100");
    }
}

TEST_F(StyleRunsTest, ColoursAreMappedWithTheColourMode) {
    proc->data.paletteLimit = 8;
    proc->data.save.paletteMainBase = 8;
    proc->data.save.paletteSecondBase = 16;
    struct Case {
        uint32_t colourMode, colour, host;
    };
    // The colour's top byte is a palette index if it is below paletteLimit. Index 3 becomes 8 + 3
    // = 0x0B from the main base in mode 1 and 16 + 3 = 0x13 from the second base in mode 0. In
    // mode 2 the index is 0, giving 0x10. Index 8 reaches the limit, so the low three bytes go out
    // as a direct colour.
    const Case cases[] = {{0, 0x03000000, 0x01000013},
                          {1, 0x03000000, 0x0100000B},
                          {2, 0x00000003, 0x01000010},
                          {1, 0x08ABCDEF, 0x02ABCDEF}};
    for (const Case& c : cases) {
        proc->data.save.colourMode = c.colourMode;
        CharRun chars = Chars();
        chars.colour = c.colour;
        EXPECT_EQ(CharFormat(chars).back(), "SoTextColour 0 " + Hex(c.host));
    }
}

// ----- Bullets ----------------------------------------------------------------

class BulletTest : public StyleRunsTest {
protected:
    Lines Bullet(const ParaRun& para, const CharRun& chars, uint32_t* charSet = nullptr) {
        const uint32_t set = EmitBullet(&para, &chars, &ruler, proc);
        if (charSet != nullptr) *charSet = set;
        return Take();
    }
    // Unpacks four two-bit fields from the lowest bits up: bullet on, font given, colour given,
    // size given. For example 0xC1 is a bullet that is on with size given 3.
    static ParaRun WithBullet(uint8_t bits) {
        ParaRun para = Para();
        para.bulletOn = bits & 3;
        para.bulletFontGiven = (bits >> 2) & 3;
        para.bulletColourGiven = (bits >> 4) & 3;
        para.bulletSizeGiven = bits >> 6;
        return para;
    }
};

TEST_F(BulletTest, SendsItsSpanBulletInfoAndMarkInOrderAndCountsTagIds) {
    ruler.words[0] = 100;
    ruler.words[1] = 300;
    ParaRun para = WithBullet(0x01);
    para.bulletChar = 0x95;
    CharRun chars = Chars(0, 3);
    chars.styleBits = 0x17;  // only bit 4 reaches the bullet
    chars.colour = 0x445566;
    uint32_t charSet = 0;
    // Builds the expected SoBullet line with the tag id left open, as that is the part that
    // changes from one bullet to the next. The 149 is bulletChar 0x95, and -200 is the first
    // indent 100 minus the second, 300.
    const auto info = [](const char* tag) {
        return std::string(
                   "SoBullet 10 0 BulletInfo{field0=0,bulletChar=149,field8=0,field12=0,indentDelta=-200,"
                   "field20=0,tagId=") +
               tag + ",field28=0,field32=8}";
    };
    // Switch 8 comes before switch 4 here, the reverse of the character formatting, and there are
    // no lines for switches 11 and 10 or attribute 64. The other bullet tests rely on these
    // positions: size at 1, font at 6, colour at 8, BulletInfo at 11.
    EXPECT_EQ(Bullet(para, chars, &charSet),
              (Lines{"SoTagOpen 0xa0120000 0x0 null", Attr(9, 192, 0, 0), Attr(8, 2, 0, 0), Attr(8, 3, 0, 0),
                     Attr(8, 8, 1, 0), Attr(8, 4, 0, 0), FontLine("MS Mincho"), "SoCharSet 0x13a40000",
                     "SoTextColour 0 0x2445566", Attr(31, 10, 0, 0), "SoTagClose 0xa0120000 0xffffffff", info("0x0"),
                     Attr(93, 10, 0, 1)}));
    EXPECT_EQ(charSet, KX_CHARSET_SHIFT_JIS);
    // The span takes the counter's value before it is advanced, so the first bullet has id 0 and
    // leaves 1 for the next.
    EXPECT_EQ(Value(proc->data.save.bulletTag), 1u);

    const Lines second = Bullet(para, chars);
    EXPECT_EQ(second.front(), "SoTagOpen 0xa0120000 0x1 null");
    EXPECT_EQ(second.at(11), info("0x1"));
    EXPECT_EQ(Value(proc->data.save.bulletTag), 2u);
}

TEST_F(BulletTest, SizeIsThePercentageOfTheCharacterSizeWhenGiven) {
    struct Case {
        uint8_t sizeGiven;
        uint32_t bulletSize;
        uint16_t size;
        uint32_t sent;
    };
    // The product is formed before the division: 10 * 33 * 8 / 100 = 26, whereas dividing first
    // would lose the fraction of the size. Any non-zero value of the two-bit field counts as
    // given; with 0 the percentage 75 is ignored and 24 * 8 = 192 is sent.
    const Case cases[] = {
        {0, 75, 24, 192},
        {1, 75, 24, 144},
        {3, 150, 20, 240},
        {2, 33, 10, 26},  // 26.4 truncated
        // Worked out beyond 32 bits, then taken as 16 bits.
        {1, 0xFFFFFFFF, 24, static_cast<uint16_t>(uint64_t{24} * 0xFFFFFFFF * 8 / 100)},
    };
    for (const Case& c : cases) {
        ParaRun para = WithBullet(static_cast<uint8_t>(0x01 | c.sizeGiven << 6));
        para.bulletSize = c.bulletSize;
        CharRun chars = Chars();
        chars.size = c.size;
        EXPECT_EQ(Bullet(para, chars).at(1), Attr(9, c.sent, 0, 0)) << c.bulletSize << " of " << c.size;
    }
}

TEST_F(BulletTest, FontIsTheCharactersUnlessGivenByItsOwnReference) {
    struct Case {
        uint8_t fontGiven;
        int16_t bulletFontRef, bulletFontIndex;
        const char* name;
    };
    // With reference 2, bulletFontIndex names the entry, and an index outside the list gives the
    // empty name. From 3 up the entry is the reference minus 3, so 4 is Symbol, 5 the reserved
    // slot and 6 MS Mincho. References below 2, negative ones included, take entry 0 and ignore
    // the index.
    const Case cases[] = {
        {0, 2, 3, "Symbol"},  // not given: the character run's font (entry 1)
        {1, 2, 3, "MS Mincho"}, {1, 4, 0, "Symbol"}, {1, 3, 3, "Arial"}, {1, 1, 3, "Arial"},     {1, -5, 3, "Arial"},
        {1, 0, 1, "Arial"},     {1, 5, 0, ""},       {1, 2, 9, ""},      {2, 6, 0, "MS Mincho"}, {1, 2, -1, ""},
    };
    for (const Case& c : cases) {
        ParaRun para = WithBullet(static_cast<uint8_t>(0x01 | c.fontGiven << 2));
        para.bulletFontRef = c.bulletFontRef;
        para.bulletFontIndex = c.bulletFontIndex;
        EXPECT_EQ(Bullet(para, Chars(0, 1)).at(6), FontLine(c.name))
            << int{c.fontGiven} << " " << c.bulletFontRef << " " << c.bulletFontIndex;
    }
}

TEST_F(BulletTest, ColourIsTheBulletsWhenGivenElseTheCharacters) {
    struct Case {
        uint8_t colourGiven;
        const char* line;
    };
    const Case cases[] = {
        {0, "SoTextColour 0 0x2000002"}, {1, "SoTextColour 0 0x2000001"}, {3, "SoTextColour 0 0x2000001"}};
    for (const Case& c : cases) {
        ParaRun para = WithBullet(static_cast<uint8_t>(0x01 | c.colourGiven << 4));
        para.bulletColour = 0x1;
        CharRun chars = Chars();
        chars.colour = 0x2;
        EXPECT_EQ(Bullet(para, chars).at(8), c.line) << int{c.colourGiven};
    }
}

TEST_F(BulletTest, IndentDeltaIsFirstMinusSecondOfTheLevelAndZeroBeyondFiveLevels) {
    ruler.words[4] = 0x10000 + 900;  // level 2: 900 and 100
    ruler.words[5] = 100;
    const std::pair<uint32_t, const char*> cases[] = {{2, "indentDelta=800,"}, {7, "indentDelta=0,"}};
    for (auto [level, text] : cases) {
        ParaRun para = WithBullet(0x01);
        para.indentLevel = level;
        // Level 7 has no indents, yet the bullet is still sent in full: its delta is 0 and the
        // closing attribute 93 follows as usual.
        const Lines lines = Bullet(para, Chars());
        EXPECT_NE(lines.at(11).find(text), std::string::npos) << lines.at(11);
        EXPECT_EQ(lines.at(12), Attr(93, 10, 0, 1));
    }
}

}  // namespace
}  // namespace ppt7
