// Text frames: the items of a frame in order, the frame flags, the turned
// frame and vertical text, the ruler and tab stops across frames, the walk
// (breaks, runs that end mid-text, charges, double-byte characters, a lead
// byte in the last place), long texts loaded piecewise, the field and
// header/footer modes, and the frames that send nothing (a child missing, an
// empty text, memory that cannot be had). Frames are built with the
// DeckBuilder inside a presentation that the filter has opened, so fonts,
// rulers and tab stops come from its own scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/abort.h"
#include "core/proc_block.h"
#include "platform/memory.h"
#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "text/text_frame.h"

namespace ppt7 {
namespace {

using test::Bytes;
using test::StreamWriter;
using Lines = std::vector<std::string>;

// The same record type carries the text and both run lists: the text stands bare in its list,
// while the runs are wrapped in a container of type 2028. Between character and paragraph runs
// nothing but their order differs.
constexpr uint32_t kTextRecord = 2030, kRunHeader = 2028, kTextEnd = 4013;

// A copy of a field of a packed structure, which the checks may bind to a
// reference.
template <typename T>
T Value(T field) {
    return field;
}

// No leading zeros and lower-case digits, so that 276 gives 0x114 exactly as the host's lines
// write it. The longest result, 0x and eight digits, fits the buffer.
std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

// A string shorter than the prefix is compared as it is and comes out unequal; compare does not
// throw here, since the start position 0 is within even an empty string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The text part of a frame's lines (between 0x400 and 0x401) as tokens: a
// printable character as itself (a space as _), other codes in hex, tab,
// line, date, time for the special characters, | for a paragraph break with
// its mark; with `formatting`, also paraN (alignment code N), font:NAME and
// bullet.
std::string Tokens(const Lines& lines, bool formatting = true) {
    std::string out;
    const auto add = [&out](const std::string& token) {
        if (!out.empty()) out += ' ';
        out += token;
    };
    bool inText = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l == "SoDrawObject 0x400 0") inText = true;
        if (l == "SoDrawObject 0x401 0") break;
        if (!inText) continue;
        if (StartsWith(l, "SoCharOut ")) {
            // The number starts after the ten characters of the prefix. stoul stops at the space
            // before the quoted character, so "SoCharOut 65 'A'" gives 65.
            const uint32_t code = static_cast<uint32_t>(std::stoul(l.substr(10)));
            add(code == 0x20 ? "_" : code > 0x20 && code < 0x7F ? std::string(1, static_cast<char>(code)) : Hex(code));
        } else if (StartsWith(l, "SoSpecialCharOut ")) {
            // Here the whole rest of the line is the code. One that is not listed below comes out
            // with a question mark, so it shows in a failed comparison instead of vanishing.
            const std::string code = l.substr(17);
            add(code == "1" ? "tab" : code == "5" ? "line" : code == "9" ? "date" : code == "10" ? "time" : "?" + code);
        } else if (l == "SoBreakOut 1 0") {
            // The mark has to be the very next line. A break without it gets a token that no
            // expected text contains, so each test that compares tokens also checks the pairing.
            add(i + 1 < lines.size() && lines[i + 1] == "SoTextAttr 93 10 0 0" ? "|" : "break-without-mark");
        } else if (formatting && StartsWith(l, "SoTextAttr 12 ")) {
            // Takes the first number after the prefix: "SoTextAttr 12 3 0 0" gives para3. This is
            // the code sent to the host, not the one in the file: 0, 1, 2 and 3 in a paragraph run
            // come out as 1, 3, 2 and 4.
            add("para" + l.substr(14, l.find(' ', 14) - 14));
        } else if (formatting && StartsWith(l, "SoFontName 1 ")) {
            // Index 13 is the opening quote, so the name starts at 14, and 15 less than the length
            // also drops the closing quote: a line of 20 characters with "Arial" gives 5.
            add("font:" + l.substr(14, l.size() - 15));
        } else if (formatting && StartsWith(l, "SoTagOpen 0xa0120000 ")) {
            add("bullet");
        }
    }
    return out;
}

Lines Matching(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const std::string& l : lines)
        if (StartsWith(l, prefix)) out.push_back(l);
    return out;
}

// Counts are usually chosen to add up to the text's length plus one, because the closing paragraph
// break takes a place too: "ABCD" goes with runs of 2 and 3.
test::CharRunFields CharRun(uint32_t count, int16_t fontIndex = 0) {
    test::CharRunFields r;
    r.count = count;
    r.fontIndex = fontIndex;
    return r;
}

test::ParaRunFields ParaRun(uint32_t count, uint32_t alignment = 0, uint8_t bulletBits = 0) {
    test::ParaRunFields r;
    r.count = count;
    r.alignment = alignment;
    r.bulletBits = bulletBits;
    return r;
}

