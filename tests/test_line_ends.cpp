// Line ends: the line-end atom of lines, arcs and polygons, sent through
// SoLineEnds before the outline, only to a host that asked at the open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7 {
namespace {

using test::Bytes;
using test::StreamWriter;
using Lines = std::vector<std::string>;

// One slide whose body is `body`.
Bytes Deck(const std::function<void(StreamWriter&)>& body) {
    test::PresentationPlan plan;
    plan.slides[0].body = body;
    return test::BuildPresentation(plan);
}

Lines Trace(const Bytes& stream, uint32_t options) {
    test::RecordingHost host;
    host.openOptions = options;
    auto file = test::MemoryFile(stream);
    EXPECT_EQ(host.ReadAll(file->file()), KX_OK);
    EXPECT_EQ(host.aborts, 0);
    return host.lines;
}

void PlainLine(StreamWriter& w) { test::Line(w, 100, 200, 900, 700); }
void Style(StreamWriter& w) { test::Style(w, test::StyleFields{}); }

void LineOf(StreamWriter& w, const std::function<void(StreamWriter&)>& ends) {
    PlainLine(w);
    ends(w);
    Style(w);
}

void PolygonOf(StreamWriter& w, const std::function<void(StreamWriter&)>& ends) {
    test::Polygon(w, {0, 0, 100, 100}, {0, 0, 100, 100}, 3, false);
    ends(w);
    Style(w);
    test::PolygonPointsRecord(w, {{0, 0}, {50, 100}, {100, 0}});
}

void ArcOf(StreamWriter& w, const std::function<void(StreamWriter&)>& ends) {
    test::Arc(w, {0, 0, 200, 100}, 0, 1440, 0);
    ends(w);
    Style(w);
}

std::function<void(StreamWriter&)> Ends(uint8_t start, uint8_t end) {
    return [=](StreamWriter& w) { test::LineEnds(w, start, end); };
}
void NoEnds(StreamWriter&) {}

// The lines of the trace from the first pen on, up to the first object break.
Lines FirstObject(const Lines& lines) {
    auto from = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.rfind("SoDrawAttr 0x101", 0) == 0; });
    auto to = std::find(from, lines.end(), "SoBreakOut 10 0");
    return Lines(from, to);
}

