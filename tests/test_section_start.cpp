// The section start: the order of its output, the background chosen by the
// master rules, the header/footer texts, the records it passes over, the
// reading state it leaves, later sections, data that ends too early, and a
// first-section check over the real sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "trace/trace_format.h"

namespace ppt7 {
namespace {

// A packed field as a value (the checks bind their arguments to references).
template <typename T>
T Field(T value) {
    return value;
}

using test::Bytes;
using test::Colour;
using test::Order;
using test::StreamWriter;
using Lines = std::vector<std::string>;

// The masterRef values that name the plan's two masters. A reference equal to neither, such as
// 0x1234 in the background cases, finds no master at all.
constexpr uint32_t kMainId = 0x80000000u, kSecondId = 0x80000001u;

// Red carries the base plus the slot, green the slot alone and blue a fixed 99, so an output entry
// shows both its list and its place in it: slot 2 of Colours(100) is (102, 2, 99). Eight entries
// per list are what put the later lists at palette offsets 8 and 16.
std::vector<Colour> Colours(uint8_t base) {
    std::vector<Colour> list;
    for (uint8_t i = 0; i < 8; ++i) list.push_back(Colour{static_cast<uint8_t>(base + i), i, 99});
    return list;
}

// One begin/end pair encloses all the lists, and their entries follow each other in argument
// order. The order has to be slide, main master, second master, because the mapped colours in the
// expected headers are indices into this joined palette.
Lines PaletteLines(std::initializer_list<std::vector<Colour>> lists) {
    Lines lines{"SoPaletteBegin"};
    for (const auto& list : lists)
        for (const Colour& c : list) lines.push_back(trace::SoPaletteEntry(c.r, c.g, c.b));
    lines.push_back("SoPaletteEnd");
    return lines;
}

// Builds the header a test expects. The size, the resolutions and the flags are the same in each
// expected header, so only the frame and the four brush values are passed in; value-initialisation
// leaves any other field at zero for the comparison.
DrawingHeader Header(const test::Rect& frame, uint32_t background, uint32_t style, uint32_t colour, uint32_t extra) {
    DrawingHeader h{};
    h.size = 48;
    h.left = frame.left;
    h.top = frame.top;
    h.right = frame.right;
    h.bottom = frame.bottom;
    h.horizontalResolution = 576;
    h.verticalResolution = 576;
    h.flags = 0x10000002u;
    h.background = background;
    h.brushStyle = style;
    h.brushColour = colour;
    h.brushExtra = extra;
    return h;
}

// Finds the first occurrence of the text's raw bytes, and gives the stream's size when there is
// none. A text used here must therefore not occur earlier in the stream, which is why the
// container cases use texts marked "HF-".
uint32_t PositionOf(const Bytes& stream, const std::string& text) {
    auto it = std::search(stream.begin(), stream.end(), text.begin(), text.end());
    return static_cast<uint32_t>(it - stream.begin());
}

// A presentation opened by the recording host; the slide bodies and master
// bodies note positions in `marks`.
struct Opened {
    // Members are destroyed in reverse order, so the host goes before the file it has open, and
    // the file before the stream. proc is initialised from host and must stay declared after it.
    Bytes stream;
    std::unique_ptr<test::TestFile> file;
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());

    // Building the plan is what runs its body callbacks, so positions they note are valid only
    // once this constructor has finished. With properties the stream is wrapped in a compound
    // file; without, it is opened as a plain memory file. The lines of the open are cleared, so a
    // test sees the section start's output alone. A failed open is recorded but does not stop the
    // test here.
    explicit Opened(const test::PresentationPlan& plan, const test::PropertyPlan* properties = nullptr) {
        stream = test::BuildPresentation(plan);
        file = properties ? test::CompoundFile(test::BuildCompoundFile(stream, properties)) : test::MemoryFile(stream);
        EXPECT_EQ(host.Open(file->file()), KX_OK);
        host.ClearRecord();
    }

    // The section start again, at a position of the test's choosing.
    int16_t SectionAt(uint32_t position) {
        // A count of 1 makes this a later section: it reads from nextSectionStart and writes no
        // property lines.
        proc->data.save.sectionCount = 1;
        proc->data.save.nextSectionStart = position;
        host.ClearRecord();
        return host.Section();
    }