template <typename Fields>
Bytes RunBytes(const std::vector<Fields>& runs, Bytes (*encode)(const Fields&)) {
    // The encoded runs lie back to back with no count or separator, so a reader can tell how many
    // there are only from the length of the payload.
    Bytes all;
    for (const Fields& r : runs) {
        const Bytes b = encode(r);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}

// A text container written child by child, with raw payloads and any one
// child left out: 0 flags, 1 frame atom, 2 ruler, 3 text, 4 character runs,
// 5 paragraph runs.
struct RawFrame {
    std::string text;
    Bytes charRuns, paraRuns;
    // -1 matches none of the children and so writes the complete frame.
    int omit = -1;
};

void WriteRawFrame(StreamWriter& w, const RawFrame& f) {
    w.Begin(RT_TEXT_CONTAINER);
    if (f.omit != 0) test::TextFlags(w, 0, 0);
    // The nesting is the flags beside a container 4002, which holds the frame atom, the ruler and
    // a container 4064 with the text and the runs. Leaving out one child keeps these containers,
    // so a test sees the loss of that child alone.
    w.Begin(4002);
    if (f.omit != 1) test::TextFrame(w, 0, test::Rect{100, 100, 1000, 400});
    if (f.omit != 2) test::TextRuler(w, 0);
    w.Begin(4064);
    if (f.omit != 3) w.AtomBytes(kTextRecord, Bytes(f.text.begin(), f.text.end()));
    // If this child is left out, the paragraph runs become the first run list in the container, as
    // both lists are written with the same record types.
    if (f.omit != 4) w.Container(kRunHeader, [&](StreamWriter& s) { s.AtomBytes(kTextRecord, f.charRuns); });
    if (f.omit != 5) w.Container(kRunHeader, [&](StreamWriter& s) { s.AtomBytes(kTextRecord, f.paraRuns); });
    w.AtomBytes(kTextEnd, {});
    w.End();
    w.End();
    w.End();
}

// Fonts: 0 Arial, 1 Times, 2 Courier, 3 MS Mincho (Shift-JIS). Rulers: 0
// without tab stops (word 12 is 1234); 1 with four stops; 2 claiming five
// stops with two pairs; 3 a reserved slot; 4 a negative tab count; 5 a
// count of 0x10001.
test::PresentationPlan FramePlan() {
    test::PresentationPlan plan;
    plan.fonts = {test::FontPlan{"Arial", 0, false}, test::FontPlan{"Times", 0, false},
                  test::FontPlan{"Courier", 0, false}, test::FontPlan{"MS Mincho", 128, false}};
    std::vector<uint32_t> words(13, 0);
    // Words 0 and 1 are the first indent pair, which reaches the host as "SoTextAttr 13 100 0
    // 300". Index 11 is the twelfth word, sent with attribute 88, and index 12, the thirteenth, is
    // the tab count.
    words[0] = 100;
    words[1] = 300;
    words[11] = 1234;
    test::RulerPlan plain;
    plain.words = words;
    test::RulerPlan four = plain;
    // Each pair is a position and a kind. Kinds 0, 1, 2 and 7 are expected at the host as 4, 2, 3
    // and 1, and kind 0 also brings a full stop as its character.
    four.tabs = {{100, 0}, {200, 1}, {300, 2}, {400, 7}};
    test::RulerPlan claimsFive = plain;
    claimsFive.words[12] = 5;
    claimsFive.tabs = {{10, 1}, {20, 2}};
    test::RulerPlan reserved;
    reserved.reserved = true;
    test::RulerPlan negative = claimsFive;
    // Negative as a signed number although its low 16 bits are 2. Looking at the low half alone
    // would send two stops, where the test expects none.
    negative.words[12] = 0x80000002;
    test::RulerPlan wide = claimsFive;
    // The low 16 bits are 1, so just the first of the two pairs is to be sent.
    wide.words[12] = 0x10001;
    plan.rulers = {plain, four, claimsFive, reserved, negative, wide};
    return plan;
}

// Offsets in the stream: firstChild is the byte after the container's 16-byte header, end the byte
// after its last child.
struct Container {
    uint32_t firstChild, end;
};

// An open presentation whose slide body holds the frames under test.
class TextFrameTest : public ::testing::Test {
protected:
    // Declared before the host, so it is destroyed after it and outlives the presentation that the
    // host has open on it.
    std::unique_ptr<test::TestFile> file;
    test::RecordingHost host;
    // Set from the host, so it must stay declared after it; members are initialised in the order
    // of their declaration.
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    Bytes stream;
    std::vector<Container> containers;

    void Open(const std::function<void(StreamWriter&)>& body, test::PresentationPlan plan = FramePlan()) {
        plan.slides.at(0).body = body;
        stream = test::BuildPresentation(plan);
        // The text containers: headers of type 4001 with kind 0xFFFF.
        const uint8_t header[8] = {0xA1, 0x0F, 0, 0, 0xFF, 0xFF, 0, 0};
        // Looks at every byte offset, not just at record starts, so a frame text holding these
        // eight bytes would be taken for a container as well. The bound keeps the whole 16-byte
        // header inside the stream.
        for (size_t i = 0; i + 16 <= stream.size(); ++i) {
            if (std::equal(header, header + 8, stream.begin() + static_cast<std::ptrdiff_t>(i))) {
                // The length is stored low byte first at offset 8. The top byte is made unsigned
                // before the shift, since a value of 128 or more moved up 24 places does not fit
                // an int.
                const uint32_t length = stream[i + 8] | stream[i + 9] << 8 | stream[i + 10] << 16 |
                                        static_cast<uint32_t>(stream[i + 11]) << 24;
                containers.push_back({static_cast<uint32_t>(i + 16), static_cast<uint32_t>(i + 16 + length)});
            }
        }
        file = test::MemoryFile(stream);
        ASSERT_EQ(host.Open(file->file()), KX_OK);
    }

    // The frames are written in the order given and the scan goes forward, so frame i becomes
    // containers[i], the index that Emit takes.
    void OpenFrames(const std::vector<test::TextFramePlan>& frames, test::PresentationPlan plan = FramePlan()) {
        Open(
            [frames](StreamWriter& w) {
                for (const auto& f : frames) test::TextContainer(w, f);
            },
            plan);
    }

    // Where `text` lies in the stream.
    uint32_t Find(const std::string& text) const {
        const auto at = std::search(stream.begin(), stream.end(), text.begin(), text.end());
        EXPECT_NE(at, stream.end()) << text;
        return static_cast<uint32_t>(at - stream.begin());
    }

    // The seek is needed before each call because EmitTextFrame reads its children from the
    // current position. The record is cleared but the state in proc is not: tab stops, the bullet
    // counter and the item counter carry over from one call to the next, and several tests rely on
    // that.
    Lines Emit(int mode, size_t which = 0) {
        host.ClearRecord();
        const Container c = containers.at(which);
        SeekStream(proc, c.firstChild);
        EmitTextFrame(static_cast<TextMode>(mode), proc, c.end);
        return host.lines;
    }
};

test::TextFramePlan Frame(const std::string& text) {
    test::TextFramePlan f;
    f.text = text;
    return f;
}

TEST_F(TextFrameTest, OneCharacterFrameSendsEveryItemInOrder) {
    OpenFrames({Frame("A")});
    const uint64_t blocks = memtest::LiveBlocks();
    const uint16_t items = proc->data.save.itemCounter;
    // The frame's 0x324 and 0x325 enclose the text's 0x400 and 0x401. The width is 1000 - 100 =
    // 900; 1234 and the pair 100 and 300 come from ruler 0. The text is one character, yet a
    // paragraph break with its mark follows it, since the end of the text closes the paragraph.
    const Lines expected = {
        "SoDrawObject 0x324 36 TextFrameInfo{left=100,top=100,right=1000,bottom=400,flags=0x114,width=900,"
        "reserved=(0,0,0)}",
        "SoDrawObject 0x400 0",
        "SoTextAttr 27 513 0 0",
        "SoTextAttr 88 1234 0 0",
        "SoTextAttr 12 1 0 0",
        "SoTextAttr 13 100 0 300",
        "SoTextAttr 14 4 240 0",
        "SoTextAttr 98 1 0 0",
        "SoTextAttr 99 1 0 0",
        "SoTextAttr 9 192 0 0",
        "SoTextAttr 8 2 0 0",
        "SoTextAttr 8 3 0 0",
        "SoTextAttr 8 4 0 0",
        "SoTextAttr 8 8 0 0",
        "SoTextAttr 8 11 0 0",
        "SoTextAttr 8 10 0 0",
        "SoTextAttr 64 1 0 0",
        "SoFontName 1 \"Arial\"",
        "SoCharSet 0x30100",
        "SoTextColour 0 0x2000000",
        "SoCharOut 65 'A'",
        "SoBreakOut 1 0",
        "SoTextAttr 93 10 0 0",
        "SoDrawObject 0x401 0",
        "SoDrawObject 0x325 0",
    };
    EXPECT_EQ(Emit(0), expected);
    // The counter has 16 bits, so the expected value is cut to the same width and may wrap from
    // 65535 to 0.
    EXPECT_EQ(Value(proc->data.save.itemCounter), static_cast<uint16_t>(items + 1));
    EXPECT_EQ(Value(proc->data.save.shapeRotated), 0u);
    EXPECT_EQ(memtest::LiveBlocks(), blocks);
    // The handles must read 0 after the blocks are freed, because closing the presentation frees
    // what these fields still hold.
    EXPECT_EQ(Value(proc->data.text.frameFlags), 0u);
    EXPECT_EQ(Value(proc->data.text.frameAtom), 0u);
    for (const PayloadCursor& c : proc->data.text.cursors) EXPECT_EQ(Value(c.block), 0u);
}

TEST_F(TextFrameTest, FrameFlagsFromTheFlagsBytesAndTheTextKind) {
    struct Case {
        uint16_t v;
        uint32_t w, textKind, flags;
    };
    // The flags are a sum of three parts. Bits 4-5 of w give 0x10, 0x40, 0x20 or nothing for 0 to
    // 3. The text kind gives 0x100 for 0 and 6, 0x200 for 1, 5, 7 and 8, 0x400 for 2, 0x800 for 3,
    // and 0x1000 for 4, 9 and the value beyond the list. Another 0x4 is there unless v has bit 2
    // or 3. So w 0x10 with kind 1 gives 0x200 + 0x40 + 0x4 = 0x244.
    const Case cases[] = {
        {0, 0, 0, 0x114},    {0x4, 0, 6, 0x110},  {0, 0x10, 1, 0x244},    {0, 0x20, 2, 0x424},
        {0, 0x30, 3, 0x804}, {0xC, 0, 4, 0x1010}, {0, 0, 5, 0x214},       {0, 0, 7, 0x214},
        {0, 0, 8, 0x214},    {0, 0, 9, 0x1014},   {0x3, 0xF0F, 0, 0x114}, {0x8, 0x1F, 0xFFFFFFFF, 0x1040},
    };
    std::vector<test::TextFramePlan> frames;
    for (const Case& c : cases) {
        test::TextFramePlan f = Frame("x");
        f.flagsV = c.v;
        f.flagsW = c.w;
        f.textKind = c.textKind;
        // A left edge below zero checks that the width is taken with signs: 70 - (-50) = 120.
        f.rect = test::Rect{-50, 10, 70, 20};
        frames.push_back(f);
    }
    OpenFrames(frames);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Emit(0, i).at(0), "SoDrawObject 0x324 36 TextFrameInfo{left=-50,top=10,right=70,bottom=20,flags=" +
                                        Hex(cases[i].flags) + ",width=120,reserved=(0,0,0)}")
            << "case " << i;
    }
}

