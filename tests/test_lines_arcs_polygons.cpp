// Lines, arcs and polygons: the pending arc and the frame of a turned arc,
// the scale pairs of a polygon, and the items of each outline.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include <string>
#include <utility>
#include <vector>

#include "core/abort.h"
#include "core/proc_block.h"
#include "core/read_buffer.h"
#include "drawing/geometry.h"
#include "drawing/lines_arcs_polygons.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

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
    proc->data.atoms.arcAtom = ArcAtom{rect.left, rect.top, rect.right, rect.bottom, startAngle, sweep, rotation};
    return proc;
}

TEST(PrepareArc, PendingArcAnglesInTenthsWithinOneTurn) {
    struct Case {
        int32_t startAngle, sweep, start, end;
    };
    const Case cases[] = {
        {0, 1440, 0, 900},
        {270 * 16, 2880, 2700, 900},  // the end wraps past a whole turn
        {0, -1440, 0, -900},          // negative angles keep their sign
        {-720, -1440, -450, -1350},
        {8, 1440, 0, 900},  // half a degree is dropped
        {-8, 0, 0, 0},
        {5760 * 3 + 16, 16, 10, 20},  // several turns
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
    EXPECT_EQ(int32_t{proc->data.save.shapeAtom.rotation}, 0);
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
        EXPECT_EQ(int32_t{proc->data.save.shapeAtom.rotation}, 160);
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
        EXPECT_EQ(int32_t{proc->data.save.shapeAtom.rotation}, 160);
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
        {0, 100, 1, 100},  // a width below 1 counts as 1
        {-30, 100, 1, 100},
        {100, 0, 100, 1},
        {32767, 32767, 32767, 32767},
        {65536, 32768, 16384, 8192},  // both shifted twice
        {100000, 50000, 25000, 12500},
        {4000000000, 1, 30517, 1},  // the denominator stays at least 1
        {1, 4000000000, 1, 30517},
    };
    for (const Case& c : cases) {
        int16_t num = 0, den = 0;
        FitScale(c.num, c.den, &num, &den);
        EXPECT_EQ(num, c.outNum) << c.num << " / " << c.den;
        EXPECT_EQ(den, c.outDen) << c.num << " / " << c.den;
    }
}

// ---------------------------------------------------------------------------
// Outline items, through the recording host.

using Lines = std::vector<std::string>;
using PointPairs = std::vector<std::pair<int32_t, int32_t>>;

TEST(LineAndArcOutline, LineSendsItsEndPointsAsRead) {
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    proc->data.atoms.lineAtom = LineAtom{300, -20, 10, 4000};
    EmitLineOutline(proc);
    EXPECT_EQ(host.lines, Lines{"SoDrawObject 0x305 16 Line{x1=300,y1=-20,x2=10,y2=4000}"});
}

TEST(LineAndArcOutline, ArcItemBySweepSign) {
    struct Case {
        int32_t sweep;
        std::string line;
    };
    const Case cases[] = {
        {1440, "SoDrawObject 0x314 24 Arc{left=0,top=0,right=200,bottom=100,start=0,end=900}"},
        {0, "SoDrawObject 0x314 24 Arc{left=0,top=0,right=200,bottom=100,start=0,end=0}"},
        {-1440, "SoDrawObject 0x320 24 Arc{left=0,top=0,right=200,bottom=100,start=0,end=-900}"},
    };
    for (const Case& c : cases) {
        test::RecordingHost host;
        ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
        proc->data.atoms.arcAtom = ArcAtom{0, 0, 200, 100, 0, c.sweep, 160};
        PendingGeometry pending{};
        PrepareArc(proc, &pending);
        EmitArcOutline(proc, &pending);
        // The rectangle is the atom's, not the frame of the turned arc.
        EXPECT_EQ(host.lines, Lines{c.line}) << c.sweep;
    }
}

