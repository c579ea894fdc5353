// Fills: the brush of every fill kind in both modes, the pattern bitmaps,
// the shadings of every shade code, the lighten/darken curve and the
// background cells. The host routines are installed straight into the
// routine table of a hand-filled ProcBlock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/proc_block.h"
#include "fill/fill.h"

namespace ppt7 {
namespace {

// A packed field as a value (the checks bind their arguments to references).
template <typename T>
T Field(T value) {
    return value;
}

using Lines = std::vector<std::string>;

Lines* LogOf(uintptr_t user) { return reinterpret_cast<Lines*>(user); }

std::string Hex(uint32_t v) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", v);
    return buffer;
}

void DrawAttr(uint32_t code, uint16_t size, const void* data, uintptr_t user, uintptr_t) {
    uint32_t value = 0;
    if (size == 4) std::memcpy(&value, data, 4);
    LogOf(user)->push_back("attr " + std::to_string(code) + " " + Hex(value));
}

void Pattern(uint32_t one, uint32_t size, uint32_t one2, const PatternBitmap* bitmap, uint32_t* id, uintptr_t user,
             uintptr_t) {
    PatternBitmap b;
    std::memcpy(&b, bitmap, sizeof b);
    std::string line = "pattern " + std::to_string(one) + "," + std::to_string(size) + "," + std::to_string(one2) +
                       " " + std::to_string(b.type) + "," + std::to_string(b.width) + "," + std::to_string(b.height) +
                       "," + std::to_string(b.bytesPerRow) + "," + std::to_string(b.planes) + "," +
                       std::to_string(b.bitsPerPixel);
    for (uint16_t row : b.rows) line += " " + Hex(row);
    LogOf(user)->push_back(line);
    *id = 100;
}

void Gradient(const GradientInfo* gradient, uint32_t* id, uintptr_t user, uintptr_t) {
    GradientInfo g;
    std::memcpy(&g, gradient, sizeof g);
    LogOf(user)->push_back("gradient " + std::to_string(g.shape) + " " + std::to_string(g.horizontalFocus) + " " +
                           std::to_string(g.verticalFocus) + " " + std::to_string(g.angle) + " " +
                           std::to_string(g.last));
    *id = 200;
}

// A ProcBlock with the fill routines installed and a slide list of 8
// colours (entry 0: red 200; entry i: red 10 * i; green i, blue 255 - i).
struct FillFixture : ::testing::Test {
    std::unique_ptr<ProcBlock> proc = std::make_unique<ProcBlock>();
    Lines log;

    FillFixture() {
        Install(SO_DRAW_ATTR, reinterpret_cast<KxRoutine>(&DrawAttr));
        Install(SO_PATTERN_BITMAP, reinterpret_cast<KxRoutine>(&Pattern));
        Install(SO_GRADIENT_FILL, reinterpret_cast<KxRoutine>(&Gradient));
        proc->userWord1 = reinterpret_cast<uintptr_t>(&log);
        InstanceData& d = proc->data;
        d.save.slideColours.count = 8;
        for (int i = 0; i < 8; ++i) {
            d.save.slideColours.entries[i].red = static_cast<uint16_t>(i == 0 ? 200 : 10 * i);
            d.save.slideColours.entries[i].green = static_cast<uint16_t>(i);
            d.save.slideColours.entries[i].blue = static_cast<uint16_t>(255 - i);
        }
        d.paletteLimit = 8;
        d.save.paletteMainBase = 8;
        d.save.paletteSecondBase = 16;
        d.save.slideFlags.showMasterObjects = 1;
        d.draw.bkModeValue = 1;
        d.draw.ropValue = 13;
    }

    void Install(int number, KxRoutine routine) { proc->routines[RoutineSlot(number)] = routine; }