TEST(LineEnds, AskedForTheyComeBeforeTheOutlineOfEachKind) {
    struct Case {
        const char* name;
        std::function<void(StreamWriter&)> body;
        std::string ends;     // the SoLineEnds line, or "" for none
        std::string outline;  // the line the SoLineEnds line comes right before
    };
    const Case cases[] = {
        {"line, end", [](StreamWriter& w) { LineOf(w, Ends(0, 4)); }, "SoLineEnds LineEndsInfo{start=0,end=4}",
         "SoDrawObject 0x305 16 Line{x1=100,y1=200,x2=900,y2=700}"},
        {"line, both", [](StreamWriter& w) { LineOf(w, Ends(4, 4)); }, "SoLineEnds LineEndsInfo{start=4,end=4}",
         "SoDrawObject 0x305 16 Line{x1=100,y1=200,x2=900,y2=700}"},
        {"line, none", [](StreamWriter& w) { LineOf(w, Ends(0, 0)); }, "", ""},
        {"polygon, start", [](StreamWriter& w) { PolygonOf(w, Ends(4, 0)); }, "SoLineEnds LineEndsInfo{start=4,end=0}",
         "SoDrawObject 0x30a 64"},
        {"polygon, another code", [](StreamWriter& w) { PolygonOf(w, Ends(0, 1)); },
         "SoLineEnds LineEndsInfo{start=0,end=1}", "SoDrawObject 0x30a 64"},
        {"arc", [](StreamWriter& w) { ArcOf(w, Ends(0, 4)); }, "SoLineEnds LineEndsInfo{start=0,end=4}",
         "SoDrawObject 0x314 24"},
        {"an atom too short for two codes",
         [](StreamWriter& w) { LineOf(w, [](StreamWriter& a) { a.AtomBytes(3007, Bytes{4}); }); }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Lines object = FirstObject(Trace(Deck(c.body), KX_OPEN_LINE_ENDS));
        auto at = std::find(object.begin(), object.end(), c.ends);
        if (c.ends.empty()) {
            EXPECT_EQ(std::count_if(object.begin(), object.end(),
                                    [](const std::string& l) { return l.rfind("SoLineEnds", 0) == 0; }),
                      0);
            continue;
        }
        ASSERT_NE(at, object.end());
        ASSERT_NE(at + 1, object.end());
        EXPECT_EQ((at + 1)->rfind(c.outline, 0), 0u) << *(at + 1);
        // After the pen and the brush (and an arc's transform, when it has one).
        EXPECT_EQ(object[1].rfind("SoDrawAttr 0x102", 0), 0u);
        EXPECT_LT(at - object.begin(), 4);
    }
}

TEST(LineEnds, AHostThatDoesNotAskSeesTheCallsOfADeckWithoutThem) {
    auto withEnds = [](StreamWriter& w) {
        LineOf(w, Ends(4, 4));
        PolygonOf(w, Ends(4, 0));
        ArcOf(w, Ends(0, 4));
    };
    auto without = [](StreamWriter& w) {
        LineOf(w, NoEnds);
        PolygonOf(w, NoEnds);
        ArcOf(w, NoEnds);
    };
    const Lines plain = Trace(Deck(without), 0);
    EXPECT_EQ(Trace(Deck(withEnds), 0), plain);
    // Bits the library does not know ask for nothing.
    EXPECT_EQ(Trace(Deck(withEnds), ~KX_OPEN_LINE_ENDS), plain);
    // Asked, the same calls and one line-end call before each outline.
    Lines asked = Trace(Deck(withEnds), KX_OPEN_LINE_ENDS);
    EXPECT_EQ(
        std::count_if(asked.begin(), asked.end(), [](const std::string& l) { return l.rfind("SoLineEnds", 0) == 0; }),
        3);
    asked.erase(
        std::remove_if(asked.begin(), asked.end(), [](const std::string& l) { return l.rfind("SoLineEnds", 0) == 0; }),
        asked.end());
    EXPECT_EQ(asked, plain);
}

TEST(LineEnds, AreTwoBytesInEitherByteOrder) {
    for (test::Order order : {test::Order::Little, test::Order::Big}) {
        test::PresentationPlan plan;
        plan.order = order;
        plan.slides[0].body = [](StreamWriter& w) { LineOf(w, Ends(4, 0)); };
        test::RecordingHost host;
        host.openOptions = KX_OPEN_LINE_ENDS;
        auto file = test::MemoryFile(test::BuildPresentation(plan));
        EXPECT_EQ(host.ReadAll(file->file()), KX_OK);
        EXPECT_EQ(host.Matching("SoLineEnds"), Lines{"SoLineEnds LineEndsInfo{start=4,end=0}"});
    }
}

TEST(LineEnds, AskedButNotInstalledCallsNothing) {
    test::RecordingHost host;
    host.openOptions = KX_OPEN_LINE_ENDS;
    host.Install(SO_LINE_ENDS, nullptr);
    auto file = test::MemoryFile(Deck([](StreamWriter& w) { LineOf(w, Ends(4, 4)); }));
    EXPECT_EQ(host.ReadAll(file->file()), KX_OK);
    EXPECT_TRUE(host.Matching("SoLineEnds").empty());
    EXPECT_EQ(host.Matching("SoDrawObject 0x305").size(), 1u);
}

TEST(LineEnds, BelongToTheirOwnObjectOnly) {
    // A line with ends, then a line and a rectangle without: the ends are not
    // carried over, also when the read stops and goes on between them.
    const Bytes deck = Deck([](StreamWriter& w) {
        LineOf(w, Ends(0, 4));
        test::Line(w, 1, 2, 3, 4);
        Style(w);
        test::ShapeFields rectangle;
        rectangle.shapeKind = 1;
        rectangle.frame = {10, 10, 50, 50};
        test::Shape(w, rectangle);
        Style(w);
    });
    for (test::Pace pace : {test::Pace::EveryObject, test::Pace::SectionsOnly}) {
        test::RecordingHost host;
        host.pace = pace;
        host.openOptions = KX_OPEN_LINE_ENDS;
        auto file = test::MemoryFile(deck);
        EXPECT_EQ(host.ReadAll(file->file()), KX_OK);
        EXPECT_EQ(host.Matching("SoLineEnds"), Lines{"SoLineEnds LineEndsInfo{start=0,end=4}"});
    }
}

TEST(LineEnds, ARestoreRepeatsThem) {
    const Bytes deck = Deck([](StreamWriter& w) {
        Style(w);  // an object break to save at, before the line
        LineOf(w, Ends(4, 0));
    });
    test::RecordingHost host;
    host.openOptions = KX_OPEN_LINE_ENDS;
    auto file = test::MemoryFile(deck);
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    ASSERT_EQ(host.Section(), KX_OK);
    std::vector<uint8_t> saved;
    // Read to the first object break and keep the state there.
    ASSERT_EQ(host.Read(), KX_OK);
    ASSERT_EQ(host.Tell(), KX_OK);
    saved = host.GetData();
    host.ClearRecord();
    ASSERT_EQ(host.Read(), KX_OK);
    const Lines first = host.Matching("SoLineEnds");
    ASSERT_EQ(first, Lines{"SoLineEnds LineEndsInfo{start=4,end=0}"});
    host.ClearRecord();
    host.SetData(saved);
    ASSERT_EQ(host.Seek(), KX_OK);
    ASSERT_EQ(host.Read(), KX_OK);
    EXPECT_EQ(host.Matching("SoLineEnds"), first);
}

// The sample's connectors: which of its slides carry line ends, and where.
TEST(LineEndsCorpus, TheSamplesArrowsAreOnTheirSlides) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    auto file = test::CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    test::RecordingHost host;
    host.pace = test::Pace::SectionsOnly;
    host.openOptions = KX_OPEN_LINE_ENDS;
    host.ReadAll(file->file());
    EXPECT_TRUE(host.sawEnd());
    // Slide by slide: the number of outlines with line ends.
    std::vector<int> perSlide;
    int slide = 0;
    for (const std::string& l : host.lines) {
        if (l == "SoSectionKind 7 0 0") perSlide.resize(static_cast<size_t>(++slide));
        if (l.rfind("SoLineEnds", 0) == 0) ++perSlide.back();
    }
    std::vector<int> withEnds;
    for (size_t i = 0; i < perSlide.size(); ++i)
        if (perSlide[i] != 0) withEnds.push_back(static_cast<int>(i) + 1);
    EXPECT_EQ(withEnds, (std::vector<int>{7, 8, 15, 24, 29, 36, 39}));
    EXPECT_EQ(perSlide[6], 5);   // the five connectors into the server engine
    EXPECT_EQ(perSlide[28], 6);  // requests and responses
    EXPECT_EQ(perSlide[35], 2);
    // Requests point at the suppliers (the end), responses back at the factory (the start).
    EXPECT_EQ(host.Matching("SoLineEnds LineEndsInfo{start=4,end=0}").size(), 4u);
}

}  // namespace
}  // namespace ppt7