// A ProcBlock of the recording host reading a stream in memory, with a
// polygon atom in place.
class PolygonOutline : public ::testing::Test {
protected:
    void SetUp() override {
        blocksBefore = memtest::LiveBlocks();
        locksBefore = memtest::LockBalance();
    }
    void TearDown() override {
        if (proc->data.reader.streamReader != 0) ReadBufferDestroy(StreamReader(proc));
        proc->data.reader.streamReader = 0;
        EXPECT_EQ(MemHandle{proc->data.atoms.polygonPoints}, 0u);
        EXPECT_EQ(uint32_t{proc->data.atoms.polygonPointsHeld}, 0u);
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
        EXPECT_EQ(memtest::LockBalance(), locksBefore);
    }
    void Load(const test::StreamWriter& w) {
        file = test::MemoryFile(w.bytes());
        ReadBuffer* reader = ReadBufferCreate(file->file());
        ASSERT_NE(reader, nullptr);
        proc->data.reader.streamReader = reader->memHandle;
        proc->data.reader.read16 = proc->data.reader.read32 = BYTE_ORDER_LITTLE;
    }
    void SetPolygon(test::Rect first, test::Rect second, uint32_t pointCount, bool closed) {
        proc->data.atoms.polygonAtom = PolygonAtom{{first.left, first.top, first.right, first.bottom},
                                                   {second.left, second.top, second.right, second.bottom},
                                                   pointCount,
                                                   static_cast<uint8_t>(closed ? 1 : 0)};
    }
    // The stream after the style atom: two records with blocks of their own,
    // then the points.
    void LoadPoints(const PointPairs& points, int n = -1) {
        test::StreamWriter w;
        test::SlideAtomRecord(w, 7, 8);
        test::TextFlags(w, 1, 2);
        test::PolygonPointsRecord(w, points, n);
        Load(w);
    }
    static PointPairs Square() { return {{0, 0}, {10, 0}, {10, 10}, {0, 10}}; }

    uint64_t blocksBefore = 0;
    int64_t locksBefore = 0;
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    std::unique_ptr<test::TestFile> file;
};

TEST_F(PolygonOutline, ClosedPolygonInEqualRectangles) {
    SetPolygon({0, 0, 100, 50}, {0, 0, 100, 50}, 4, true);
    LoadPoints(Square());
    EmitPolygonOutline(proc);
    EXPECT_EQ(host.lines,
              (Lines{"SoDrawObject 0x30a 64 PathHeader{size=24,left=0,top=0,right=100,bottom=50,transformCount=1,"
                     "entry=TransformEntry{flags=0x3c,origin=(0,0),offset=(0,0),xScale=100/100,yScale=50/50,"
                     "reserved=(0,0),angle=0}}",
                     "SoDrawObject 0x307 8 PointListHeader{kind=2,count=4}",
                     "SoDrawObject 0x313 32 Points{(0,0),(10,0),(10,10),(0,10)}", "SoDrawObject 0x308 0",
                     "SoDrawObject 0x30b 0", "SoDrawObject 0x30d 4 3"}));
}

TEST_F(PolygonOutline, OpenPolygonDrawsWithModeTwoThenOne) {
    SetPolygon({0, 0, 100, 50}, {0, 0, 100, 50}, 4, false);
    LoadPoints(Square());
    EmitPolygonOutline(proc);
    ASSERT_GE(host.lines.size(), 3u);
    EXPECT_EQ(Lines(host.lines.end() - 3, host.lines.end()),
              (Lines{"SoDrawObject 0x30b 0", "SoDrawObject 0x30d 4 2", "SoDrawObject 0x30d 4 1"}));
}

TEST_F(PolygonOutline, TransformMovesAndScalesFromTheFirstRectangleToTheSecond) {
    // Points given in (1000, 2000, 1400, 2100), drawn in (10, 20, 210, 420).
    SetPolygon({1000, 2000, 1400, 2100}, {10, 20, 210, 420}, 4, true);
    LoadPoints(Square());
    EmitPolygonOutline(proc);
    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines[0],
              "SoDrawObject 0x30a 64 PathHeader{size=24,left=10,top=20,right=210,bottom=420,transformCount=1,"
              "entry=TransformEntry{flags=0x3c,origin=(10,20),offset=(990,1980),xScale=200/400,yScale=400/100,"
              "reserved=(0,0),angle=0}}");
}