TEST_F(TextFrameTest, TurnedShapeOrVerticalTextOpensATurnedFrameWhenTheShapeAllowsIt) {
    struct Case {
        uint32_t flagsW;  // bits 8-9: vertical text
        uint8_t textFlag;
        uint32_t rotatedBefore;
        int32_t rotation;
        bool opened;
        int32_t angle;
    };
    // The frame opens when textFlag is set and either the shape was turned before or the text is
    // vertical. The angle is the rotation divided by 16, cut towards zero, times 10, plus 2700 for
    // vertical text: 23 gives 1 and then 10, -8 gives 0 and not -10, and -1440 gives -900.
    const Case cases[] = {
        {0x100, 1, 0, 1440, true, 3600},  // 2700 + 900, not taken modulo 3600
        {0x200, 1, 0, 0, true, 2700},    {0x100, 0, 1, 1440, false, 0}, {0, 1, 1, -8, true, 0},
        {0, 1, 1, -1440, true, -900},    {0, 1, 1, 23, true, 10},       {0, 1, 0, 1440, false, 0},
        {0, 0, 1, 1440, false, 0},
    };
    std::vector<test::TextFramePlan> frames;
    for (const Case& c : cases) {
        test::TextFramePlan f = Frame("x");
        f.rect = test::Rect{100, 200, 300, 400};
        f.flagsW = c.flagsW;
        frames.push_back(f);
    }
    OpenFrames(frames);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        ShapeAtom& shape = proc->data.save.shapeAtom;
        shape.textFlag = c.textFlag;
        shape.rotation = c.rotation;
        // Both sides are odd in length, so the centre needs rounding, and it goes down on both
        // axes: -50.5 becomes -51 and 120.5 becomes 120. Cutting towards zero would give -50.
        shape.frameLeft = -101;  // the centre of the shape: (-51, 120)
        shape.frameTop = 20;
        shape.frameRight = 0;
        shape.frameBottom = 221;
        // This field is input and output at once: before the call it says whether the shape was
        // turned, afterwards whether a turned frame was opened. It must therefore be set again for
        // each case.
        proc->data.save.shapeRotated = c.rotatedBefore;

        const Lines lines = Emit(0, i);
        // The path keeps the frame's left, top and bottom, but its right edge is expected at 375
        // where the frame's is 300. Origin and right edge are the same in all opened cases; only
        // the angle changes.
        const std::string turned =
            "SoDrawObject 0x30e 64 PathHeader{size=24,left=100,top=200,right=375,bottom=400,transformCount=1,"
            "entry=TransformEntry{flags=0x2,origin=(-51,120),offset=(0,0),xScale=0/0,yScale=0/0,reserved=(0,0),"
            "angle=" +
            std::to_string(c.angle) + "}}";
        if (c.opened) {
            // Stops the test before the two lines are indexed if fewer were sent.
            ASSERT_GE(lines.size(), 2u);
            EXPECT_EQ(lines[0], turned) << c.flagsW << " " << c.rotation;
            EXPECT_TRUE(StartsWith(lines[1], "SoDrawObject 0x324 ")) << lines[1];
        } else {
            EXPECT_TRUE(StartsWith(lines.at(0), "SoDrawObject 0x324 ")) << lines[0];
            EXPECT_EQ(Matching(lines, "SoDrawObject 0x30e").size(), 0u);
        }
        EXPECT_EQ(Value(proc->data.save.shapeRotated), c.opened ? 1u : 0u) << c.flagsW << " " << int{c.textFlag};
    }
}

