// Lines, arcs and polygons: the pending arc and the frame of a turned arc,
// the scale pairs of a polygon, and the items of each outline.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "drawing/geometry.h"
#include "drawing/lines_arcs_polygons.h"
#include "interface/proc_block.h"

namespace ppt7 {
namespace {

struct Frame {
    int32_t left, top, right, bottom;
    bool operator==(const Frame&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Frame& f) {
    return os << "(" << f.left << ", " << f.top << ", " << f.right << ", " << f.bottom << ")";
}

Frame FrameOf(const ProcBlock& proc) {
    const ShapeAtom& s = proc.data.save.shapeAtom;
    return Frame{s.frameLeft, s.frameTop, s.frameRight, s.frameBottom};
}

// A zeroed block whose ShapeAtom frame is (1, 2, 3, 4), with an arc atom.
std::unique_ptr<ProcBlock> WithArc(Frame rect, int32_t startAngle, int32_t sweep, int32_t rotation) {
    auto proc = std::make_unique<ProcBlock>();
    ShapeAtom& shape = proc->data.save.shapeAtom;
    shape.frameLeft = 1;
    shape.frameTop = 2;
    shape.frameRight = 3;
    shape.frameBottom = 4;
    shape.rotation = 777;
    proc->data.arcAtom = ArcAtom{rect.left, rect.top, rect.right, rect.bottom, startAngle, sweep, rotation};
    return proc;
}

TEST(PrepareArc, PendingArcAnglesInTenthsWithinOneTurn) {
    struct Case {
        int32_t startAngle, sweep, start, end;
    };
    const Case cases[] = {
        {0, 1440, 0, 900},
        {270 * 16, 2880, 2700, 900},    // the end wraps past a whole turn
        {0, -1440, 0, -900},            // negative angles keep their sign
        {-720, -1440, -450, -1350},
        {8, 1440, 0, 900},              // half a degree is dropped
        {-8, 0, 0, 0},
        {5760 * 3 + 16, 16, 10, 20},    // several turns
        {INT32_MAX, INT32_MAX, ((INT32_MAX / 16) * 10) % 3600,
         static_cast<int32_t>(((int64_t{INT32_MAX} * 2) / 16 * 10) % 3600)},  // a sum beyond 32 bits
    };
    for (const Case& c : cases) {
        auto proc = WithArc({0, 0, 200, 100}, c.startAngle, c.sweep, 0);
        PendingGeometry pending{};
        PrepareArc(proc.get(), &pending);
        EXPECT_EQ(pending.kind, GEOM_ARC);
        EXPECT_TRUE(pending.hasData);
        EXPECT_EQ(pending.arc.start, c.start) << c.startAngle << " + " << c.sweep;
        EXPECT_EQ(pending.arc.end, c.end) << c.startAngle << " + " << c.sweep;
        EXPECT_EQ(pending.arc.right, 200);
        EXPECT_EQ(pending.arc.bottom, 100);
    }
}

TEST(PrepareArc, UnturnedArcKeepsTheShapeFrameAndClearsTheRotation) {
    auto proc = WithArc({0, 0, 200, 100}, 0, 1440, 0);
    PendingGeometry pending{};
    PrepareArc(proc.get(), &pending);
    EXPECT_EQ(FrameOf(*proc), (Frame{1, 2, 3, 4}));
    EXPECT_EQ(proc->data.save.shapeAtom.rotation, 0);
}

TEST(PrepareArc, TurnedArcFrameTakesInEndPointsCentreAndAxesPassed) {
    struct Case {
        Frame rect;
        int32_t startAngle, sweep;
        Frame expected;
    };
    const Case cases[] = {
        // A quarter from 0 to 90 degrees: the right end, the top end and the centre.
        {{0, 0, 200, 100}, 0, 1440, {100, 0, 200, 50}},
        // From 270 to 90 degrees through 0: the right edge is reached.
        {{0, 0, 200, 100}, 270 * 16, 2880, {100, 0, 200, 100}},
        // From 0 down to -90 degrees (negative sweep).
        {{0, 0, 200, 100}, 0, -1440, {100, 50, 200, 100}},
        // 45 to 225 degrees: the end points (144, 6) and (56, 94); passes the
        // top (90) and the left (180).
        {{0, 0, 200, 100}, 45 * 16, 180 * 16, {0, 0, 144, 94}},
        // 100 to 350 degrees: the end points (92, 0) and (196, 66); passes 180
        // and 270, so the left and the bottom.
        {{0, 0, 200, 100}, 100 * 16, 250 * 16, {0, 0, 196, 100}},
        // A rectangle given right to left and bottom to top: the walk takes
        // the sides as the atom has them.
        {{200, 100, 0, 0}, 270 * 16, 2880, {100, 100, 0, 100}},
    };
    for (const Case& c : cases) {
        auto proc = WithArc(c.rect, c.startAngle, c.sweep, 160);
        PendingGeometry pending{};
        PrepareArc(proc.get(), &pending);
        EXPECT_EQ(FrameOf(*proc), c.expected) << c.startAngle << " + " << c.sweep;
        EXPECT_EQ(proc->data.save.shapeAtom.rotation, 160);
    }
}

TEST(PrepareArc, TurnedArcWithoutWidthOrHeightKeepsTheShapeFrame) {
    // Half-axes of 0 would make the root 0 and the end points a division by 0.
    const Frame rects[] = {{0, 0, 0, 100}, {0, 0, 200, 0}, {0, 0, 1, 100}, {5, 5, 5, 5}};
    for (const Frame& rect : rects) {
        auto proc = WithArc(rect, 0, 1440, 160);
        PendingGeometry pending{};
        PrepareArc(proc.get(), &pending);
        EXPECT_EQ(FrameOf(*proc), (Frame{1, 2, 3, 4})) << rect;
        EXPECT_EQ(pending.arc.right, rect.right);
        EXPECT_EQ(proc->data.save.shapeAtom.rotation, 160);
    }
}

TEST(PrepareArc, TurnedArcOfAHugeRectangleStaysInRange) {
    auto proc = WithArc({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0, 1440, 16);
    PendingGeometry pending{};
    PrepareArc(proc.get(), &pending);
    // Half-axes of INT32_MAX about the centre (0, 0); the end points
    // (INT32_MAX, 0) and (0, -INT32_MAX); the top side reached at 90 degrees.
    EXPECT_EQ(FrameOf(*proc), (Frame{0, INT32_MIN, INT32_MAX, 0}));
}

TEST(FitScale, PairsFitSigned16BitsKeepingTheRatio) {
    struct Case {
        int64_t num, den;
        int16_t outNum, outDen;
    };
    const Case cases[] = {
        {100, 100, 100, 100},
        {50, 25, 50, 25},
        {0, 100, 1, 100},       // a width below 1 counts as 1
        {-30, 100, 1, 100},
        {100, 0, 100, 1},
        {32767, 32767, 32767, 32767},
        {65536, 32768, 16384, 8192},     // both shifted twice
        {100000, 50000, 25000, 12500},
        {4000000000, 1, 30517, 1},       // the denominator stays at least 1
        {1, 4000000000, 1, 30517},
    };
    for (const Case& c : cases) {
        int16_t num = 0, den = 0;
        FitScale(c.num, c.den, &num, &den);
        EXPECT_EQ(num, c.outNum) << c.num << " / " << c.den;
        EXPECT_EQ(den, c.outDen) << c.num << " / " << c.den;
    }
}

}  // namespace
}  // namespace ppt7