    static StyleAtom Style(uint8_t kind, uint32_t param = 0, uint32_t colour = 0, uint32_t back = 0, uint8_t none = 0) {
        StyleAtom s{};
        s.fillNone = none;
        s.fillKind = kind;
        s.fillParam = param;
        s.fillColour = colour;
        s.fillBackColour = back;
        return s;
    }
};

const char* const kPattern6 = "pattern 1,40,1 0,8,8,2,1,1 0x55 0xAA 0x55 0xAA 0x55 0xAA 0x55 0xAA";

TEST_F(FillFixture, EveryKindInBothModes) {
    struct Case {
        const char* name;
        StyleAtom style;
        int headerMode;
        BrushInfo expected;
        uint32_t result;
        Lines lines;
    };
    const uint32_t scheme3 = 0x03000000u;      // scheme index 3
    const uint32_t explicitRgb = 0x20123456u;  // high byte beyond the slide's 8 entries
    const Case cases[] = {
        {"no fill wins over the kind", Style(4, 2, scheme3, scheme3, 1), 0, {1, 0, 0}, 0, {}},
        {"solid scheme colour", Style(1, 0, scheme3), 0, {0, 0x01000003u, 0}, 0, {}},
        {"solid explicit colour", Style(1, 0, explicitRgb), 1, {0, 0x02123456u, 0}, 0, {}},
        {"plain brush", Style(2, 0, scheme3), 0, {7, 0, 0}, 0, {}},
        {"two-colour pattern",
         Style(4, 6, scheme3, explicitRgb),
         0,
         {3, 0x01000003u, 100},
         0,
         {kPattern6, "attr 262 0x1000003", "attr 263 0x2", "attr 264 0x2123456"}},
        {"two-colour pattern in the header returns the back colour as stored",
         Style(4, 6, scheme3, explicitRgb),
         1,
         {3, 0x01000003u, 100},
         explicitRgb,
         {kPattern6, "attr 262 0x1000003"}},
        {"overlay pattern is pattern 6 whatever the parameter",
         Style(3, 37, scheme3, explicitRgb),
         0,
         {3, 0x01000003u, 100},
         0,
         {kPattern6, "attr 262 0x1000003", "attr 261 0x9", "attr 263 0x1", "attr 264 0x2FFFFFF"}},
        {"overlay pattern in the header",
         Style(3, 0, scheme3, 0x01000000u),
         1,
         {3, 0x01000003u, 100},
         0x01000000u,
         {kPattern6, "attr 262 0x1000003"}},
        {"pattern index 38 is a solid brush and sends nothing",
         Style(4, 38, scheme3, explicitRgb),
         0,
         {0, 0x01000003u, 0},
         0,
         {}},
        {"pattern index far beyond the table", Style(4, 0xFFFFFFFFu, explicitRgb), 1, {0, 0x02123456u, 0}, 0, {}},
        {"shading from the atom's two colours",
         Style(5, 0x01000002u, scheme3, explicitRgb),
         0,
         {6, 0x01000003u, 200},
         explicitRgb,
         {"gradient 0 0 0 270 0", "attr 264 0x2123456"}},
        {"shading in the header sends no background",
         Style(5, 0x01000002u, scheme3, explicitRgb),
         1,
         {6, 0x01000003u, 200},
         explicitRgb,
         {"gradient 0 0 0 270 0"}},
        {"unknown kind 0 keeps the caller's style", Style(0, 0, scheme3), 0, {9, 0, 0}, 0, {}},
        {"unknown kind 8 keeps the caller's style", Style(8, 0, scheme3), 1, {9, 0, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        BrushInfo brush{9, 0x55, 0x66};  // a previous shape's brush
        const uint32_t result = BuildFill(&brush, &c.style, static_cast<FillTarget>(c.headerMode), 0, proc.get());
        EXPECT_EQ(brush.style, c.expected.style);
        EXPECT_EQ(brush.colour, c.expected.colour);
        EXPECT_EQ(brush.extra, c.expected.extra);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(log, c.lines);
    }
}

TEST_F(FillFixture, BackgroundCellsKeepTheValueLastSent) {
    BrushInfo brush{};
    StyleAtom overlay = Style(3, 0, 0x03000000u);
    BuildFill(&brush, &overlay, FILL_FOR_SHAPE, 0, proc.get());
    EXPECT_EQ(Field(proc->data.draw.ropValue), 9u);
    EXPECT_EQ(Field(proc->data.draw.bkModeValue), 1u);

    StyleAtom twoColour = Style(4, 2, 0x03000000u);
    BuildFill(&brush, &twoColour, FILL_FOR_SHAPE, 0, proc.get());
    EXPECT_EQ(Field(proc->data.draw.bkModeValue), 2u);
    EXPECT_EQ(Field(proc->data.draw.ropValue), 9u);  // the read loop resets it after the shape

    // The header's pattern sends no background attributes and leaves the cells.
    proc->data.draw.bkModeValue = 1;
    proc->data.draw.ropValue = 13;
    BuildFill(&brush, &overlay, FILL_FOR_BACKGROUND, 0, proc.get());
    BuildFill(&brush, &twoColour, FILL_FOR_BACKGROUND, 0, proc.get());
    EXPECT_EQ(Field(proc->data.draw.bkModeValue), 1u);
    EXPECT_EQ(Field(proc->data.draw.ropValue), 13u);
}

TEST_F(FillFixture, PatternBitmapsCarryTheRowsOfTheirPattern) {
    struct Case {
        uint32_t pattern;
        uint16_t rows[8];
    };
    const Case cases[] = {
        {0, {0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00}},  {12, {0x7E, 0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC}},
        {16, {0x27, 0x39, 0xF9, 0x9F, 0x9F, 0x72, 0x72, 0xE7}}, {29, {0x08, 0x1C, 0x3E, 0x7F, 0xFF, 0x7F, 0x3E, 0x1C}},
        {37, {0x7F, 0xBE, 0xDD, 0xEB, 0xF7, 0xEB, 0xDD, 0xBE}},
    };
    for (const Case& c : cases) {
        log.clear();
        BrushInfo brush{};
        StyleAtom style = Style(4, c.pattern);
        BuildFill(&brush, &style, FILL_FOR_BACKGROUND, 0, proc.get());
        std::string expected = "pattern 1,40,1 0,8,8,2,1,1";
        for (uint16_t row : c.rows) expected += " " + Hex(row);
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], expected) << "pattern " << c.pattern;
    }
}

TEST(ShadeComponent, LightensAndDarkensAlongTheCurve) {
    struct Case {
        int32_t component;
        int level;
        int32_t expected;
    };
    const Case cases[] = {
        {200, 0, 200},
        {200, 1, 138},
        {200, -1, 217},
        {0, -8, 255},
        {255, 8, 0},
        {200, 18, 214},
        {200, -2, 227},
        // Component 255 shows v itself at levels 1 to 8.
        {255, 1, 177},
        {255, 2, 133},
        {255, 3, 96},
        {255, 4, 64},
        {255, 5, 39},
        {255, 6, 20},
        {255, 7, 7},
        {255, 8, 0},
        // Component 0 lightened shows w = 255 - v.
        {0, -1, 78},
        {0, -4, 191},
        // The far ends of the level range: v grows again past level 8 and the
        // result is clamped.
        {200, 127, 255},
        {200, -128, 0},
        {0, 127, 0},
        {255, -128, 255},
        // Components outside 0 to 255 (bytes past the end of a damaged list)
        // neither overflow nor leave the range.
        {65535, 127, 255},
        {65535, -128, 255},
        {-1, 5, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadeComponent(c.component, static_cast<int8_t>(c.level)), c.expected)
            << c.component << " at " << c.level;
}

TEST_F(FillFixture, EveryShadeCode) {
    struct Case {
        uint32_t low;  // the low twelve bits of the code
        uint32_t shape, horizontal, vertical, angle;
        bool swap;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 180, false},
        {2, 0, 0, 0, 270, false},
        {3, 0, 0, 0, 225, false},
        {4, 0, 0, 0, 315, false},
        {5, 2, 0, 0, 0, true},
        {6, 2, 50, 50, 0, false},
        {7, 2, 50, 50, 0, true},
        {257, 0, 0, 0, 0, false},
        {258, 0, 0, 0, 90, false},
        {259, 0, 0, 0, 45, false},
        {260, 0, 0, 0, 135, false},
        {261, 2, 100, 0, 0, true},
        {262, 2, 50, 50, 0, true},
        {263, 2, 50, 50, 0, false},
        {513, 0, 50, 0, 0, false},
        {514, 0, 50, 0, 90, false},
        {515, 0, 50, 0, 45, false},
        {516, 0, 50, 0, 135, false},
        {517, 2, 0, 100, 0, true},
        {769, 0, 50, 0, 180, true},
        {770, 0, 50, 0, 270, true},
        {771, 0, 50, 0, 225, true},
        {772, 0, 50, 0, 315, true},
        {773, 2, 100, 100, 0, true},
        // Codes outside the table keep what the bits give: shape from the low
        // four bits, focus 50 and the swap from bits 8-11.
        {0, 0, 0, 0, 0, false},
        {8, 2, 0, 0, 0, false},
        {264, 2, 0, 0, 0, false},
        {518, 2, 50, 0, 0, false},
        {776, 2, 50, 0, 0, true},
        {0xF01, 0, 50, 0, 0, false},
    };
    const uint32_t first = 0x11223344u, second = 0x55667788u;
    for (const Case& c : cases) {
        log.clear();
        StyleAtom style = Style(5, 0x01000000u | c.low, first, second);
        uint32_t id = 0, one = 0, two = 0;
        ShadeFill(&style, proc.get(), &id, &one, &two);
        const std::string expected = "gradient " + std::to_string(c.shape) + " " + std::to_string(c.horizontal) + " " +
                                     std::to_string(c.vertical) + " " + std::to_string(c.angle) + " 0";
        EXPECT_EQ(log, Lines{expected}) << "code " << c.low;
        EXPECT_EQ(id, 200u);
        EXPECT_EQ(one, c.swap ? second : first) << "code " << c.low;
        EXPECT_EQ(two, c.swap ? first : second) << "code " << c.low;
    }
}

TEST_F(FillFixture, ShadingMadeFromTheFirstColour) {
    // High byte 0, level -2 (0xFE), code 6: centred at 50/50, the second
    // colour the first lightened (v 133, w 122).
    // Without slide colours the high byte 0 is no scheme index: red 200,
    // green 0, blue 0 as they stand.
    StyleAtom style = Style(5, 0x00FE0006u, 0x000000C8u, 0x12345678u);
    proc->data.paletteLimit = 0;
    uint32_t id = 0, one = 0, two = 0;
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(log, Lines{"gradient 2 50 50 0 0"});
    EXPECT_EQ(one, 0x000000C8u);
    EXPECT_EQ(two, 0xFF7A7AE3u);  // red 227, green 0 + 122, blue 0 + 122

    // A scheme colour takes its components from the list of the colour mode.
    proc->data.paletteLimit = 8;
    style.fillColour = 0x00000000u;  // slide entry 0: red 200, green 0, blue 255
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(two, 0xFFFF7AE3u);

    // Mode 1: the main master's list.
    MemHandle master = MemAlloc(MEM_MOVABLE | MEM_ZEROINIT, sizeof(ColourList));
    {
        auto* list = static_cast<ColourList*>(MemLock(master));
        list->count = 2;
        list->entries[1] = ColourEntry{0, 255, 128, 0};
        MemUnlock(master);
    }
    proc->data.index.mainMasterColours = master;
    proc->data.save.colourMode = 1;
    style.fillParam = 0x00020001u;  // level 2 darkens: v 133
    style.fillColour = 0x01000000u;
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(two, 0xFF004285u);  // red 133, green 128 * 133 / 255 = 66, blue 0

    // An index the master list does not hold, or a missing list: the colour's
    // own low bytes.
    style.fillColour = 0x05102030u;
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(two, 0xFF081019u);  // 0x30, 0x20, 0x10 darkened at level 2
    proc->data.save.colourMode = 2;
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(two, 0xFF081019u);
    EXPECT_EQ(memtest::LockBalance(), 0);  // the master list was unlocked again
    MemFree(master);

    // A swap exchanges the made colour too.
    proc->data.save.colourMode = 0;
    style.fillParam = 0x00FE0005u;
    style.fillColour = 0x000000C8u;
    proc->data.paletteLimit = 0;
    ShadeFill(&style, proc.get(), &id, &one, &two);
    EXPECT_EQ(one, 0xFF7A7AE3u);
    EXPECT_EQ(two, 0x000000C8u);
}

TEST_F(FillFixture, ShadedBrushTakesTheFirstColourAndReturnsTheSecond) {
    StyleAtom style = Style(5, 0x00FE0006u, 0x000000C8u);
    proc->data.paletteLimit = 0;
    BrushInfo brush{};
    const uint32_t result = BuildFill(&brush, &style, FILL_FOR_SHAPE, 0, proc.get());
    EXPECT_EQ(brush.style, 6u);
    EXPECT_EQ(brush.colour, 0x020000C8u);
    EXPECT_EQ(brush.extra, 200u);
    EXPECT_EQ(result, 0xFF7A7AE3u);
    EXPECT_EQ(log, (Lines{"gradient 2 50 50 0 0", "attr 264 0x27A7AE3"}));
}

}  // namespace
}  // namespace ppt7