TEST_F(TextFrameTest, BreaksTabsAndTheLastByte) {
    struct Case {
        std::string text, tokens;
    };
    // The end of the text adds a break of its own, so "A\r" ends in two and a lone "\r" gives two
    // as well. A tab or line break in the last place must still go out as a special character
    // before that closing break.
    const Case cases[] = {
        {"A\rB", "A | B |"},
        {"A\r", "A | |"},
        {"\r", "| |"},
        {"A\vB", "A line B |"},
        {"\v", "line |"},
        {"A\tB", "A tab B |"},
        {"AB\t", "A B tab |"},
        {"A\r\rB", "A | | B |"},
        {"A\v\rB", "A line | B |"},
        {"Hi there", "H i _ t h e r e |"},
    };
    std::vector<test::TextFramePlan> frames;
    for (const Case& c : cases) frames.push_back(Frame(c.text));
    OpenFrames(frames);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Tokens(Emit(0, i), false), cases[i].tokens) << i;
}

// Character and paragraph runs differ when a break uses up the run that it is charged to. The
// character run is passed over unsent, so the font goes from Arial straight to Courier; the
// paragraph run is still sent, which gives para3 and para2 in a row.
TEST_F(TextFrameTest, RunChangesChargesAndRunsThatEndMidText) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<test::CharRunFields> chars;
        std::vector<test::ParaRunFields> paras;
        std::string tokens;
    };
    // A break that comes when the current run is used up counts against the next run. For "A\rB"
    // with character runs of 1 and 2, A uses up Arial, the break takes one of the two places of
    // Times, and B takes the other. A following run of no characters has nothing to charge, so it
    // is skipped at a break, but between two letters its formatting is sent. A break in the last
    // place does not bring in the next run at all.
    const Case cases[] = {
        {"a character run ends mid-text",
         "ABCD",
         {CharRun(2, 0), CharRun(3, 1)},
         {ParaRun(5)},
         "para1 font:Arial A B font:Times C D |"},
        {"a one-letter character run at the end keeps its formatting",
         "ABCD",
         {CharRun(3, 0), CharRun(2, 1)},
         {ParaRun(5)},
         "para1 font:Arial A B C font:Times D |"},
        {"a paragraph run that begins at the last byte",
         "ABCD",
         {CharRun(5)},
         {ParaRun(3, 0), ParaRun(2, 1)},
         "para1 font:Arial A B C para3 D |"},
        {"a one-letter text after a run of no characters",
         "A",
         {CharRun(0, 0), CharRun(2, 1)},
         {ParaRun(2)},
         "para1 font:Arial font:Times A |"},
        {"a break in the last place stays with the run before",
         "AB\r",
         {CharRun(2, 0), CharRun(2, 1)},
         {ParaRun(4)},
         "para1 font:Arial A B | |"},
        {"a paragraph run ends at a break",
         "A\rB",
         {CharRun(4)},
         {ParaRun(2, 0), ParaRun(2, 1)},
         "para1 font:Arial A | para3 B |"},
        {"a break charged to the next character run",
         "A\rB",
         {CharRun(1, 0), CharRun(2, 1)},
         {ParaRun(4)},
         "para1 font:Arial A | font:Times B |"},
        {"a charge that uses up the new run decodes the next at once",
         "A\rB",
         {CharRun(1, 0), CharRun(1, 1), CharRun(2, 2)},
         {ParaRun(4)},
         "para1 font:Arial A | font:Courier B |"},
        {"a charge that uses up the new paragraph run",
         "A\rBC",
         {CharRun(5)},
         {ParaRun(1, 0), ParaRun(1, 1), ParaRun(3, 2)},
         "para1 font:Arial A | para3 para2 B C |"},
        {"a run of no characters is not charged",
         "A\rB",
         {CharRun(1, 0), CharRun(0, 1), CharRun(3, 2)},
         {ParaRun(4)},
         "para1 font:Arial A | font:Courier B |"},
        {"a run of no characters met in the walk",
         "ABC",
         {CharRun(1, 0), CharRun(0, 1), CharRun(3, 2)},
         {ParaRun(4)},
         "para1 font:Arial A font:Times font:Courier B C |"},
        {"runs that cover less than the text: the last one goes on",
         "ABCDE",
         {CharRun(2, 1)},
         {ParaRun(2, 3)},
         "para4 font:Times A B C D E |"},
    };
    std::vector<test::TextFramePlan> frames;
    for (const Case& c : cases) {
        test::TextFramePlan f = Frame(c.text);
        f.charRuns = c.chars;
        f.paraRuns = c.paras;
        frames.push_back(f);
    }
    OpenFrames(frames);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Tokens(Emit(0, i)), cases[i].tokens) << cases[i].what;
}

