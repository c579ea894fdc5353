// Shape drawing: the pen tables, the orientation step, the transform list,
// and the whole sequence DrawShape sends for each geometry kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/proc_block.h"
#include "core/read_buffer.h"
#include "drawing/draw_shape.h"
#include "drawing/geometry.h"
#include "drawing/lines_arcs_polygons.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7 {
namespace {

using Lines = std::vector<std::string>;

// A nonzero lineNone wins over the dash code, as the row {9, 4, 5} shows: dash 4 alone gives style
// 3, but with lineNone 9 the result is 5. Dash codes past 4 also end at 5, checked here with 5 and
// 255.
TEST(PenTables, StyleByNoneAndDashCode) {
    struct Case {
        uint8_t lineNone, lineDash;
        uint32_t style;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 2},   {0, 2, 1}, {0, 3, 1}, {0, 4, 3},
                          {0, 5, 5}, {0, 255, 5}, {1, 0, 5}, {9, 4, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(PenStyle(c.lineNone, c.lineDash), c.style) << int(c.lineNone) << " " << int(c.lineDash);
}

TEST(PenTables, WidthByCode) {
    // The index is the width code, and the widths do not simply grow with it: code 6 gives 75 but
    // code 7 drops back to 16. Codes 11, 12 and 255 give the same 2 as code 0.
    const uint32_t widths[] = {2, 5, 16, 30, 45, 60, 75, 16, 30, 30, 45, 2, 2};
    for (uint8_t code = 0; code <= 12; ++code) EXPECT_EQ(PenWidth(code), widths[code]) << int(code);
    EXPECT_EQ(PenWidth(255), 2u);
}

// ---------------------------------------------------------------------------
// The orientation step.

ShapeAtom Oriented(uint32_t shapeKind, uint8_t flip, int32_t rotation) {
    // Value initialisation zeroes the fields not set here, so a test sees only the effect of the
    // three it passes.
    ShapeAtom shape{};
    shape.shapeKind = shapeKind;
    shape.flip = flip;
    shape.rotation = rotation;
    return shape;
}

TEST(ApplyOrientation, OrientationCodeTurnsAndMirrors) {
    struct Case {
        uint32_t n;
        uint8_t flip;
        int32_t rotation;
        uint8_t flipAfter;
        int32_t rotationAfter;
    };
    // Rotations count sixteenths of a degree, so 1440 is 90 degrees and 2880 is 180. The code's
    // turn is added to the shape's own: 0x5000 with 100 gives 100 - 1440 = -1340. The rows also
    // fix that 0x3000, 0x4000 and 0x5000 toggle the mirror, while 0x2000, 0x6000 and 0x7000 keep
    // it.
    const Case cases[] = {
        {0x1000, 0, 0, 0, 1440},
        {0x1000, 1, 0, 0, 1440},     // r 0: the mirror goes
        {0x1000, 1, 5760, 0, 7200},  // r a multiple of 2880: likewise
        {0x1000, 1, -2880, 0, -1440},
        {0x1000, 1, 160, 1, 1600},  // otherwise the mirror stays
        {0x2000, 1, 160, 1, 3040},
        {0x3000, 0, 0, 1, 2880},
        {0x3000, 1, 0, 0, 2880},
        {0x3000, 5, 16, 0, 2896},  // any nonzero flip counts as set
        {0x4000, 0, 0, 1, 0},
        {0x4000, 1, 0, 0, 0},
        {0x5000, 0, 0, 1, -1440},
        {0x5000, 1, 100, 0, -1340},
        {0x6000, 1, 0, 1, 2880},
        {0x7000, 0, 0, 0, -1440},
        {0x7000, 1, 0, 1, -1440},
        {0x8000, 1, 0, 1, 0},  // codes above 0x7000 change nothing
        {0xF000, 0, 160, 0, 160},
        {0, 1, 0, 1, 0},  // a mirrored shape without an orientation code
        {0, 0, 32, 0, 32},
        {0x2000, 0, INT32_MAX, 0, INT32_MIN + 2879},  // sums wrap rather than overflow
    };
    // An all-zero style has no turn or flip of its own, so a change seen below comes from the
    // orientation code.
    const StyleAtom style{};
    for (const Case& c : cases) {
        // The rows give only the top four bits of the 16-bit kind; form 3 is added below them
        // because the arrow forms 9 and 10 would skip the step.
        ShapeAtom shape = Oriented(c.n | 3, c.flip, c.rotation);
        // The start value 7 is neither of the flag's usual values 0 and 1, so a write of either
        // would show.
        uint32_t rotated = 7;
        ApplyOrientation(&shape, style, &rotated);
        const std::string where = std::to_string(c.n) + " " + std::to_string(c.flip) + " " + std::to_string(c.rotation);
        // Widening to int makes gtest print the flip as a number instead of a character.
        EXPECT_EQ(int{shape.flip}, int{c.flipAfter}) << where;
        EXPECT_EQ(int32_t{shape.rotation}, c.rotationAfter) << where;
        EXPECT_EQ(rotated, 7u) << "the orientation code leaves shapeRotated alone";
    }
}

TEST(ApplyOrientation, ArrowsDrawTheirOrientationThemselves) {
    // With any other form, code 0x5000 would set flip to 1 and rotation to -1440, as the table
    // above has it for form 3. For forms 9 and 10 both must stay 0.
    for (uint32_t form : {9u, 10u}) {
        ShapeAtom shape = Oriented(0x5000 | form, 0, 0);
        uint32_t rotated = 0;
        ApplyOrientation(&shape, StyleAtom{}, &rotated);
        EXPECT_EQ(int{shape.flip}, 0);
        EXPECT_EQ(int32_t{shape.rotation}, 0);
    }
}

TEST(ApplyOrientation, StyleTurnsAShapeWithoutFlipRotationOrOrientation) {
    struct Case {
        uint32_t form;
        int32_t styleRotation, styleFlip;
        uint8_t flipAfter;
        int32_t rotationAfter;
        uint32_t rotated;
    };
    // The style's rotation is added first and its flip codes then work on top: 480 with flip -1
    // gives 480 + 2880 = 3360. Codes 3 and -2 add the same half turn and also mirror. The flag
    // becomes 1 only when something was applied. For form 4 an ignored flip code does not block
    // the rotation, so 160 with code 3 still gives 160.
    const Case cases[] = {
        {3, 0, 0, 0, 0, 0},       {3, 480, 0, 0, 480, 1}, {3, 0, -1, 0, 2880, 1},
        {3, 480, -1, 0, 3360, 1}, {3, 0, 3, 1, 2880, 1},  {3, 0, -2, 1, 2880, 1},
        {3, 160, -2, 1, 3040, 1}, {4, 0, 3, 0, 0, 0},      // the trapezoid ignores the flip codes 3 and -2
        {4, 0, -2, 0, 0, 0},      {4, 0, -1, 0, 2880, 1},  // but not -1
        {4, 160, 3, 0, 160, 1},   {3, 0, 1, 0, 0, 0},      // other flip codes do nothing
        {3, 0, 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ShapeAtom shape = Oriented(c.form, 0, 0);
        StyleAtom style{};
        style.styleRotation = c.styleRotation;
        style.styleFlip = c.styleFlip;
        uint32_t rotated = 0;
        ApplyOrientation(&shape, style, &rotated);
        EXPECT_EQ(int{shape.flip}, int{c.flipAfter}) << c.form << " " << c.styleRotation << " " << c.styleFlip;
        EXPECT_EQ(int32_t{shape.rotation}, c.rotationAfter) << c.form << " " << c.styleRotation << " " << c.styleFlip;
        EXPECT_EQ(rotated, c.rotated) << c.form << " " << c.styleRotation << " " << c.styleFlip;
    }
    // A shape that is mirrored, turned or oriented itself is not turned by its style.
    StyleAtom style{};
    style.styleRotation = 480;
    style.styleFlip = -1;
    // Each shape breaks just one of the three conditions. The last has flip and rotation 0, so
    // only its code 0x4000 keeps the style away; that code alters the flip but not the rotation,
    // which is why the rotation can be compared with its start value.
    for (ShapeAtom shape : {Oriented(3, 1, 0), Oriented(3, 0, 16), Oriented(0x4000 | 3, 0, 0)}) {
        // Read before the call, because ApplyOrientation writes its result into the same shape.
        const int32_t expected = shape.rotation;
        uint32_t rotated = 0;
        ApplyOrientation(&shape, style, &rotated);
        EXPECT_EQ(int32_t{shape.rotation}, expected);
        EXPECT_EQ(rotated, 0u);
    }
}

// ---------------------------------------------------------------------------
// DrawShape through the recording host.

std::string Entry(const char* flags, int32_t cx, int32_t cy, const char* xScale, const char* yScale,
                  int32_t angle = 0) {
    // Tests compare whole recorded lines, so this text must match the host's output character by
    // character. Offset and reserved are fixed at zero, as no expected transform uses them.
    return std::string("TransformEntry{flags=") + flags + ",origin=(" + std::to_string(cx) + "," + std::to_string(cy) +
           "),offset=(0,0),xScale=" + xScale + ",yScale=" + yScale + ",reserved=(0,0),angle=" + std::to_string(angle) +
           "}";
}
// Only x is reversed, by the fraction 1/-1; the y fraction of a mirror is expected as 0/0, not as
// the 1/1 that Scale and Turn carry.
std::string Mirror(int32_t cx, int32_t cy) { return Entry("0x10", cx, cy, "1/-1", "0/0"); }
std::string Scale(int32_t cx, int32_t cy) { return Entry("0x30", cx, cy, "1/1", "1/1"); }
// The angle is in tenths of a degree, while shape rotations are in sixteenths: a rotation of 1440
// is expected here as 900.
std::string Turn(int32_t cx, int32_t cy, int32_t angle) { return Entry("0x2", cx, cy, "1/1", "1/1", angle); }
std::string Transform(const std::vector<std::string>& entries) {
    // The size is 4 bytes for the count and 40 for each entry, so one entry makes 44 and a mirror,
    // scale and turn together make 124.
    std::string line = "SoDrawAttr 0x109 " + std::to_string(4 + 40 * entries.size()) +
                       " TransformList{count=" + std::to_string(entries.size()) + ",entries=[";
    for (size_t i = 0; i < entries.size(); ++i) line += (i ? "," : "") + entries[i];
    return line + "]}";
}
// The reset is a transform list of one entry with flag 0x1. It is expected after a form even when
// no other transform went out before it.
const std::string kReset = Transform({Entry("0x1", 0, 0, "0/0", "0/0")});
// Follows from the fixture's style: line and dash codes 0 give style 0, width code 1 gives 5, and
// the scheme colour 3 in the top byte goes out as 0x1000003.
const std::string kPen = "SoDrawAttr 0x101 16 PenInfo{style=0,width=5,width2=5,colour=0x1000003}";
const std::string kNoBrush = "SoDrawAttr 0x102 12 BrushInfo{style=1,colour=0x0,extra=0x0}";

// A ProcBlock of the recording host with a slide palette of 8 entries, a
// solid pen of width code 1 in scheme colour 3, no fill, and a rectangle
// (100, 200, 500, 400) whose centre is (300, 300).
class DrawShapeTest : public ::testing::Test {
protected:
    // Tests change single fields of this baseline, and kPen, kNoBrush and kRect depend on it, so a
    // change here must be carried over to those strings. The background mode 1 and raster
    // operation 13 are the values the pattern test expects to get back.
    DrawShapeTest() {
        InstanceData& d = proc->data;
        d.paletteLimit = 8;
        d.save.paletteMainBase = 8;
        d.save.paletteSecondBase = 16;
        d.save.slideFlags.showMasterObjects = 1;
        d.draw.bkModeValue = 1;
        d.draw.ropValue = 13;
        d.atoms.styleAtom.lineWidth = 1;
        d.atoms.styleAtom.lineColour = 0x03000000;
        d.atoms.styleAtom.fillNone = 1;
        // 4093 is 0xFFD, which leaves the four orientation bits clear, so tests can add a code to
        // it with a bitwise or.
        SetShape(4093);
    }
    // Writes the frame as well as the arguments, and so wipes what an earlier draw left behind. A
    // loop over cases needs this call before each draw, since the orientation step stores its flip
    // and rotation in the atom.
    void SetShape(uint32_t shapeKind, uint8_t flip = 0, int32_t rotation = 0, uint32_t adjust = 5400) {
        ShapeAtom& s = proc->data.save.shapeAtom;
        s.shapeKind = shapeKind;
        s.adjust = adjust;
        s.flip = flip;
        s.rotation = rotation;
        s.frameLeft = 100;
        s.frameTop = 200;
        s.frameRight = 500;
        s.frameBottom = 400;
    }
    // The record is cleared, so the result holds this draw's lines only. The state, the proc data
    // and the other fields of pending carry over between calls; the reset, unknown-fill and arc
    // tests rely on that.
    Lines Draw(int kind = GEOM_FORM) {
        host.ClearRecord();
        pending.kind = kind;
        pending.hasData = true;
        DrawShape(proc, &pending, &state);
        return host.lines;
    }
    uint32_t Rotated() const { return proc->data.save.shapeRotated; }

    // host must stay declared before proc: members are initialised in declaration order, and proc
    // takes its pointer from host.
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    PendingGeometry pending{};
    DrawState state{1, {}};
};

// The frame goes out unturned in every case; flips and rotations show only in the transform list
// before it.
const std::string kRect = "SoDrawObject 0x303 16 Rect{left=100,top=200,right=500,bottom=400}";

TEST_F(DrawShapeTest, PlainFormShapeSendsPenBrushOutlineAndReset) {
    EXPECT_EQ(Draw(), (Lines{kPen, kNoBrush, kRect, kReset}));
    EXPECT_EQ(Rotated(), 0u);
    EXPECT_EQ(state.resetFlag, 1);
}

TEST_F(DrawShapeTest, PenStyleWidthAndColourFromTheStyle) {
    StyleAtom& style = proc->data.atoms.styleAtom;
    style.lineNone = 1;  // no pen, but the width of its code and the mapped colour
    style.lineDash = 4;
    style.lineWidth = 6;
    style.lineColour = 0x0A123456;  // beyond the palette: palette-relative RGB
    const Lines lines = Draw();
    ASSERT_FALSE(lines.empty());
    // The top byte 0x0A is 10, not below the palette limit of 8, so the low three bytes 0x123456
    // are sent under the prefix 0x02. Width code 6 still gives 75 although style 5 draws no line.
    EXPECT_EQ(lines[0], "SoDrawAttr 0x101 16 PenInfo{style=5,width=75,width2=75,colour=0x2123456}");
    style.lineNone = 0;
    proc->data.save.colourMode = 1;  // the main master's scheme
    style.lineColour = 0x02000000;
    // Scheme colour 2 is now counted from the main palette base 8, giving 10, or 0xa. With
    // lineNone back at 0, the dash code 4 set earlier gives style 3.
    EXPECT_EQ(Draw()[0], "SoDrawAttr 0x101 16 PenInfo{style=3,width=75,width2=75,colour=0x100000a}");
}

TEST_F(DrawShapeTest, TransformsByFlipAndRotation) {
    struct Case {
        uint32_t shapeKind;
        uint8_t flip;
        int32_t rotation;
        std::vector<std::string> entries;
        uint32_t rotated;
    };
    // Sixteenths become tenths within one turn: 6400 is 400 degrees, less 360 is 40, sent as 400.
    // The scale and turn go out even when the angle ends as 0, as for -8. The last column follows
    // the shape's own rotation, so a turn that comes only from the orientation code leaves it 0.
    const Case cases[] = {
        {4093, 1, 0, {Mirror(300, 300)}, 0},
        {4093, 0, 1440, {Scale(300, 300), Turn(300, 300, 900)}, 1},
        {4093, 1, 1440, {Mirror(300, 300), Scale(300, 300), Turn(300, 300, 900)}, 1},
        {4093, 0, 16 * 400, {Scale(300, 300), Turn(300, 300, 400)}, 1},  // 400 degrees: angle 40
        {4093, 0, -8, {Scale(300, 300), Turn(300, 300, 0)}, 1},          // under a degree: angle 0
        // Orientation 0x1000: turned by 90 degrees, but not "turned" for the text.
        {0x1000 | 4093, 0, 0, {Scale(300, 300), Turn(300, 300, 900)}, 0},
        // Orientation 0x5000: mirror, then a turn of -90 degrees.
        {0x5000 | 4093, 0, 0, {Mirror(300, 300), Scale(300, 300), Turn(300, 300, -900)}, 0},
        {0x4000 | 4093, 1, 0, {}, 0},                                       // mirrored twice: no transform
        {0x2000 | 4093, 2, 0, {Scale(300, 300), Turn(300, 300, 1800)}, 0},  // a flip other than 1 mirrors nothing
    };
    for (const Case& c : cases) {
        SetShape(c.shapeKind, c.flip, c.rotation);
        Lines expected{kPen, kNoBrush};
        // The list goes between brush and outline, since it has to be in force before the outline
        // is drawn; without entries the whole call is left out.
        if (!c.entries.empty()) expected.push_back(Transform(c.entries));
        expected.push_back(kRect);
        expected.push_back(kReset);
        EXPECT_EQ(Draw(), expected) << std::hex << c.shapeKind << std::dec << " " << int(c.flip) << " " << c.rotation;
        // Cases with 0 come after cases with 1 on the same proc, so this also checks that each
        // draw sets the flag afresh.
        EXPECT_EQ(Rotated(), c.rotated) << std::hex << c.shapeKind << std::dec << " " << c.rotation;
    }
}

TEST_F(DrawShapeTest, OrientationStaysInTheShapeAtomForTheText) {
    SetShape(0x5000 | 4093, 0, 0);
    Draw();
    EXPECT_EQ(int32_t{proc->data.save.shapeAtom.rotation}, -1440);
    EXPECT_EQ(int{proc->data.save.shapeAtom.flip}, 1);
}

TEST_F(DrawShapeTest, StyleTurnOfAPlainShape) {
    proc->data.atoms.styleAtom.styleFlip = -1;
    // Style flip -1 adds 2880 sixteenths, which is 180 degrees or 1800 tenths, and no mirror.
    // Unlike an orientation code, a style turn does mark the shape as turned.
    EXPECT_EQ(Draw(), (Lines{kPen, kNoBrush, Transform({Scale(300, 300), Turn(300, 300, 1800)}), kRect, kReset}));
    EXPECT_EQ(Rotated(), 1u);
}

TEST_F(DrawShapeTest, TransformCentreOfAnOddFrame) {
    ShapeAtom& s = proc->data.save.shapeAtom;
    s.frameLeft = 0;
    s.frameTop = 0;
    s.frameRight = 101;
    s.frameBottom = 51;
    s.flip = 1;
    const Lines lines = Draw();
    ASSERT_EQ(lines.size(), 5u);
    // Halves are dropped: 101 / 2 gives 50 and 51 / 2 gives 25.
    EXPECT_EQ(lines[2], Transform({Mirror(50, 25)}));
}

TEST_F(DrawShapeTest, FormOutlineSeesTheFlipOfTheOrientationStep) {
    // A triangle with orientation 0x4000: flip becomes 1, so the apex is
    // measured from the right (500 - 100), and the mirror goes out as well.
    SetShape(0x4000 | 1, 0, 0);
    const Lines lines = Draw();
    // The seven lines are pen, brush, transform, the three of the point list (begin, points, end)
    // and the reset.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], Transform({Mirror(300, 300)}));
    EXPECT_EQ(lines[4], "SoDrawObject 0x313 24 Points{(100,400),(400,200),(500,400)}");
}

TEST_F(DrawShapeTest, ArrowsAreNotTurnedByTheirOrientation) {
    SetShape(0x1000 | 9, 0, 0);
    const Lines lines = Draw();
    ASSERT_EQ(lines.size(), 6u);  // pen, brush, the point list, reset: no transform
    // The point list directly after the brush shows that no transform was sent, although code
    // 0x1000 turns other forms by 90 degrees.
    EXPECT_EQ(lines[2], "SoDrawObject 0x307 8 PointListHeader{kind=2,count=7}");
    EXPECT_EQ(lines[5], kReset);
}

TEST_F(DrawShapeTest, FormWithoutOutlineStillSendsPenBrushTransformAndReset) {
    SetShape(20, 1, 0);
    EXPECT_EQ(Draw(), (Lines{kPen, kNoBrush, Transform({Mirror(300, 300)}), kReset}));
}

TEST_F(DrawShapeTest, LineGetsNoTransformAndNoResetButMarksATurnedShape) {
    // For a form, this flip and rotation would give a mirror, a scale and a turn, so their absence
    // below is down to the line kind.
    SetShape(4093, 1, 1440);
    proc->data.atoms.lineAtom = LineAtom{1, 2, 3, 4};
    EXPECT_EQ(Draw(GEOM_LINE), (Lines{kPen, kNoBrush, "SoDrawObject 0x305 16 Line{x1=1,y1=2,x2=3,y2=4}"}));
    EXPECT_EQ(Rotated(), 1u);
    EXPECT_EQ(state.resetFlag, 1);
    // The shape atom is left as it was: lines take no orientation step.
    EXPECT_EQ(int32_t{proc->data.save.shapeAtom.rotation}, 1440);
}

TEST_F(DrawShapeTest, TurnedArcTurnsAboutTheCentreOfItsDrawnFrame) {
    // The quarter arc of (0, 0, 200, 100) from 0 to 90 degrees turned by
    // 10 degrees: its frame becomes (100, 0, 200, 50), centre (150, 25).
    proc->data.atoms.arcAtom = ArcAtom{0, 0, 200, 100, 0, 1440, 160};
    // Must run before Draw: it works out the arc's drawn frame in pending, from which the centre
    // is taken. Draw then replaces only the kind and the data flag.
    PrepareArc(proc, &pending);
    // The arc keeps its full bounds (0, 0, 200, 100) while the transform uses the centre of the
    // quarter's frame. The arc's 1440 becomes an end of 900 tenths, and its rotation 160 a turn of
    // 100. The shape atom's rotation is 0, so the turn comes from the arc alone.
    EXPECT_EQ(Draw(GEOM_ARC),
              (Lines{kPen, kNoBrush, Transform({Scale(150, 25), Turn(150, 25, 100)}),
                     "SoDrawObject 0x314 24 Arc{left=0,top=0,right=200,bottom=100,start=0,end=900}", kReset}));
    EXPECT_EQ(Rotated(), 1u);
}

TEST_F(DrawShapeTest, ResetFollowsTheResetFlag) {
    // A cleared flag holds back the reset for one draw only. The draw sets it to 1 again, so the
    // second one ends with the reset.
    state.resetFlag = 0;
    EXPECT_EQ(Draw(), (Lines{kPen, kNoBrush, kRect}));
    EXPECT_EQ(state.resetFlag, 1);
    EXPECT_EQ(Draw(), (Lines{kPen, kNoBrush, kRect, kReset}));
}

TEST_F(DrawShapeTest, PatternFillsGetBackgroundModeAndRasterOperationBack) {
    StyleAtom& style = proc->data.atoms.styleAtom;
    style.fillNone = 0;
    style.fillKind = 3;  // pattern over what lies beneath: raster operation 9
    Lines lines = Draw();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{kRect, kReset, "SoDrawAttr 0x105 4 13"}));
    EXPECT_EQ(uint32_t{proc->data.draw.ropValue}, 13u);
    // The fill asks for background mode 1, which is already the fixture's value, so a second such
    // line would be a needless restore.
    EXPECT_EQ(host.Count("SoDrawAttr 0x107 4 1"), 1);  // the fill's own; nothing to take back

    style.fillKind = 4;  // two-colour pattern: opaque background
    lines = Draw();
    ASSERT_GE(lines.size(), 3u);
    // The background is put back after the reset, in the place the raster operation had above. The
    // raster operation was already restored by the first draw, so it does not appear here.
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()), (Lines{kRect, kReset, "SoDrawAttr 0x107 4 1"}));
    EXPECT_EQ(uint32_t{proc->data.draw.bkModeValue}, 1u);
    // The fill's definitions go out before the pen.
    EXPECT_EQ(lines[0].rfind("SoPatternBitmap", 0), 0u) << lines[0];
}