TEST_F(PolygonOutline, ScalePairsOfEmptyAndHugeRectangles) {
    // An empty first rectangle counts 1 wide and high; a second rectangle
    // across the whole 32-bit range is shifted down to 16 bits with its
    // denominator (which stays 1), and the offset is saturated.
    SetPolygon({INT32_MAX, 5, INT32_MAX, 5}, {INT32_MIN, 0, INT32_MAX, 65536}, 4, true);
    LoadPoints(Square());
    EmitPolygonOutline(proc);
    ASSERT_FALSE(host.lines.empty());
    EXPECT_NE(host.lines[0].find("origin=(-2147483648,0),offset=(2147483647,5),xScale=32767/1,yScale=16384/1"),
              std::string::npos)
        << host.lines[0];
}

TEST_F(PolygonOutline, ThreeHundredPointsGoOutInItemsOf128) {
    PointPairs points;
    for (int i = 0; i < 300; ++i) points.emplace_back(i, -i);
    SetPolygon({0, 0, 100, 100}, {0, 0, 100, 100}, 300, true);
    LoadPoints(points);
    EmitPolygonOutline(proc);
    EXPECT_EQ(host.Matching("SoDrawObject 0x307"), Lines{"SoDrawObject 0x307 8 PointListHeader{kind=2,count=300}"});
    const Lines items = host.Matching("SoDrawObject 0x313");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].rfind("SoDrawObject 0x313 1024 Points{(0,0),(1,-1),", 0), 0u);
    EXPECT_EQ(items[1].rfind("SoDrawObject 0x313 1024 Points{(128,-128),", 0), 0u);
    EXPECT_EQ(items[2].rfind("SoDrawObject 0x313 352 Points{(256,-256),", 0), 0u);
    EXPECT_NE(items[2].find(",(299,-299)}"), std::string::npos);
}

TEST_F(PolygonOutline, OnlyThePointsTheRecordHoldsAreAnnouncedAndSent) {
    struct Case {
        uint32_t pointCount;
        int n;  // the record's own count
        uint32_t sent;
    };
    const Case cases[] = {
        {6, -1, 4},           // the record holds fewer points than the atom says
        {1000000000, -1, 4},  // a count far beyond the record
        {4, 9, 4},            // the record claims more than it holds
        {2, -1, 2},           // the atom's count limits the points
    };
    for (const Case& c : cases) {
        host.ClearRecord();
        SetPolygon({0, 0, 100, 100}, {0, 0, 100, 100}, c.pointCount, true);
        LoadPoints(Square(), c.n);
        EmitPolygonOutline(proc);
        EXPECT_EQ(host.Matching("SoDrawObject 0x307"),
                  Lines{"SoDrawObject 0x307 8 PointListHeader{kind=2,count=" + std::to_string(c.sent) + "}"})
            << c.pointCount << " " << c.n;
        const Lines items = host.Matching("SoDrawObject 0x313");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].rfind("SoDrawObject 0x313 " + std::to_string(8 * c.sent) + " ", 0), 0u) << items[0];
        ReadBufferDestroy(StreamReader(proc));
        proc->data.reader.streamReader = 0;
    }
}

TEST_F(PolygonOutline, NoPointsSendNoPointItem) {
    SetPolygon({0, 0, 100, 100}, {0, 0, 100, 100}, 0, false);
    LoadPoints({});
    EmitPolygonOutline(proc);
    EXPECT_EQ(host.Matching("SoDrawObject 0x307"), Lines{"SoDrawObject 0x307 8 PointListHeader{kind=2,count=0}"});
    EXPECT_EQ(host.Count("SoDrawObject 0x313"), 0);
    EXPECT_EQ(host.Count("SoDrawObject 0x308"), 1);
}

TEST_F(PolygonOutline, StreamEndingBeforeThePointsAborts) {
    SetPolygon({0, 0, 100, 100}, {0, 0, 100, 100}, 4, true);
    test::StreamWriter w;
    test::SlideAtomRecord(w, 7, 8);
    Load(w);
    EXPECT_THROW(EmitPolygonOutline(proc), AbortSignal);
    EXPECT_EQ(host.aborts, 1);
    EXPECT_EQ(host.Count("SoDrawObject"), 0);
}

}  // namespace
}  // namespace ppt7