TEST_F(TextFrameTest, EmptyRunListsGiveZeroRunsOnceAndTheTextStillEnds) {
    Open([](StreamWriter& w) {
        // The run lists are present but hold no bytes, which is not the same as a missing child: a
        // frame without the child sends nothing.
        WriteRawFrame(w, RawFrame{"ABC", {}, {}, -1});
        // A truncated character run: its count and the rest read as 0.
        WriteRawFrame(
            w, RawFrame{"AB\rC", Bytes{1, 0}, RunBytes<test::ParaRunFields>({ParaRun(1)}, test::ParaRunBytes), -1});
    });
    const Lines lines = Emit(0, 0);
    EXPECT_EQ(Tokens(lines), "para1 font:Arial A B C |");
    // The value is 192 with the builder's usual run. It is 0 here because the fields come from a
    // run that is all zero, and font index 0 still gives Arial.
    EXPECT_EQ(Matching(lines, "SoTextAttr 9 ").at(0), "SoTextAttr 9 0 0 0");
    // The paragraph run covers only A. With no run after it, the second paragraph goes on under
    // the first one's formatting, so para1 appears once.
    EXPECT_EQ(Tokens(Emit(0, 1)), "para1 font:Arial A B | C |");
}

TEST_F(TextFrameTest, DoubleByteCharactersFollowTheFontsCharacterSet) {
    struct Case {
        std::string text;
        int16_t font;
        std::string tokens;
    };
    // With the Shift-JIS font, lead and trail byte go out as one code, the lead byte in the upper
    // half: 0x82 and 0xA0 give 0x82a0. With Arial the same bytes are two characters. The literal
    // before B is split because B would otherwise be read as another hex digit of the escape.
    const Case cases[] = {
        {"\x82\xA0", 3, "0x82a0"},
        {"\x82\xA0", 0, "0x82 0xa0"},
        {"\x82\xA0\x81\x81"
         "B",
         3, "0x82a0 0x8181 B"},
        {"A\x82", 3, "A 0x82"},   // a lead byte in the last place goes out alone
        {"\x82\t", 3, "0x8209"},  // a trail byte is never a tab
        {"\xE0\x40\t", 3, "0xe040 tab"},
    };
    std::vector<test::TextFramePlan> frames;
    for (const Case& c : cases) {
        test::TextFramePlan f = Frame(c.text);
        // One run spans the bytes and the closing break, so no change of run falls between a lead
        // and its trail byte.
        f.charRuns = {CharRun(static_cast<uint32_t>(c.text.size()) + 1, c.font)};
        frames.push_back(f);
    }
    OpenFrames(frames);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(Tokens(Emit(0, i), false), cases[i].tokens + " |") << i;
}