    // The lines between the palette and the drawing header.
    Lines Background() const {
        auto from = std::find(host.lines.begin(), host.lines.end(), "SoPaletteEnd");
        // The marker equals no expected background, so a missing palette fails the comparison
        // instead of passing as an empty background.
        if (from == host.lines.end()) return {"no palette"};
        // The last line is taken to be the drawing header and is left out.
        return Lines(from + 1, host.lines.end() - 1);
    }
};

// A presentation whose lists and styles can all be told apart.
test::PresentationPlan DistinctPlan(Order order) {
    // Red starts at 10 for the slide, 100 for the main master and 200 for the second, and the
    // three styles have the fill kinds 5, 1 and 4. The header and the lines before it thus show
    // both whose style was used and whose colours it was mapped through. The top byte of a fill
    // colour is the scheme index: 0x02000000 is index 2.
    test::PresentationPlan plan;
    plan.order = order;
    plan.slides[0].colours = Colours(10);
    plan.slides[0].frame.frame = test::Rect{10, 20, 5770, 4340};
    plan.mainMaster.colours = Colours(100);
    plan.secondMaster.colours = Colours(200);
    plan.mainMaster.style.fillKind = 1;
    plan.mainMaster.style.fillColour = 0x02000000u;  // scheme index 2
    plan.secondMaster.style.fillKind = 4;
    plan.secondMaster.style.fillParam = 2;
    plan.secondMaster.style.fillColour = 0x01000000u;
    plan.secondMaster.style.fillBackColour = 0x03000000u;
    plan.slides[0].style.fillKind = 5;
    plan.slides[0].style.fillParam = 0x01000002u;  // both colours from the atom, angle 270
    plan.slides[0].style.fillColour = 0x05000000u;
    plan.slides[0].style.fillBackColour = 0x06000000u;
    return plan;
}

// The parameter is the byte order the presentation is written in; each TEST_P below runs once for
// either order.
class SectionStart : public ::testing::TestWithParam<Order> {};
INSTANTIATE_TEST_SUITE_P(BothOrders, SectionStart, ::testing::Values(Order::Little, Order::Big),
                         [](const auto& param) { return param.param == Order::Little ? "Little" : "Big"; });

// Checks the whole first section: the section kind, the title property, the palette of three
// lists, then the header. The main master's solid fill adds no line between palette and header.
TEST_P(SectionStart, FirstSectionInOrderAndTheStateItLeaves) {
    for (const bool showMasterObjects : {false, true}) {
        SCOPED_TRACE(showMasterObjects);
        test::PresentationPlan plan = DistinctPlan(GetParam());
        plan.slides[0].showMasterObjects = showMasterObjects;
        uint32_t bodyPos = 0;
        // Runs while Opened builds the stream, after the slide's leading records, so it notes the
        // place where the section start has to stop reading.
        plan.slides[0].body = [&](StreamWriter& w) { bodyPos = w.Tell(); };
        const test::PropertyPlan properties{"T", "", "", "", "", "", "", ""};
        Opened deck(plan, &properties);
        ProcBlock* proc = deck.proc;
        // Values other than zero, so that the zeros checked below prove a reset by the section
        // start and not a state that was clean already.
        proc->data.save.itemCounter = 9;
        proc->data.save.colourModeCopy = 2;
        const uint64_t blocks = memtest::LiveBlocks();

        ASSERT_EQ(deck.host.Section(), KX_OK);
        const uint32_t six = KX_PROP_TITLE;
        // The title "T" comes out as character 84 and a closing 0 between the tag lines. The tag's
        // id is written as 0 here because the real one depends on the file's layout.
        Lines expected{"SoSectionKind 7 0 0", trace::SoTagOpen(KX_TAG_PROPERTY, 0, &six), trace::SoCharOut(84), "SoCharOut 0",
                       trace::SoTagClose(KX_TAG_PROPERTY, 0xFFFFFFFFu)};
        const Lines palette = PaletteLines({Colours(10), Colours(100), Colours(200)});
        expected.insert(expected.end(), palette.begin(), palette.end());
        // The main master's solid fill: scheme index 2 of the main master (8 + 2).
        const DrawingHeader header = Header(test::Rect{10, 20, 5770, 4340}, 0x01000008u, 0, 0x0100000Au, 0);
        expected.push_back(trace::SoDrawingHeader(&header));
        ASSERT_GE(deck.host.lines.size(), 2u);
        // The tag id is the offset libgsf gave the title.
        EXPECT_EQ(deck.host.lines[1].rfind("SoTagOpen 0xa0010004 0x", 0), 0u);
        EXPECT_NE(deck.host.lines[1].find(" property=6"), std::string::npos);
        // Only after the two checks above is the real tag line replaced by the expected form with
        // id 0; from then on the whole output can be compared in one step.
        deck.host.lines[1] = trace::SoTagOpen(KX_TAG_PROPERTY, 0, &six);
        EXPECT_EQ(deck.host.lines, expected);

        const SaveData& save = proc->data.save;
        EXPECT_EQ(Field(save.bodyStart), bodyPos);
        // bodyStart holds the slide's body position in both runs, but the reader's own position
        // differs: with the master's objects it is left at the end of the slide list, without them
        // at the slide's body.
        EXPECT_EQ(TellStream(proc), showMasterObjects ? save.slideListStart + save.slideListSize : bodyPos);
        EXPECT_EQ(Field(save.masterPhase), showMasterObjects ? 1u : 0u);
        EXPECT_EQ(Field(save.skipMasterStyle), 1u);
        EXPECT_EQ(Field(save.colourMode), 0u);
        EXPECT_EQ(Field(save.colourModeCopy), 0u);
        EXPECT_EQ(Field(save.itemCounter), 0);
        EXPECT_EQ(Field(save.masterRef), kMainId);
        // The bases are the offsets of the two masters' lists in the joined palette: 8 after the
        // slide's eight entries, 16 after the main master's eight more.
        EXPECT_EQ(Field(save.paletteMainBase), 8);
        EXPECT_EQ(Field(save.paletteSecondBase), 16);
        EXPECT_EQ(Field(save.shapeAtom.frameLeft), 10);
        EXPECT_EQ(Field(save.shapeAtom.frameBottom), 4340);
        EXPECT_EQ(Field(save.sectionCount), 0);
        EXPECT_EQ(Field(save.nextSectionStart), 0u);
        EXPECT_EQ(Field(proc->data.sectionStyle), 0u);
        EXPECT_EQ(memtest::LiveBlocks(), blocks);  // every block of the section start released
    }
}

// Runs DistinctPlan through each combination of master reference and flags that changes the
// background. An expected colour is 0x01000000 plus the base of the scheme plus the index from the
// style: the second master's index 3 in its own scheme gives 16 + 3, written 0x01000013. The
// slide's scheme has base 16 without the master's objects and base 0 with them, so index 2 gives
// 0x01000012 or 0x01000002.
TEST_P(SectionStart, BackgroundByTheMasterRules) {
    // The bitmap and the gradient that the second master's style and the slide's own style are
    // expected to produce. The 100 and 200 at the end of their lines come back as the last brush
    // value in the matching header.
    PatternBitmap bitmap{0, 8, 8, 2, 1, 1, {0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11}};
    GradientInfo gradient{0, 0, 0, 270, 0};
    struct Case {
        const char* name;
        uint32_t masterRef;
        bool followScheme, followBackground, showMasterObjects, emptySlideList;
        DrawingHeader header;
        // The lines expected between palette and header; empty for a solid fill and for a
        // reference that finds no master.
        Lines lines;
    };
    const test::Rect frame{10, 20, 5770, 4340};
    const Case cases[] = {
        {"main master, its scheme",
         kMainId,
         true,
         true,
         false,
         false,
         Header(frame, 0x01000008u, 0, 0x0100000Au, 0),
         {}},
        {"main master, the slide's scheme, without the master's objects",
         kMainId,
         false,
         true,
         false,
         false,
         Header(frame, 0x01000010u, 0, 0x01000012u, 0),
         {}},
        {"main master, the slide's scheme, with the master's objects",
         kMainId,
         false,
         true,
         true,
         false,
         Header(frame, 0x01000000u, 0, 0x01000002u, 0),
         {}},
        {"second master, its scheme",
         kSecondId,
         true,
         true,
         false,
         false,
         Header(frame, 0x01000013u, 3, 0x01000011u, 100),
         {trace::SoPatternBitmap(1, 40, 1, &bitmap, 100), "SoDrawAttr 0x106 4 0x1000011"}},
        {"second master, the slide's scheme, with the master's objects",
         kSecondId,
         false,
         true,
         true,
         false,
         Header(frame, 0x01000003u, 3, 0x01000001u, 100),
         {trace::SoPatternBitmap(1, 40, 1, &bitmap, 100), "SoDrawAttr 0x106 4 0x1000001"}},
        {"a master the presentation does not have", 0x1234u, true, true, false, false, Header(frame, 0, 0, 0, 0), {}},
        {"an empty slide list takes the main master whatever the reference",
         0x1234u,
         true,
         true,
         false,
         true,
         Header(frame, 0x01000008u, 0, 0x0100000Au, 0),
         {}},
        {"the slide's own background, always the slide's scheme",
         kSecondId,
         true,
         false,
         false,
         false,
         Header(frame, 0x01000016u, 6, 0x01000015u, 200),
         {trace::SoGradientFill(&gradient, 200)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh plan for each case, because the flags below are written into it.
        test::PresentationPlan plan = DistinctPlan(GetParam());
        test::SlidePlan& slide = plan.slides[0];
        slide.masterRef = c.masterRef;
        slide.followMasterScheme = c.followScheme;
        slide.followMasterBackground = c.followBackground;
        slide.showMasterObjects = c.showMasterObjects;
        // The presentation still contains its slide; the value in the list's atom alone makes the
        // section start treat the list as empty and fall back to the main master.
        if (c.emptySlideList) plan.slideListAtomValue = 0;
        Opened deck(plan);
        ASSERT_EQ(deck.host.Section(), KX_OK);
        EXPECT_EQ(deck.host.lines.back(), trace::SoDrawingHeader(&c.header));
        EXPECT_EQ(deck.Background(), c.lines);
        // The mode has to be back at 0 even after a case that mapped its colours through the
        // slide's scheme.
        EXPECT_EQ(Field(deck.proc->data.save.colourMode), 0u);
    }
}

// The records of a slide's start, written by the test: the section start is
// pointed at them through nextSectionStart.
struct Leading {
    using Records = std::function<void(StreamWriter&, std::vector<uint32_t>&)>;
    Records records;
    test::PresentationPlan plan;
    uint32_t start = 0;
    std::vector<uint32_t> marks;

    explicit Leading(Records r, Order order = Order::Little) : records(std::move(r)) {
        plan.order = order;
        // The test's records go into the body of an ordinary slide, so the presentation opens
        // normally and they are read only when SectionAt is given `start`. Both `start` and
        // `marks` are filled when an Opened is built from the plan, not before.
        plan.slides[0].body = [this](StreamWriter& w) {
            start = w.Tell();
            records(w, marks);
        };
    }
    // The callback in the plan holds `this`, so a copy's plan would go on writing into the object
    // it was copied from.
    Leading(const Leading&) = delete;
    Leading& operator=(const Leading&) = delete;
};

// Writes two of the five records a slide's start must have, the slide atom and the flags;
// ColoursFrameStyle writes the other three. The flags say: no master objects, the master's scheme,
// and the background choice of the caller.
void SlideStart(StreamWriter& w, bool followMasterBackground = true) {
    test::SlideAtomRecord(w, 300, kMainId);
    test::SlideFlags(w, false, true, followMasterBackground);
}

// Writes the colour list, the frame and the style, the last two inside one 3008 container. The
// default frame 1, 2, 3, 4 has four different sides, so a mixed-up side shows in the header.
void ColoursFrameStyle(StreamWriter& w, const test::Rect& frame = test::Rect{1, 2, 3, 4}) {
    test::ColourListRecord(w, Colours(50));
    w.Container(3008, [&](StreamWriter& s) {
        test::Shape(s, test::ShapeFields{4093, 0, 0, frame, 0, 0, 0});
        test::Style(s, test::StyleFields{});
    });
}

// The date text is the first text and the footer the third; their positions are those of the
// characters themselves, and the lengths count the characters without any record header.
TEST(SectionStartRecords, HeaderFooterTexts) {
    test::PresentationPlan plan;
    plan.slides[0].dateText = "DATE";
    plan.slides[0].headerText = "HEAD";
    plan.slides[0].footerText = "FOOTER";
    plan.slides[0].headerFooter.dateFormat = 7;
    plan.slides[0].headerFooter.showFooter = 1;
    Opened deck(plan);
    ASSERT_EQ(deck.host.Section(), KX_OK);
    const SaveData& save = deck.proc->data.save;
    EXPECT_EQ(Field(save.hfText1Pos), PositionOf(deck.stream, "DATE"));
    EXPECT_EQ(Field(save.hfText1Length), 4u);
    EXPECT_EQ(Field(save.hfText3Pos), PositionOf(deck.stream, "FOOTER"));
    EXPECT_EQ(Field(save.hfText3Length), 6u);
    EXPECT_EQ(Field(save.headerFooter.dateFormat), 7);
    EXPECT_EQ(Field(save.headerFooter.showFooter), 1u);
}

// Texts are counted from the header/footer container on. Each case moves texts and the atom around
// to show when the counting starts, when it ends, and that the third text may come from inside or
// after the container.
TEST(SectionStartRecords, HeaderFooterContainerShapes) {
    struct Case {
        const char* name;
        std::function<void(StreamWriter&)> records;
        std::string first, third;  // "" : not taken
    };
    const Case cases[] = {
        {"a text atom before any container is ignored",
         [](StreamWriter& w) {
             test::TextAtom(w, "HF-stray");
             SlideStart(w);
             w.Container(4057, [](StreamWriter& s) {
                 test::TextAtom(s, "HF-one");
                 test::TextAtom(s, "HF-two");
                 test::HeaderFooter(s, {});
             });
             // The container gave only two texts, so the count stands at 2 and this one, outside
             // it, is still taken as the third.
             test::TextAtom(w, "HF-three");
             ColoursFrameStyle(w);
         },
         "HF-one", "HF-three"},
        {"the atom alone: the step ends with the container",
         [](StreamWriter& w) {
             SlideStart(w);
             w.Container(4057, [](StreamWriter& s) { test::HeaderFooter(s, {}); });
             ColoursFrameStyle(w);
             // Comes after the complete set of records. With no text in the container nothing is
             // awaited any more, so both lengths must stay 0.
             test::TextAtom(w, "HF-after the set");
         },
         "", ""},
        {"a third text inside the container after the two and the atom",
         [](StreamWriter& w) {
             SlideStart(w);
             w.Container(4057, [](StreamWriter& s) {
                 test::HeaderFooter(s, {});
                 test::TextAtom(s, "HF-alpha");
                 test::TextAtom(s, "HF-bravo");
                 test::TextAtom(s, "HF-charlie");
             });
             ColoursFrameStyle(w);
         },
         "HF-alpha", "HF-charlie"},
        {"three texts before the atom",
         [](StreamWriter& w) {
             SlideStart(w);
             w.Container(4057, [](StreamWriter& s) {
                 test::TextAtom(s, "HF-xray");
                 test::TextAtom(s, "HF-yankee");
                 test::TextAtom(s, "HF-zulu");
                 test::HeaderFooter(s, {});
             });
             test::TextAtom(w, "HF-outside");  // the count stands at 3 now
             ColoursFrameStyle(w);
         },
         "HF-xray", "HF-zulu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Leading leading([&](StreamWriter& w, std::vector<uint32_t>&) { c.records(w); });
        Opened deck(leading.plan);
        ASSERT_EQ(deck.SectionAt(leading.start), KX_OK);
        const SaveData& save = deck.proc->data.save;
        const auto expect = [&](uint32_t pos, uint32_t length, const std::string& text) {
            if (text.empty()) {
                // With no text taken only the length is fixed at 0; the position is not checked.
                EXPECT_EQ(length, 0u);
            } else {
                EXPECT_EQ(pos, PositionOf(deck.stream, text));
                EXPECT_EQ(length, text.size());
            }
        };
        // The open left no header/footer text behind: only this start sets them.
        expect(save.hfText1Pos, save.hfText1Length, c.first);
        expect(save.hfText3Pos, save.hfText3Length, c.third);
        // The slide's own records were all seen: its frame is in the header.
        const DrawingHeader header = Header(test::Rect{1, 2, 3, 4}, 0x01000008u, 0, 0x01000008u, 0);
        EXPECT_EQ(deck.host.lines.back(), trace::SoDrawingHeader(&header));
    }
}

// Shows that the last record of a kind wins, that the five records may come in any order, and that
// other records are stepped over. The block count around the call also covers the first style,
// which must be released when the second replaces it.
TEST(SectionStartRecords, PassedOverAndRepeatedRecords) {
    for (const Order order : {Order::Little, Order::Big}) {
        Leading leading(
            [](StreamWriter& w, std::vector<uint32_t>& marks) {
                test::StyleFields first;
                first.fillKind = 2;
                test::Style(w, first);  // replaced by the later one
                test::SlideAtomRecord(w, 300, kSecondId);
                // A 1008 container is passed over whole, whatever it holds.
                w.Container(1008, [](StreamWriter& s) {
                    // With the style and slide atom already read, this shape, the flags and the
                    // colour list would complete the five records. If the container were entered,
                    // the reading would end inside it with the wrong frame and colours.
                    test::Shape(s, test::ShapeFields{4093, 0, 0, test::Rect{-9, -9, 9, 9}, 0, 0, 0});
                    test::SlideFlags(s, true, true, true);
                    test::ColourListRecord(s, Colours(1));
                });
                // A 1008 atom is passed over by the record reader alone: what
                // follows it is read.
                w.AtomBytes(1008, Bytes(4, 0));
                test::Shape(w, test::ShapeFields{4093, 0, 0, test::Rect{5, 5, 6, 6}, 0, 0, 0});
                test::StyleFields second;
                second.fillKind = 1;
                second.fillColour = 0x04000000u;
                test::Style(w, second);
                test::Placeholder(w, 6);  // any other record: its block is released
                test::Shape(w, test::ShapeFields{4093, 0, 0, test::Rect{100, 200, 300, 400}, 0, 0, 0});
                // All three flags off: no master objects, the slide's own scheme and its own
                // background. The slide atom's reference to the second master therefore does not
                // affect the fill.
                test::SlideFlags(w, false, false, false);
                test::ColourListRecord(w, Colours(70));
                // The colour list completes the five records, so bodyStart must be exactly here.
                marks.push_back(w.Tell());
            },
            order);
        Opened deck(leading.plan);
        const uint64_t blocks = memtest::LiveBlocks();
        ASSERT_EQ(deck.SectionAt(leading.start), KX_OK);
        EXPECT_EQ(memtest::LiveBlocks(), blocks);
        // The last frame; the last style, in the slide's scheme: mode 0 without
        // the master's objects maps index 4 past both lists (16 + 4).
        const DrawingHeader header = Header(test::Rect{100, 200, 300, 400}, 0x01000010u, 0, 0x01000014u, 0);
        EXPECT_EQ(deck.host.lines.back(), trace::SoDrawingHeader(&header));
        EXPECT_EQ(deck.host.lines[1], "SoPaletteBegin");  // no properties in a later section
        // Entry 0 of the list based at 70 has red 70; a red of 1 would mean the list in the
        // passed-over container was used.
        EXPECT_EQ(deck.host.lines[2], trace::SoPaletteEntry(70, 0, 99));
        EXPECT_EQ(Field(deck.proc->data.save.masterRef), kSecondId);
        EXPECT_EQ(Field(deck.proc->data.save.bodyStart), leading.marks[0]);
    }
}

TEST(SectionStartRecords, LaterSectionStartsAtNextSectionStart) {
    test::PresentationPlan plan;
    plan.slides.push_back(test::SlidePlan{});
    plan.slides[0].frame.frame = test::Rect{0, 0, 100, 100};
    plan.slides[1].frame.frame = test::Rect{0, 0, 200, 300};
    uint32_t second = 0;
    // Slide 0 gets no body records, so this position is also where the next slide's record begins.
    plan.slides[0].body = [&](StreamWriter& w) { second = w.Tell(); };  // slide 1 ends here
    const test::PropertyPlan properties{"Title", "", "", "", "", "", "", ""};
    Opened deck(plan, &properties);
    ASSERT_EQ(deck.host.Section(), KX_OK);
    EXPECT_EQ(deck.host.Count("SoTagOpen"), 1);

    ASSERT_EQ(deck.SectionAt(second), KX_OK);
    EXPECT_EQ(deck.host.Count("SoTagOpen"), 0);
    // Two opens on the compound file in all, the second being the property set; the later section
    // must add none.
    EXPECT_EQ(deck.file->openCalls.size(), 2u);  // the property set was opened once
    const DrawingHeader header = Header(test::Rect{0, 0, 200, 300}, 0x01000008u, 0, 0x01000008u, 0);
    EXPECT_EQ(deck.host.lines.back(), trace::SoDrawingHeader(&header));
    // Still the value SectionAt set: the section start does not advance the count itself.
    EXPECT_EQ(Field(deck.proc->data.save.sectionCount), 1);
}

// The slide's own style has fill kind 7, whose picture records stand in the body, after the
// leading records. The section start has to read on into the body to write the background and then
// return, or the body's records would be missed afterwards.
TEST(SectionStartRecords, PictureShapeBackgroundIsReadAfterTheLeadingRecords) {
    test::PresentationPlan plan;
    plan.pictures = {Bytes{'P', 'I', 'X'}};
    test::SlidePlan& slide = plan.slides[0];
    slide.followMasterBackground = false;
    slide.style.fillKind = 7;
    slide.frame.frame = test::Rect{0, 0, 400, 300};
    uint32_t bodyPos = 0;
    slide.body = [&](StreamWriter& w) {
        bodyPos = w.Tell();
        test::Crop(w, 0, 0, 0, 0);
        test::PictureRef(w, 0);
    };
    Opened deck(plan);
    ASSERT_EQ(deck.host.Section(), KX_OK);
    const Lines background = deck.Background();
    ASSERT_EQ(background.size(), 4u);
    EXPECT_EQ(background[0], trace::SoTagOpen(KX_TAG_PICTURE_SHAPE, 0, nullptr));
    EXPECT_NE(background[1].find("kind=5000,frameHeight=300,frameWidth=400"), std::string::npos) << background[1];
    // The brush style stays 0 as the zero-filled header has it; the
    // background is MapColour(0) in the slide's scheme (16 + 0).
    const DrawingHeader header = Header(test::Rect{0, 0, 400, 300}, 0x01000010u, 0, 0, 0);
    EXPECT_EQ(deck.host.lines.back(), trace::SoDrawingHeader(&header));
    EXPECT_EQ(Field(deck.proc->data.save.bodyStart), bodyPos);  // the reader came back
    EXPECT_EQ(Field(deck.proc->data.save.pictureShapeTag), 1u);
}

// Starts at a lone style atom, so one of the five records is found before the data ends. It runs
// once with an SoAbort that returns and once with one that jumps out, because the two ways release
// the style at different times.
TEST(SectionStartRecords, DataEndingBeforeTheFiveRecordsAborts) {
    for (const test::AbortMode mode : {test::AbortMode::Return, test::AbortMode::LongJmp}) {
        SCOPED_TRACE(mode == test::AbortMode::Return ? "SoAbort returns" : "SoAbort jumps");
        // Counted before anything is built. The inner block destroys the Opened, and with it the
        // host, before the count is compared at the end.
        const uint64_t before = memtest::LiveBlocks();
        {
            test::PresentationPlan plan;
            uint32_t last = 0;
            // The last records of the stream: a style atom and nothing after it.
            plan.secondMaster.body = [&](StreamWriter& w) {
                last = w.Tell();
                test::Style(w, test::StyleFields{});
            };
            Opened deck(plan);
            deck.host.abortMode = mode;
            EXPECT_EQ(deck.SectionAt(last), KX_ERR_ABORTED);
            EXPECT_EQ(deck.host.aborts, 1);
            EXPECT_EQ(deck.host.Count("SoDrawingHeader"), 0);
            // Released at once when SoAbort returns; held until the close after a jump.
            EXPECT_EQ(deck.proc->data.sectionStyle == 0, mode == test::AbortMode::Return);

            // Aborted: every later start returns at once, without output.
            deck.host.ClearRecord();
            EXPECT_EQ(deck.host.Section(), KX_ERR_ABORTED);
            EXPECT_TRUE(deck.host.lines.empty());
        }
        EXPECT_EQ(memtest::LiveBlocks(), before);  // the held style went with the close at the latest
    }
}

// Without an open file the section start is no error: it returns KX_OK and writes nothing.
TEST(SectionStartRecords, NothingOpen) {
    test::RecordingHost host;
    EXPECT_EQ(host.Section(), KX_OK);
    EXPECT_TRUE(host.lines.empty());
}

// ----- The real sample ------------------------------------------------------------

struct Record {
    // pos is where the 16-byte header starts; the other four fields are its words in file order.
    // length counts the payload only, so the next record is at pos + 16 + length.
    uint32_t pos, type, kind, length, instance;
    uint32_t payload() const { return pos + 16; }
};

// A read that would pass the end gives 0xFFFFFFFF instead of touching the bytes. The top byte is
// widened to unsigned before its shift, since a shift by 24 could otherwise reach the sign bit of
// int.
uint32_t LE32(const Bytes& b, uint32_t at) {
    return at + 4 <= b.size() ? b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24
                              : 0xFFFFFFFFu;
}

// The direct children of a container's payload (little-endian).
std::vector<Record> Children(const Bytes& b, uint32_t from, uint32_t length) {
    std::vector<Record> out;
    // A header must fit both in the parent's payload and in the bytes. Containers are listed but
    // not entered; a record at 100 with length 20 leads to 136, and one with length 0 still moves
    // on by 16.
    for (uint32_t pos = from; pos + 16 <= from + length && pos + 16 <= b.size();) {
        Record r{pos, LE32(b, pos), LE32(b, pos + 4), LE32(b, pos + 8), LE32(b, pos + 12)};
        out.push_back(r);
        pos += 16 + r.length;
    }
    return out;
}

// The first record of a type (and instance) among `records`.
std::optional<Record> Find(const std::vector<Record>& records, uint32_t type, int64_t instance = -1) {
    // A negative instance matches any; the first match in file order is returned.
    for (const Record& r : records)
        if (r.type == type && (instance < 0 || r.instance == instance)) return r;
    return std::nullopt;
}

// The palette entries of a colour list container (1012: a 16-byte header,
// the count, then four bytes per colour).
Lines EntriesOf(const Bytes& b, const Record& list) {
    Lines lines;
    const uint32_t count = LE32(b, list.payload() + 16);
    // The limit of 32 keeps a wrong count, such as the 0xFFFFFFFF of a failed read, from running
    // on.
    for (uint32_t i = 0; i < count && i < 32; ++i) {
        // 20 is the inner record's 16-byte header plus the four-byte count, so colour 3 starts at
        // payload + 32. The fourth byte of each colour is not used.
        const uint32_t at = list.payload() + 20 + 4 * i;
        lines.push_back(trace::SoPaletteEntry(b[at], b[at + 1], b[at + 2]));
    }
    return lines;
}

// Any failure, be it a missing file, a missing stream or an incomplete read, gives an empty
// result, which the caller checks once. The child stream is used only while `file` is alive.
Bytes StreamOf(const std::string& path) {
    Bytes bytes;
    auto file = test::CompoundFileAt(path);
    test::TestFile* stream = file ? file->OpenChild(KX_STREAM_NAME) : nullptr;
    if (stream == nullptr) return bytes;
    bytes.resize(stream->size());
    if (!stream->ReadAt(0, bytes.data(), stream->size())) bytes.clear();
    return bytes;
}

// Walks the sample's records with the small helpers above and compares the filter's first section
// with what they find, so the expected values do not come from the code being tested. Skipped when
// the sample is absent.
TEST(SectionStartCorpus, FirstSectionOfTheRealSample) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "PPT95.ppt is absent";
    const Bytes b = StreamOf(path);
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(b[0], 3);  // little-endian

    // The slide list and the master list, found independently of the filter.
    const std::vector<Record> top = Children(b, 0, static_cast<uint32_t>(b.size()));
    ASSERT_FALSE(top.empty());
    const std::vector<Record> document = Children(b, top[0].payload(), top[0].length);
    const auto inner = Find(document, 1000);
    ASSERT_TRUE(inner);
    const std::vector<Record> lists = Children(b, inner->payload(), inner->length);
    // Both lists have type 2000 and are told apart by instance: 10 for the slides, 11 for the
    // masters.
    const auto slideList = Find(lists, 2000, 10);
    const auto masterList = Find(lists, 2000, 11);
    ASSERT_TRUE(slideList && masterList);
    const auto slide = Find(Children(b, slideList->payload(), slideList->length), 1006);
    const std::vector<Record> masters = Children(b, masterList->payload(), masterList->length);
    const auto mainMaster = Find(masters, 1016);
    // Slides and the second master share type 1006, so the search must stay within the master
    // list. The second master may be absent; the slide and the main master may not.
    const auto secondMaster = Find(masters, 1006);
    ASSERT_TRUE(slide && mainMaster);
    const std::vector<Record> slideRecords = Children(b, slide->payload(), slide->length);
    const auto slideColours = Find(slideRecords, 1012);
    const auto frameGroup = Find(slideRecords, 3008);
    ASSERT_TRUE(slideColours && frameGroup);
    const auto frameShape = Find(Children(b, frameGroup->payload(), frameGroup->length), 3009);
    ASSERT_TRUE(frameShape);

    Lines palette{"SoPaletteBegin"};
    // The same order as in the output: slide, main master, second master. A list that is missing
    // adds no entries.
    const std::optional<Record> colourLists[] = {
        slideColours, Find(Children(b, mainMaster->payload(), mainMaster->length), 1012),
        secondMaster ? Find(Children(b, secondMaster->payload(), secondMaster->length), 1012) : std::nullopt};
    for (const auto& list : colourLists) {
        if (!list) continue;
        const Lines entries = EntriesOf(b, *list);
        palette.insert(palette.end(), entries.begin(), entries.end());
    }
    palette.push_back("SoPaletteEnd");
    // The frame: kind, adjust, flip and three bytes, then the bounds.
    const uint32_t bounds = frameShape->payload() + 12;
    // The sides are signed, so they are cast before printing; a negative one would otherwise
    // appear as a huge number.
    const std::string frame = "left=" + std::to_string(static_cast<int32_t>(LE32(b, bounds))) +
                              ",top=" + std::to_string(static_cast<int32_t>(LE32(b, bounds + 4))) +
                              ",right=" + std::to_string(static_cast<int32_t>(LE32(b, bounds + 8))) +
                              ",bottom=" + std::to_string(static_cast<int32_t>(LE32(b, bounds + 12)));

    // Opens the sample afresh, this time through the host, which has to find the presentation
    // stream itself.
    auto file = test::CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    test::RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    host.ClearRecord();
    ASSERT_EQ(host.Section(), KX_OK);
    EXPECT_EQ(host.aborts, 0);

    auto begin = std::find(host.lines.begin(), host.lines.end(), "SoPaletteBegin");
    auto end = std::find(host.lines.begin(), host.lines.end(), "SoPaletteEnd");
    ASSERT_NE(end, host.lines.end());
    EXPECT_EQ(Lines(begin, end + 1), palette);
    // The begin and end lines plus eight entries for each list. This guards the comparison above
    // against lists that the helpers read short.
    EXPECT_EQ(palette.size(), 2u + 8u + 8u + (secondMaster ? 8u : 0u));
    const std::string& header = host.lines.back();
    // Only the start of the line is compared, up to the flags; the background and brush values
    // after them are left open.
    EXPECT_EQ(header.rfind("SoDrawingHeader DrawingHeader{size=48," + frame +
                               ",horizontalResolution=576,verticalResolution=576,flags=0x10000002,",
                           0),
              0u)
        << header;
    // The reading state: the slide's own drawing records follow its frame group.
    EXPECT_EQ(Field(static_cast<ProcBlock*>(host.proc())->data.save.bodyStart),
              frameGroup->pos + 16 + frameGroup->length);
}

}  // namespace
}  // namespace ppt7
