// Form shape outlines: the frame measures, the points of every point-list
// form, and the items each form sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/form_shapes.h"
#include "drawing/geometry.h"
#include "support/recording_host.h"

namespace ppt7 {
namespace {

ShapeAtom MakeShape(uint32_t shapeKind, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t adjust = 0,
                    uint8_t flip = 0) {
    ShapeAtom shape{};
    shape.shapeKind = shapeKind;
    shape.adjust = adjust;
    shape.flip = flip;
    shape.frameLeft = left;
    shape.frameTop = top;
    shape.frameRight = right;
    shape.frameBottom = bottom;
    return shape;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

Points PointsOf(const ShapeAtom& shape) {
    KxPoint out[kMaxFormPoints];
    const uint32_t n =
        FormPoints(ShapeForm(shape.shapeKind), ShapeOrientation(shape.shapeKind), shape.flip, MeasureFrame(shape), out);
    Points points;
    for (uint32_t i = 0; i < n; ++i) points.emplace_back(out[i].x, out[i].y);
    return points;
}

TEST(FrameMeasures, AdjustScalesTruncateTowardZeroWithoutOverflow) {
    struct Case {
        int64_t value;
        uint32_t adjust;
        int64_t expected;
    };
    const Case cases[] = {
        {400, 5400, 100},
        {-400, 5400, -100},
        {7, 10000, 3},    // 70000 / 21600 = 3.24
        {-7, 10000, -3},  // toward zero, not down
        {1000, 21600, 1000},
        {1000, 43200, 2000},                                // an adjust beyond the range still scales
        {int64_t{1} << 33, 0xFFFFFFFFu, 1708031858279128},  // the product needs 65 bits
        {-(int64_t{1} << 33), 0xFFFFFFFFu, -1708031858279128},
    };
    for (const Case& c : cases) EXPECT_EQ(ScaleByAdjust(c.value, c.adjust), c.expected) << c.value << " " << c.adjust;

    const FrameMeasures m = MeasureFrame(MakeShape(0, 0, 0, 101, 51, 10800));
    EXPECT_EQ(m.w, 101);
    EXPECT_EQ(m.h, 51);
    EXPECT_EQ(m.aw, 50);
    EXPECT_EQ(m.ah, 25);
    EXPECT_EQ(m.cx, 50);  // an odd width: the centre rounds toward the left
    EXPECT_EQ(m.cy, 25);

    // A frame across the whole 32-bit range: w needs 33 bits.
    const FrameMeasures wide = MeasureFrame(MakeShape(0, -2000000000, 0, 2000000000, 10, 10800));
    EXPECT_EQ(wide.w, 4000000000);
    EXPECT_EQ(wide.aw, 2000000000);
    EXPECT_EQ(wide.cx, 0);
}

// Frame (100, 200, 500, 400): w 400, h 200; adjust a quarter: aw 100, ah 50;
// centre (300, 300).
TEST(FormPoints, EveryPointListFormInItsFrame) {
    struct Case {
        uint32_t shapeKind;
        uint8_t flip;
        Points expected;
    };
    const Case cases[] = {
        {0, 0, {{300, 200}, {500, 300}, {300, 400}, {100, 300}}},
        {1, 0, {{100, 400}, {200, 200}, {500, 400}}},
        {1, 1, {{100, 400}, {400, 200}, {500, 400}}},  // the apex measured from the right
        {1, 7, {{100, 400}, {400, 200}, {500, 400}}},  // any nonzero flip
        {2, 0, {{100, 200}, {100, 400}, {500, 400}}},
        {3, 0, {{200, 200}, {500, 200}, {400, 400}, {100, 400}}},
        {4, 0, {{500, 400}, {100, 400}, {200, 200}, {400, 200}}},
        {5, 0, {{200, 200}, {400, 200}, {500, 300}, {400, 400}, {200, 400}, {100, 300}}},
        // The octagon's vertical insets are aw (100), not ah (50).
        {6, 0, {{400, 200}, {500, 300}, {500, 300}, {400, 400}, {200, 400}, {100, 300}, {100, 300}, {200, 200}}},
        // The cross uses the smaller of aw and ah (50) for every inset.
        {7,
         0,
         {{150, 200},
          {450, 200},
          {450, 250},
          {500, 250},
          {500, 350},
          {450, 350},
          {450, 400},
          {150, 400},
          {150, 350},
          {100, 350},
          {100, 250},
          {150, 250}}},
        {8,
         0,
         {{300, 200},
          {340, 275},
          {500, 275},
          {380, 325},
          {434, 400},
          {300, 350},
          {166, 400},
          {220, 325},
          {100, 275},
          {260, 275}}},
        {11, 0, {{100, 200}, {200, 200}, {500, 300}, {200, 400}, {100, 400}}},
        // The cube's front face: both insets are ah.
        {12, 0, {{150, 200}, {500, 200}, {500, 350}, {450, 400}, {100, 400}, {100, 250}}},
        // The orientation of a form other than the arrows changes nothing here.
        {0x5000 | 3, 0, {{200, 200}, {500, 200}, {400, 400}, {100, 400}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsOf(MakeShape(c.shapeKind, 100, 200, 500, 400, 5400, c.flip)), c.expected)
            << "shapeKind 0x" << std::hex << c.shapeKind << " flip " << int(c.flip);
}

TEST(FormPoints, TriangleApexByAdjustAndFlip) {
    struct Case {
        uint32_t adjust;
        uint8_t flip;
        int32_t apex;
    };
    const Case cases[] = {{10800, 0, 50}, {10800, 1, 50}, {5400, 0, 25}, {5400, 1, 75}, {0, 0, 0}, {0, 1, 100}};
    for (const Case& c : cases) {
        const Points expected{{0, 100}, {c.apex, 0}, {100, 100}};
        EXPECT_EQ(PointsOf(MakeShape(1, 0, 0, 100, 100, c.adjust, c.flip)), expected)
            << c.adjust << " flip " << int(c.flip);
    }
}

TEST(FormPoints, ArrowsInTheirFourOrientations) {
    struct Case {
        uint32_t shapeKind;
        Points expected;
    };
    const Case cases[] = {
        // Form 9, shaft half-thickness h / 4 = 50 (left, right) or w / 4 = 100 (up, down).
        {9, {{100, 250}, {100, 350}, {200, 350}, {200, 400}, {500, 300}, {200, 200}, {200, 250}}},
        {0x4000 | 9, {{500, 250}, {500, 350}, {400, 350}, {400, 400}, {100, 300}, {400, 200}, {400, 250}}},
        {0x1000 | 9, {{400, 400}, {200, 400}, {200, 350}, {100, 350}, {300, 200}, {500, 350}, {400, 350}}},
        {0x7000 | 9, {{400, 200}, {200, 200}, {200, 250}, {100, 250}, {300, 400}, {500, 250}, {400, 250}}},
        // Form 10: an eighth, h / 8 = 25 or w / 8 = 50.
        {10, {{100, 225}, {100, 375}, {200, 375}, {200, 400}, {500, 300}, {200, 200}, {200, 225}}},
        {0x4000 | 10, {{500, 225}, {500, 375}, {400, 375}, {400, 400}, {100, 300}, {400, 200}, {400, 225}}},
        {0x1000 | 10, {{450, 400}, {150, 400}, {150, 350}, {100, 350}, {300, 200}, {500, 350}, {450, 350}}},
        {0x7000 | 10, {{450, 200}, {150, 200}, {150, 250}, {100, 250}, {300, 400}, {500, 250}, {450, 250}}},
        // Every other orientation draws the points of orientation 0.
        {0x2000 | 9, {{100, 250}, {100, 350}, {200, 350}, {200, 400}, {500, 300}, {200, 200}, {200, 250}}},
        {0x3000 | 10, {{100, 225}, {100, 375}, {200, 375}, {200, 400}, {500, 300}, {200, 200}, {200, 225}}},
        {0xF000 | 9, {{100, 250}, {100, 350}, {200, 350}, {200, 400}, {500, 300}, {200, 200}, {200, 250}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointsOf(MakeShape(c.shapeKind, 100, 200, 500, 400, 5400)), c.expected)
            << "shapeKind 0x" << std::hex << c.shapeKind;
}

TEST(FormPoints, UpAndDownArrowTipsLieAtRightMinusHalfWidth) {
    // Odd width 101: cx is 50, but the tip is at 101 - 50 = 51.
    const Points up = PointsOf(MakeShape(0x1000 | 9, 0, 0, 101, 51, 10800));
    ASSERT_EQ(up.size(), 7u);
    EXPECT_EQ(up[4], std::make_pair(51, 0));
    const Points down = PointsOf(MakeShape(0x7000 | 9, 0, 0, 101, 51, 10800));
    ASSERT_EQ(down.size(), 7u);
    EXPECT_EQ(down[4], std::make_pair(51, 51));
    const Points diamond = PointsOf(MakeShape(0, 0, 0, 101, 51));
    EXPECT_EQ(diamond, (Points{{50, 0}, {101, 25}, {50, 51}, {0, 25}}));
}

TEST(FormPoints, SealHasThirtyTwoPointsMirroredAboutTheCentre) {
    // Frame (100, 200, 500, 400): w 400, h 200, p 120, q 60.
    const Points seal = PointsOf(MakeShape(14, 100, 200, 500, 400));
    ASSERT_EQ(seal.size(), 32u);
    const Points head{{300, 200}, {272, 228}, {228, 210}, {220, 240}, {160, 230}, {180, 260},
                      {120, 264}, {157, 286}, {100, 300}, {157, 314}, {120, 336}, {180, 340},
                      {160, 370}, {220, 360}, {228, 390}, {272, 372}, {300, 400}};
    EXPECT_EQ(Points(seal.begin(), seal.begin() + 17), head);
    for (size_t k = 1; k < 16; ++k) {  // the right half mirrors the left
        EXPECT_EQ(seal[k].first + seal[32 - k].first, 600) << k;
        EXPECT_EQ(seal[k].second, seal[32 - k].second) << k;
    }
}

TEST(FormPoints, FormsWithoutAPointList) {
    for (uint32_t form : {13u, 15u, 20u, 100u, 4092u, 4093u, 4094u, 4095u})
        EXPECT_TRUE(PointsOf(MakeShape(form, 0, 0, 100, 100, 5400)).empty()) << form;
}

TEST(FormPoints, PointsOfAWideFrameAreWorkedOutIn64Bits) {
    // w = 4e9 does not fit 32 bits; aw = 2e9; L + aw = 0.
    const Points points = PointsOf(MakeShape(3, -2000000000, 0, 2000000000, 10, 10800));
    EXPECT_EQ(points, (Points{{0, 0}, {2000000000, 0}, {0, 10}, {-2000000000, 10}}));
    // A point beyond the 32-bit range is saturated, not wrapped.
    // (An adjust of twice the range makes aw = 8e9.)
    const Points far = PointsOf(MakeShape(3, -2000000000, 0, 2000000000, 10, 43200));
    ASSERT_EQ(far.size(), 4u);
    EXPECT_EQ(far[0].first, INT32_MAX);  // L + aw = 6e9
    EXPECT_EQ(far[2].first, INT32_MIN);  // R - aw = -6e9
}

// ---------------------------------------------------------------------------
// The items each form sends, through the recording host.

using Lines = std::vector<std::string>;

Lines OutlineOf(const ShapeAtom& shape) {
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    proc->data.save.shapeAtom = shape;
    EmitFormOutline(proc);
    return host.lines;
}

TEST(FormOutline, SingleItemForms) {
    struct Case {
        ShapeAtom shape;
        std::string line;
    };
    // 4093 is the rectangle and 4095 the ellipse: every placeholder and text
    // box of a real deck is a 4093, its ovals are 4095.
    const Case cases[] = {
        {MakeShape(4093, 100, 200, 400, 500), "SoDrawObject 0x303 16 Rect{left=100,top=200,right=400,bottom=500}"},
        {MakeShape(4095, 100, 200, 400, 500), "SoDrawObject 0x309 16 Rect{left=100,top=200,right=400,bottom=500}"},
        // Corners of twice aw and ah: adjust a tenth of 21600.
        {MakeShape(4094, 0, 0, 1000, 500, 2160),
         "SoDrawObject 0x310 24 RoundRect{left=0,top=0,right=1000,bottom=500,cornerWidth=200,cornerHeight=100}"},
        // The orientation bits do not change the form.
        {MakeShape(0x3000 | 4093, 1, 2, 3, 4), "SoDrawObject 0x303 16 Rect{left=1,top=2,right=3,bottom=4}"},
    };
    for (const Case& c : cases) EXPECT_EQ(OutlineOf(c.shape), Lines{c.line});
}

TEST(FormOutline, PointListFormsSendHeaderPointsAndEnd) {
    EXPECT_EQ(OutlineOf(MakeShape(0, 0, 0, 101, 51)),
              (Lines{"SoDrawObject 0x307 8 PointListHeader{kind=2,count=4}",
                     "SoDrawObject 0x313 32 Points{(50,0),(101,25),(50,51),(0,25)}", "SoDrawObject 0x308 0"}));
    const Lines seal = OutlineOf(MakeShape(14, 0, 0, 1000, 1000));
    ASSERT_EQ(seal.size(), 3u);
    EXPECT_EQ(seal[0], "SoDrawObject 0x307 8 PointListHeader{kind=2,count=32}");
    EXPECT_EQ(seal[1].rfind("SoDrawObject 0x313 256 Points{(500,0),", 0), 0u) << seal[1];
    EXPECT_EQ(seal[2], "SoDrawObject 0x308 0");
    // An arrow with an orientation of no points of its own still sends its seven.
    const Lines arrow = OutlineOf(MakeShape(0x6000 | 9, 100, 200, 500, 400, 5400));
    ASSERT_EQ(arrow.size(), 3u);
    EXPECT_EQ(arrow[1],
              "SoDrawObject 0x313 56 Points{(100,250),(100,350),(200,350),(200,400),(500,300),(200,200),"
              "(200,250)}");
}

TEST(FormOutline, CubeAddsThreeEdgesFromTheFrontCorner) {
    // Frame (100, 200, 500, 400), ah 50: the corner (450, 250).
    EXPECT_EQ(OutlineOf(MakeShape(12, 100, 200, 500, 400, 5400)),
              (Lines{"SoDrawObject 0x307 8 PointListHeader{kind=2,count=6}",
                     "SoDrawObject 0x313 48 Points{(150,200),(500,200),(500,350),(450,400),(100,400),(100,250)}",
                     "SoDrawObject 0x308 0", "SoDrawObject 0x305 16 Line{x1=450,y1=250,x2=100,y2=250}",
                     "SoDrawObject 0x305 16 Line{x1=450,y1=250,x2=450,y2=400}",
                     "SoDrawObject 0x305 16 Line{x1=450,y1=250,x2=500,y2=200}"}));
}

TEST(FormOutline, BalloonIsAPathOfABezierBodyAndAnOpenTail) {
    // Frame (0, 0, 700, 500): hb 100, so the body ends at 400; rx 100, ry 71;
    // aw 175 puts the tail's tip at (175, 500).
    EXPECT_EQ(OutlineOf(MakeShape(13, 0, 0, 700, 500, 5400)),
              (Lines{"SoDrawObject 0x30a 24 PathHeader{size=24,left=700,top=500,right=0,bottom=0,transformCount=0}",
                     "SoDrawObject 0x307 8 PointListHeader{kind=3,count=23}",
                     "SoDrawObject 0x313 184 Points{(600,400),(650,400),(700,364),(700,329),(700,329),(700,71),"
                     "(700,71),(700,35),(650,0),(600,0),(600,0),(100,0),(100,0),(50,0),(0,35),(0,71),(0,71),"
                     "(0,329),(0,329),(0,364),(50,400),(100,400),(100,400)}",
                     "SoDrawObject 0x308 0", "SoDrawObject 0x307 8 PointListHeader{kind=1,count=3}",
                     "SoDrawObject 0x313 24 Points{(116,400),(175,500),(174,400)}", "SoDrawObject 0x308 0",
                     "SoDrawObject 0x30b 0", "SoDrawObject 0x30d 4 3"}));
}

TEST(FormOutline, FormsWithoutOutlineSendNothing) {
    for (uint32_t form : {15u, 20u, 0xFFFu & 4092u, 0x2000u | 100u})
        EXPECT_TRUE(OutlineOf(MakeShape(form, 0, 0, 100, 100, 5400)).empty()) << form;
}

}  // namespace
}  // namespace ppt7