TEST_F(TextFrameTest, TabStopsAreSentAndClearedAcrossFrames) {
    std::vector<test::TextFramePlan> frames;
    // The order matters, as what a frame sends depends on whether the frame before left stops at
    // the host. Index 99 lies beyond the six rulers of the plan.
    for (uint32_t ruler : {1u, 0u, 0u, 2u, 99u, 3u, 4u, 5u}) {
        test::TextFramePlan f = Frame("x");
        f.rulerIndex = ruler;
        frames.push_back(f);
    }
    OpenFrames(frames);
    const auto tabPart = [](const Lines& lines) {
        Lines out;
        for (const std::string& l : lines)
            if (StartsWith(l, "SoTextAttr 21 ") || StartsWith(l, "SoTextAttr 23 ") || StartsWith(l, "SoTabStop ") ||
                StartsWith(l, "SoTextAttr 88 "))
                out.push_back(l);
        return out;
    };
    // The character is given as text in hex. It is 0x2e, a full stop, for kind 4 and 0x0 for the
    // other kinds.
    const auto stop = [](int kind, const char* character, int position) {
        return "SoTabStop TabStopInfo{kind=" + std::to_string(kind) + ",character=" + character +
               ",zero=0,position=" + std::to_string(position) + "}";
    };
    // The two lines bracket a new list of stops. Sent with nothing between them, they clear the
    // stops of an earlier frame.
    const std::string begin = "SoTextAttr 21 0 0 0", end = "SoTextAttr 23 0 0 0";

    EXPECT_EQ(tabPart(Emit(0, 0)), (Lines{"SoTextAttr 88 1234 0 0", begin, stop(4, "0x2e", 100), stop(2, "0x0", 200),
                                          stop(3, "0x0", 300), stop(1, "0x0", 400), end}));
    EXPECT_EQ(Value(proc->data.save.tabsActive), 1u);
    // The next frame without stops clears the host's; the one after sends nothing.
    EXPECT_EQ(tabPart(Emit(0, 1)), (Lines{"SoTextAttr 88 1234 0 0", begin, end}));
    // Falling back to 0 here is what keeps the third frame, with the same ruler, from sending the
    // empty pair again.
    EXPECT_EQ(Value(proc->data.save.tabsActive), 0u);
    EXPECT_EQ(tabPart(Emit(0, 2)), (Lines{"SoTextAttr 88 1234 0 0"}));
    // Five stops claimed, two held: only those are sent.
    EXPECT_EQ(tabPart(Emit(0, 3)),
              (Lines{"SoTextAttr 88 1234 0 0", begin, stop(2, "0x0", 10), stop(3, "0x0", 20), end}));
    // A ruler beyond the lists is all zero: no stops, so the earlier ones are cleared.
    EXPECT_EQ(tabPart(Emit(0, 4)), (Lines{"SoTextAttr 88 0 0 0", begin, end}));
    // A reserved ruler slot and a negative count have no stops either.
    EXPECT_EQ(tabPart(Emit(0, 5)), (Lines{"SoTextAttr 88 0 0 0"}));
    // The frame with ruler 99 already cleared the stops, so neither this frame nor the one before
    // has anything to clear. Their order after it is part of the check.
    EXPECT_EQ(tabPart(Emit(0, 6)), (Lines{"SoTextAttr 88 1234 0 0"}));
    // The count is taken as its low 16 bits.
    EXPECT_EQ(tabPart(Emit(0, 7)), (Lines{"SoTextAttr 88 1234 0 0", begin, stop(2, "0x0", 10), end}));
    // An indent pair of a ruler beyond the lists is 0 and 0.
    EXPECT_EQ(Matching(Emit(0, 4), "SoTextAttr 13 ").at(0), "SoTextAttr 13 0 0 0");
}

TEST_F(TextFrameTest, BulletsAreSentOncePerParagraphRunWithTagIdsCountedAcrossFrames) {
    test::TextFramePlan bulleted = Frame("A\rB");
    // One character run spans both paragraphs, so the font sent in the second one is due to the
    // bullet and not to a new run.
    bulleted.charRuns = {CharRun(4, 1)};
    bulleted.paraRuns = {ParaRun(2, 0, 0x01), ParaRun(2, 0, 0x01)};
    OpenFrames({bulleted, bulleted});
    // After a bullet the character formatting is sent again, new run or not.
    const Lines first = Emit(0, 0);
    EXPECT_EQ(Tokens(first), "para1 bullet font:Times font:Times A | para1 bullet font:Times font:Times B |");
    EXPECT_EQ(Matching(first, "SoTagOpen"), (Lines{"SoTagOpen 0xa0120000 0x0 null", "SoTagOpen 0xa0120000 0x1 null"}));
    EXPECT_EQ(Matching(Emit(0, 1), "SoTagOpen"),
              (Lines{"SoTagOpen 0xa0120000 0x2 null", "SoTagOpen 0xa0120000 0x3 null"}));
    // The field holds the next id to give out: two frames with two bullets each have used 0 to 3.
    EXPECT_EQ(Value(proc->data.save.bulletTag), 4u);
}

TEST_F(TextFrameTest, LongTextsAreLoadedPieceByPiece) {
    // 3000 characters in 300 runs of 10, alternating fonts: the text, the
    // runs (13200 bytes) and the paragraph runs cross many piece ends, and
    // many runs straddle one.
    std::string text;
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('a' + i % 26);
    test::TextFramePlan f = Frame(text);
    // The 300 runs of 10 cover the 3000 letters but not the closing break, which falls to the last
    // run. The paragraph runs do count it: 1000 + 1000 + 1001 = 3001. At 13200 bytes for 300 runs,
    // one run takes 44.
    for (int i = 0; i < 300; ++i) f.charRuns.push_back(CharRun(10, static_cast<int16_t>(i % 3)));
    f.paraRuns = {ParaRun(1000), ParaRun(1000, 1), ParaRun(1001, 2)};
    OpenFrames({f});
    const uint64_t blocks = memtest::LiveBlocks();
    const Lines lines = Emit(0);
    // The recorded text shows the closing break as a newline. A byte lost or repeated where two
    // pieces meet would shift the alphabet and fail here.
    EXPECT_EQ(host.Text(), text + "\n");
    const Lines fonts = Matching(lines, "SoFontName");
    // Neighbouring runs differ in font, so there must be one font line for each run. More would
    // mean that formatting was sent again at a piece end, fewer that a run was lost.
    ASSERT_EQ(fonts.size(), 300u);
    for (size_t i = 0; i < fonts.size(); ++i) {
        const char* names[] = {"Arial", "Times", "Courier"};
        EXPECT_EQ(fonts[i], std::string("SoFontName 1 \"") + names[i % 3] + "\"") << i;
    }
    EXPECT_EQ(Matching(lines, "SoTextAttr 12 "),
              (Lines{"SoTextAttr 12 1 0 0", "SoTextAttr 12 3 0 0", "SoTextAttr 12 2 0 0"}));
    EXPECT_EQ(memtest::LiveBlocks(), blocks);
}