TEST_F(DrawShapeTest, BrushComesFromBuildFillAndCarriesOverAnUnknownFillKind) {
    StyleAtom& style = proc->data.atoms.styleAtom;
    style.fillNone = 0;
    style.fillKind = 1;
    style.fillColour = 0x05000000;
    Draw();
    EXPECT_EQ(host.Matching("SoDrawAttr 0x102"),
              Lines{"SoDrawAttr 0x102 12 BrushInfo{style=0,colour=0x1000005,extra=0x0}"});
    // This depends on the draw before it: brush style 0 is what that draw left, where a shape
    // without fill would have sent style 1.
    style.fillKind = 9;  // sets no style: the previous shape's stays, without colour
    Draw();
    EXPECT_EQ(host.Matching("SoDrawAttr 0x102"), Lines{"SoDrawAttr 0x102 12 BrushInfo{style=0,colour=0x0,extra=0x0}"});
}

TEST_F(DrawShapeTest, PolygonReadsItsPointsAndGetsNoTransformOrReset) {
    test::StreamWriter w;
    test::PolygonPointsRecord(w, {{0, 0}, {10, 0}, {5, 8}});
    auto file = test::MemoryFile(w.bytes());
    ReadBuffer* reader = ReadBufferCreate(file->file());
    ASSERT_NE(reader, nullptr);
    proc->data.reader.streamReader = reader->memHandle;
    // Both byte orders have to agree with the record's bytes, or the points would be read wrongly.
    proc->data.reader.read16 = proc->data.reader.read32 = BYTE_ORDER_LITTLE;
    // The count 3 matches the three points written to the stream above.
    proc->data.atoms.polygonAtom = PolygonAtom{{0, 0, 10, 8}, {0, 0, 10, 8}, 3, 1};
    SetShape(4093, 1, 1440);
    const Lines lines = Draw(GEOM_POLYGON);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], kPen);
    EXPECT_EQ(lines[1], kNoBrush);
    // 64 bytes are the 24 of the path header and 40 for one transform entry. The path carries its
    // transform itself, so no separate transform or reset call is expected around it.
    EXPECT_EQ(lines[2].rfind("SoDrawObject 0x30a 64 ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[4], "SoDrawObject 0x313 24 Points{(0,0),(10,0),(5,8)}");
    EXPECT_EQ(lines[7], "SoDrawObject 0x30d 4 3");
    EXPECT_EQ(Rotated(), 1u);
    // The points are needed only during the draw, so their handle must be zero again afterwards.
    EXPECT_EQ(MemHandle{proc->data.atoms.polygonPoints}, 0u);
    ReadBufferDestroy(reader);
    // Cleared so that the proc does not keep the handle of a destroyed reader.
    proc->data.reader.streamReader = 0;
}

// ---------------------------------------------------------------------------
// The real sample: every drawing item sequence it gives is well formed.

namespace corpus {

struct Call {
    bool attr;
    uint32_t code;
    uint32_t size;
    std::string data;
};

// "SoDrawObject 0x313 24 Points{...}" and "SoDrawAttr ..." lines; others are
// left out.
std::vector<Call> DrawingCalls(const Lines& lines) {
    std::vector<Call> calls;
    for (const std::string& line : lines) {
        const bool attr = line.rfind("SoDrawAttr ", 0) == 0;
        if (!attr && line.rfind("SoDrawObject ", 0) != 0) continue;
        // For "SoDrawObject 0x313 24 Points{...}" the code starts at 13, the size at 19, and the
        // space before the data is at 21. A line that ends with its size has no such space: data
        // is then empty, and the size is read to the end of the line.
        const size_t codeAt = line.find(' ') + 1;
        const size_t sizeAt = line.find(' ', codeAt) + 1;
        const size_t dataAt = line.find(' ', sizeAt);
        Call call{attr, 0, 0, dataAt == std::string::npos ? "" : line.substr(dataAt + 1)};
        call.code = static_cast<uint32_t>(std::stoul(line.substr(codeAt, sizeAt - codeAt - 1), nullptr, 16));
        call.size = static_cast<uint32_t>(std::stoul(line.substr(sizeAt, dataAt - sizeAt)));
        calls.push_back(call);
    }
    return calls;
}

uint32_t Field(const std::string& data, const std::string& name) {
    // A plain text search that takes the first match and reads decimal digits up to the next other
    // character. A missing field gives UINT32_MAX, which no real count or size in these checks
    // equals.
    const size_t at = data.find(name + "=");
    return at == std::string::npos ? UINT32_MAX : static_cast<uint32_t>(std::stoul(data.substr(at + name.size() + 1)));
}

bool IsItem(const Call& c, uint32_t code) { return !c.attr && c.code == code; }

// A point list from calls[i]: its header, items of at most 128 points (all
// but the last full) adding up to the announced count, its end. Returns the
// index after it, or 0 when it is not well formed.
size_t PointList(const std::vector<Call>& calls, size_t i) {
    if (i >= calls.size() || !IsItem(calls[i], KX_ITEM_POINTS_BEGIN) || calls[i].size != 8) return 0;
    const uint32_t announced = Field(calls[i].data, "count");
    uint32_t sent = 0;
    ++i;
    while (i < calls.size() && IsItem(calls[i], KX_ITEM_POINTS)) {
        if (calls[i].size % 8 != 0 || calls[i].size > 1024 || calls[i].size == 0) return 0;
        // 300 points must come as 128, 128 and 44: before the third item 256 are sent, a multiple
        // of 128. After a first item of 100, any further item fails here.
        if (sent % 128 != 0) return 0;  // an item after one that was not full
        sent += calls[i].size / 8;
        ++i;
    }
    // An announced count of 0 passes if the end follows the beginning directly. The bounds check
    // guards against a record that stops inside a list.
    if (sent != announced || i >= calls.size() || !IsItem(calls[i], KX_ITEM_POINTS_END)) return 0;
    // A good result is at least 2, since a list has a beginning and an end, so 0 is free to mean
    // failure.
    return i + 1;
}

TEST(DrawShapeCorpus, EveryShapeOfTheRealSampleIsWellFormed) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    auto file = test::CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    test::RecordingHost host;
    host.pace = test::Pace::SectionsOnly;
    host.ReadAll(file->file());
    EXPECT_EQ(host.aborts, 0);
    EXPECT_TRUE(host.sawEnd());

    const std::vector<Call> calls = DrawingCalls(host.lines);
    int pens = 0, outlines = 0, paths = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        const Call& c = calls[i];
        if (c.attr && c.code == KX_ATTR_PEN) {
            ++pens;
            EXPECT_EQ(c.size, 16u);
            ASSERT_LT(i + 1, calls.size());
            EXPECT_TRUE(calls[i + 1].attr && calls[i + 1].code == KX_ATTR_BRUSH) << "the brush follows the pen";
        } else if (c.attr && c.code == KX_ATTR_TRANSFORM) {
            const uint32_t count = Field(c.data, "count");
            EXPECT_GE(count, 1u);
            // Three is the longest list, a mirror, a scale and a turn; the reset is a list of one.
            EXPECT_LE(count, 3u);
            EXPECT_EQ(c.size, 4 + 40 * count);
        } else if (IsItem(c, KX_ITEM_PATH_BEGIN)) {
            ++paths;
            EXPECT_EQ(Field(c.data, "size"), 24u);
            EXPECT_EQ(c.size, Field(c.data, "transformCount") == 1 ? 64u : 24u);
            size_t next = i + 1;
            int lists = 0;
            // The loop ends at the first call that does not open a well-formed list, which should
            // be the path's end. A broken list stops it too, and then the check for the path end
            // fails.
            while (size_t after = PointList(calls, next)) {
                next = after;
                ++lists;
            }
            EXPECT_GE(lists, 1) << "a path holds point lists";
            ASSERT_LT(next, calls.size());
            EXPECT_TRUE(IsItem(calls[next], KX_ITEM_PATH_END));
            ASSERT_LT(next + 1, calls.size());
            EXPECT_TRUE(IsItem(calls[next + 1], KX_ITEM_PATH_DRAW));
            // Skips the lists already checked, so the branches below do not take their points for
            // stray ones. The loop's own step then moves on to the path draw call.
            i = next;
        } else if (IsItem(c, KX_ITEM_POINTS_BEGIN)) {
            const size_t after = PointList(calls, i);
            EXPECT_NE(after, 0u) << "a point list at call " << i;
            // Leaves i on the list's end, so the loop goes on after it. When the list is broken i
            // stays at its beginning, and its points are then reported as stray as well.
            if (after != 0) i = after - 1;
        } else if (IsItem(c, KX_ITEM_POINTS) || IsItem(c, KX_ITEM_POINTS_END)) {
            ADD_FAILURE() << "points outside a point list at call " << i;
        } else if (!c.attr && (c.code == KX_ITEM_RECTANGLE || c.code == KX_ITEM_ELLIPSE || c.code == KX_ITEM_LINE)) {
            ++outlines;
            EXPECT_EQ(c.size, 16u);
        } else if (!c.attr &&
                   (c.code == KX_ITEM_ROUND_RECT || c.code == KX_ITEM_ARC || c.code == KX_ITEM_ARC_NEGATIVE)) {
            ++outlines;
            EXPECT_EQ(c.size, 24u);
        }
    }
    // The sample draws ellipses, rectangles and lines, and polygons as paths.
    EXPECT_GT(pens, 0);
    // Without these lower bounds the test would also pass on a record with no drawing calls at
    // all.
    EXPECT_GT(outlines, 0);
    EXPECT_GT(paths, 0);
}

}  // namespace corpus
}  // namespace
}  // namespace ppt7