TEST_F(TextFrameTest, FieldModesSendTheSlideNumberOrTheDate) {
    test::TextFramePlan f = Frame("own text");
    f.charRuns = {CharRun(9, 0)};
    test::TextFramePlan mincho = f;
    mincho.charRuns = {CharRun(9, 3)};
    OpenFrames({f, mincho});
    struct Case {
        int mode;
        uint16_t sectionCount, dateFormat;
        size_t frame;
        std::string text;
    };
    // The number sent is sectionCount plus one: 0 gives 1 and 9 gives 10. The last value that
    // gives digits is 9999, sent as 10000; from 10000 on the field stays empty. Date formats 7, 0
    // and 12 give date and time, date, and time, while 13 gives nothing.
    const Case cases[] = {
        {3, 0, 0, 0, "1"},           {3, 9, 0, 0, "1 0"},  {3, 9999, 0, 0, "1 0 0 0 0"},
        {3, 10000, 0, 0, ""},        {3, 0, 0, 1, ""},  // no digits with a double-byte font
        {1, 0, 7, 0, "date _ time"}, {1, 0, 0, 0, "date"}, {1, 0, 12, 0, "time"},
        {1, 0, 13, 0, ""},
    };
    for (const Case& c : cases) {
        proc->data.save.sectionCount = c.sectionCount;
        proc->data.save.headerFooter.dateFormat = c.dateFormat;
        const Lines lines = Emit(c.mode, c.frame);
        // The formatting of the container's runs and the closing break are sent even when the
        // field has no content. The container's own text must not appear in these modes.
        const std::string expected = "para1 font:" + std::string(c.frame == 1 ? "MS Mincho" : "Arial") +
                                     (c.text.empty() ? "" : " " + c.text) + " |";
        EXPECT_EQ(Tokens(lines), expected) << "mode " << c.mode << " " << c.sectionCount << " " << c.dateFormat;
        EXPECT_TRUE(StartsWith(lines.at(0), "SoDrawObject 0x324 "));
        EXPECT_EQ(lines.back(), "SoDrawObject 0x325 0");
    }
}

TEST_F(TextFrameTest, HeaderAndFooterModesSendTheirOwnTextsWithTheContainersRuns) {
    Open([](StreamWriter& w) {
        test::TextFramePlan f = Frame("own");
        f.charRuns = {CharRun(1, 1)};  // covers less than the footer: the counts are the text's own
        test::TextContainer(w, f);
        // These two atoms lie outside the container. The header and footer modes find them by the
        // position and length set below, not by walking to them.
        test::TextAtom(w, "Date 1.2.95");
        test::TextAtom(w, "Foot\rer\tX");
    });
    proc->data.save.hfText1Pos = Find("Date 1.2.95");
    proc->data.save.hfText1Length = 11;
    proc->data.save.hfText3Pos = Find("Foot\rer");
    proc->data.save.hfText3Length = 9;
    // The run covers one character, but as the last run it goes on over the rest of the text, so
    // the font is sent once.
    EXPECT_EQ(Tokens(Emit(2)), "para1 font:Times D a t e _ 1 . 2 . 9 5 |");
    EXPECT_EQ(Tokens(Emit(4)), "para1 font:Times F o o t | e r tab X |");
    EXPECT_EQ(Tokens(Emit(0)), "para1 font:Times o w n |");
    // A length beyond 16 bits walks only as far as its low 16 bits say.
    proc->data.save.hfText3Length = 0x10000 + 4;
    // The low 16 bits of 0x10004 are 4, so the walk ends after Foot, before the break at index 4
    // of the text. The single break is the closing one.
    EXPECT_EQ(Tokens(Emit(4)), "para1 font:Times F o o t |");
}

TEST_F(TextFrameTest, FramesThatSendNothing) {
    // Each frame lacks one child; then an empty text, in modes 0 and 4.
    Open([](StreamWriter& w) {
        const Bytes chars = RunBytes<test::CharRunFields>({CharRun(3)}, test::CharRunBytes);
        const Bytes paras = RunBytes<test::ParaRunFields>({ParaRun(3)}, test::ParaRunBytes);
        // The frame at index i lacks child i, so the frame numbers in the cases below are also the
        // numbers of the missing children. Index 6 has an empty text and index 7 is complete.
        for (int omit = 0; omit < 6; ++omit) WriteRawFrame(w, RawFrame{"AB", chars, paras, omit});
        WriteRawFrame(w, RawFrame{"", chars, paras, -1});
        WriteRawFrame(w, RawFrame{"AB", chars, paras, -1});
    });
    ASSERT_EQ(containers.size(), 8u);
    // The first match is the text of the first frame. Mode 4 thus has a proper text of its own in
    // the cases with frames 6 and 3, and they still send nothing: the container's own text must be
    // present and not empty in that mode too.
    proc->data.save.hfText3Pos = Find("AB");
    proc->data.save.hfText3Length = 2;
    struct Case {
        size_t frame;
        int mode;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {6, 4}, {3, 4}};
    for (const Case& c : cases) {
        // With both fields set, a turned frame would be opened for a frame that is sent. The
        // checks below make sure that it is not started before the children are known to be
        // complete.
        proc->data.save.shapeRotated = 1;
        proc->data.save.shapeAtom.textFlag = 1;
        const uint64_t blocks = memtest::LiveBlocks();
        const uint16_t items = proc->data.save.itemCounter;
        EXPECT_EQ(Emit(c.mode, c.frame), Lines{}) << "frame " << c.frame << " mode " << c.mode;
        // The gathering stops at the container's end: nothing after it is read.
        if (c.frame < 6) {
            EXPECT_EQ(TellStream(proc), containers[c.frame].end);
        }
        EXPECT_EQ(Value(proc->data.save.shapeRotated), 0u);  // no turned frame is left open
        // The item counter goes up even for a frame that sends nothing.
        EXPECT_EQ(Value(proc->data.save.itemCounter), static_cast<uint16_t>(items + 1));
        EXPECT_EQ(memtest::LiveBlocks(), blocks);
    }
    // The complete frame after them is sent.
    EXPECT_EQ(Tokens(Emit(0, 7), false), "A B |");
}

TEST_F(TextFrameTest, MemoryThatCannotBeHadSendsNothingForTheFrame) {
    OpenFrames({Frame("AB")});
    // Six blocks are made while the children are gathered: the flags, the
    // frame atom, the ruler index and the three cursors.
    for (uint64_t n = 1; n <= 6; ++n) {
        const uint64_t blocks = memtest::LiveBlocks();
        // Makes the nth allocation from here on fail, and 0 switches this off again. It is
        // switched off before the blocks are compared, so that a count left over cannot reach the
        // next round.
        memtest::FailAllocation(n);
        EXPECT_EQ(Emit(0), Lines{}) << "allocation " << n;
        memtest::FailAllocation(0);
        EXPECT_EQ(memtest::LiveBlocks(), blocks);
        EXPECT_EQ(Value(proc->data.save.shapeRotated), 0u);
    }
    memtest::FailAllocation(7);
    // With the seventh allocation set to fail the whole text still goes out, so the six before it
    // are the ones that the frame cannot do without.
    EXPECT_EQ(Tokens(Emit(0), false), "A B |");
    memtest::FailAllocation(0);
}

TEST_F(TextFrameTest, DamagedChildLeavesTheHeldBlocksWhereClosingFreesThem) {
    // Flags, frame atom and text are held when a record of an impossible
    // type ends the walk; closing the presentation frees them.
    const uint64_t beforeOpen = memtest::LiveBlocks();
    Open([](StreamWriter& w) {
        w.Begin(RT_TEXT_CONTAINER);
        test::TextFlags(w, 0, 0);
        test::TextFrame(w, 0, test::Rect{0, 0, 10, 10});
        // The children stand directly in the container here, without the 4002 and 4064 around
        // them, and are gathered all the same.
        w.AtomBytes(kTextRecord, {'A', 'B'});
        w.Header(6001, 0, 0);
        w.End();
    });
    host.ClearRecord();
    SeekStream(proc, containers.at(0).firstChild);
    // The signal leaves EmitTextFrame before its blocks are released. Their handles therefore have
    // to be in proc, not in local variables, for the close to find them.
    EXPECT_THROW(EmitTextFrame(TEXT_OWN, proc, containers[0].end), AbortSignal);
    EXPECT_EQ(host.Matching("SoAbort"), Lines{"SoAbort 1"});
    // Nothing has gone to the host yet, because sending starts only when the children have been
    // gathered.
    EXPECT_EQ(host.Count("SoDrawObject"), 0);
    EXPECT_NE(Value(proc->data.text.frameFlags), 0u);
    EXPECT_NE(Value(proc->data.text.frameAtom), 0u);
    EXPECT_NE(Value(proc->data.text.cursors[PAYLOAD_TEXT].block), 0u);
    host.Close();
    EXPECT_EQ(Value(proc->data.text.frameFlags), 0u);
    EXPECT_EQ(Value(proc->data.text.frameAtom), 0u);
    EXPECT_EQ(Value(proc->data.text.cursors[PAYLOAD_TEXT].block), 0u);
    EXPECT_EQ(memtest::LiveBlocks(), beforeOpen);
}

TEST(TextFrameCorpus, EveryTextContainerOfTheSampleIsSentWhole) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    auto file = test::CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    test::TestFile* documentStream = file->OpenChild(KX_STREAM_NAME);
    ASSERT_NE(documentStream, nullptr);
    // The test reads its own copy of the stream to find the containers; the host reads the
    // document through the file it opens below.
    Bytes stream(documentStream->size());
    ASSERT_TRUE(documentStream->ReadAt(0, stream.data(), documentStream->size()));

    test::RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());

    // The text containers: walk the record tree, entering containers.
    std::vector<Container> containers;
    const auto u32 = [&stream](size_t at) {
        return stream[at] | stream[at + 1] << 8 | stream[at + 2] << 16 | static_cast<uint32_t>(stream[at + 3]) << 24;
    };
    // A container is entered by stepping over its 16-byte header alone, anything else by stepping
    // over header and payload. The walk needs no stack, as the record after a container's last
    // child is simply the next one in the stream.
    for (size_t at = 0; at + 16 <= stream.size();) {
        const uint32_t type = u32(at), kind = u32(at + 4), length = u32(at + 8);
        // Records of these types are stepped over whole even when their kind is 0xFFFF, so text
        // containers inside them are not collected.
        const bool skipped =
            type == 4026 || type == 3035 || type == 3037 || type == 4017 || (type >= 4006 && type <= 4012);
        // Containers of 32 bytes or less are left out of the test.
        if (type == RT_TEXT_CONTAINER && kind == 0xFFFF && length > 32)
            containers.push_back({static_cast<uint32_t>(at + 16), static_cast<uint32_t>(at + 16 + length)});
        at += 16 + ((kind == 0xFFFF && !skipped) ? 0 : length);
    }
    // With an empty list the loop below would check nothing.
    ASSERT_FALSE(containers.empty());

    const uint64_t blocks = memtest::LiveBlocks();
    std::vector<std::string> texts;
    for (const Container& c : containers) {
        host.ClearRecord();
        SeekStream(proc, c.firstChild);
        EmitTextFrame(TEXT_OWN, proc, c.end);
        if (host.lines.empty()) continue;  // a container without the children of a frame
        // Four lines are the least for a sent frame: the opening and closing of the frame and,
        // within them, those of the text.
        ASSERT_GE(host.lines.size(), 4u);
        EXPECT_TRUE(StartsWith(host.lines.front(), "SoDrawObject 0x324 ")) << host.lines.front();
        EXPECT_EQ(host.lines.back(), "SoDrawObject 0x325 0");
        EXPECT_EQ(host.lines[host.lines.size() - 2], "SoDrawObject 0x401 0");
        texts.push_back(host.Text());
    }
    EXPECT_NE(std::find(texts.begin(), texts.end(), "XML, HTML and All That\n"), texts.end());
    EXPECT_EQ(host.aborts, 0);
    EXPECT_EQ(host.badUserWords, 0);
    // Compared once over all containers, so a block left behind by one of them shows here, though
    // not which one it was.
    EXPECT_EQ(memtest::LiveBlocks(), blocks);
}

}  // namespace
}  // namespace ppt7
