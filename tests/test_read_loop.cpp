// Whole presentations through the slide read loop: sections and breaks,
// master objects and placeholders, colour modes, both byte orders, pacing,
// and the answers a host may give at the section and end breaks.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7::test {
namespace {

// Every field other than the kind and the frame keeps its ShapeFields default; a test that needs a
// rotation or a text flag sets it on the returned copy.
ShapeFields Form(uint32_t form, Rect frame) {
    ShapeFields s;
    s.shapeKind = form;
    s.frame = frame;
    return s;
}

// One object: a form shape and the style atom that closes it.
void FormObject(StreamWriter& w, uint32_t form, Rect frame, uint32_t lineColour = 0) {
    // The shape goes first because the style atom draws the geometry read before it. In the other
    // order the style would find nothing to draw.
    Shape(w, Form(form, frame));
    StyleFields style;
    style.lineColour = lineColour;
    Style(w, style);
}

// A text box: its shape, its style and its text container.
void TextObject(StreamWriter& w, const std::string& text) {
    FormObject(w, 4093, Rect{100, 100, 2000, 600});
    TextFramePlan t;
    t.text = text;
    TextContainer(w, t);
}

// A master placeholder: a 3010 container with its placeholder atom and a text box.
void PlaceholderObject(StreamWriter& w, uint8_t kind, const std::string& text) {
    // The placeholder atom is written ahead of the text box, so its kind stands in the stream
    // before the text that it governs.
    w.Container(3010, [&](StreamWriter& c) {
        Placeholder(c, kind);
        TextObject(c, text);
    });
}

SlidePlan TextSlide(uint32_t id, const std::string& text) {
    SlidePlan s;
    s.identifier = id;
    // The text is captured by value: the body runs later, inside BuildPresentation, when the
    // reference passed in here may no longer be valid.
    s.body = [text](StreamWriter& w) { TextObject(w, text); };
    return s;
}

// Keeps the host, the file it reads and the final status together. ReadDeck builds it on the heap,
// so neither the host nor the file pointer changes address once ReadAll has started.
struct Run {
    RecordingHost host;
    std::unique_ptr<TestFile> file;
    int16_t status = 0;
};

// Plays a whole deck and returns whatever status came out, without asserting, so each test decides
// what it expects. By default a call ends at every object and the items that open each call are
// recorded too.
std::unique_ptr<Run> ReadDeck(const Bytes& stream, Pace pace = Pace::EveryObject, bool entryItems = true) {
    auto run = std::make_unique<Run>();
    run->host.pace = pace;
    run->host.recordEntryItems = entryItems;
    run->file = MemoryFile(stream);
    run->status = run->host.ReadAll(run->file->file());
    return run;
}

// Positions of the slide containers (1006) directly inside the slide list.
std::vector<uint32_t> SlideHeaders(const Bytes& b, Order order) {
    // Works out a 32-bit word from the raw bytes without the reader under test. The bytes EE 03 00
    // 00 in little-endian order and 00 00 03 EE in big-endian order both give 0x3EE, which is
    // 1006.
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t byte = b[at + static_cast<size_t>(i)];
            v |= order == Order::Little ? byte << (8 * i) : byte << (8 * (3 - i));
        }
        return v;
    };
    std::vector<uint32_t> out;
    // Depth first through the containers to the slide list, then its direct children.
    std::function<bool(size_t, size_t)> walk = [&](size_t pos, size_t end) {
        // A header takes 16 bytes, so a level ends as soon as fewer than that are left.
        while (pos + 16 <= end) {
            // The length counts the payload without the header, which is why each step below adds
            // 16 to it.
            uint32_t type = word(pos), kind = word(pos + 4), length = word(pos + 8), instance = word(pos + 12);
            if (type == 2000 && instance == 10) {
                // Stepping by header plus payload visits direct children only; a 1006 record
                // nested deeper in a slide is not counted.
                for (size_t p = pos + 16; p + 16 <= pos + 16 + length; p += 16 + word(p + 8))
                    if (word(p) == 1006) out.push_back(static_cast<uint32_t>(p));
                return true;
            }
            // Kind 0xFFFF marks a container. Returning true ends all the outer levels as well, so
            // nothing after the slide list is looked at.
            if (kind == 0xFFFF && walk(pos + 16, pos + 16 + length)) return true;
            pos += 16 + length;
        }
        return false;
    };
    walk(0, b.size());
    return out;
}

// Compares the number of live memory blocks before and after each test. TearDown runs when the
// test body has returned, so its local hosts, files and Run objects are already destroyed when the
// count is taken.
class ReadLoopTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = memtest::LiveBlocks(); }
    void TearDown() override { EXPECT_EQ(memtest::LiveBlocks(), blocksBefore_) << "a block outlived its test"; }
    uint64_t blocksBefore_ = 0;
};

TEST_F(ReadLoopTest, EverySlideIsASectionAndTheLastEndsWithTheEndBreak) {
    for (Order order : {Order::Little, Order::Big}) {
        PresentationPlan plan;
        plan.order = order;
        plan.slides = {TextSlide(256, "first"), TextSlide(257, "second"), TextSlide(258, "third")};
        Bytes stream = BuildPresentation(plan);
        auto run = ReadDeck(stream);
        ASSERT_EQ(run->status, KX_OK);
        EXPECT_EQ(run->host.aborts, 0);
        // Three slides give two section breaks, because the last slide closes with the end break
        // instead.
        EXPECT_EQ(run->host.sectionBreaks, 2);
        EXPECT_EQ(run->host.endBreaks, 1);
        EXPECT_EQ(run->host.Count("SoSectionKind"), 3);
        EXPECT_EQ(run->host.Text(), "first\n\fsecond\n\fthird\n");
        // The end break is the very last call.
        EXPECT_EQ(run->host.lines.back(), "SoBreakOut 2 0");

        // Each section break leaves the next section's start at that slide's header.
        std::vector<uint32_t> headers = SlideHeaders(stream, order);
        ASSERT_EQ(headers.size(), 3u);
        // A second host goes through the same stream step by step, since ReadAll leaves no point
        // at which the state between two sections could be looked at.
        RecordingHost host;
        auto file = MemoryFile(stream);
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        ASSERT_EQ(host.Section(), KX_OK);
        // Counting starts at 1 because the first Section call has already opened the slide of
        // header 0.
        for (size_t next = 1; next < headers.size(); ++next) {
            while (host.lastStop != KX_BREAK_SECTION) ASSERT_EQ(host.Read(), KX_OK);
            ASSERT_EQ(host.Tell(), KX_OK);
            std::vector<uint8_t> told = host.GetData();
            // readPos (saved by KxStreamTell) is the header of the next slide.
            auto found = std::search(told.begin(), told.end(), reinterpret_cast<const uint8_t*>(&headers[next]),
                                     reinterpret_cast<const uint8_t*>(&headers[next]) + 4);
            // The search compares the number as it lies in this machine's memory, so it depends
            // neither on the stream's byte order nor on where in the saved state the position is
            // kept.
            EXPECT_NE(found, told.end()) << "next section start " << headers[next] << " not in the saved state";
            ASSERT_EQ(host.Section(), KX_OK);
            // Without this reset the while loop would still see the previous break and go on to
            // the next header without reading the section.
            host.lastStop = 0;
        }
    }
}

TEST_F(ReadLoopTest, BothByteOrdersGiveTheSameOutput) {
    auto build = [](Order order) {
        PresentationPlan plan;
        plan.order = order;
        plan.pictures = {Bytes(40, 7)};
        SlidePlan slide = TextSlide(256, "same\rtext");
        slide.showMasterObjects = true;
        slide.body = [](StreamWriter& w) {
            FormObject(w, 4095, Rect{0, 0, 400, 300}, 0x02000000);
            Line(w, 1, 2, 3, 4);
            Style(w, StyleFields{});
            Arc(w, Rect{0, 0, 200, 100}, 0, 1440, 16 * 30);
            Style(w, StyleFields{});
            TextObject(w, "words");
        };
        plan.slides = {slide, TextSlide(257, "two")};
        plan.mainMaster.body = [](StreamWriter& w) { FormObject(w, 1, Rect{10, 10, 110, 60}); };
        return BuildPresentation(plan);
    };
    auto little = ReadDeck(build(Order::Little));
    auto big = ReadDeck(build(Order::Big));
    ASSERT_EQ(little->status, KX_OK);
    ASSERT_TRUE(little->host.sawEnd());
    // The little-endian run is checked for a complete end first, because two runs that stopped
    // early could agree as well. The big-endian run then has to match that full output.
    EXPECT_EQ(little->host.Joined(), big->host.Joined());
}

TEST_F(ReadLoopTest, MasterObjectsAreDrawnOnlyForSlidesThatShowThem) {
    PresentationPlan plan;
    SlidePlan shows = TextSlide(256, "shows");
    shows.showMasterObjects = true;
    SlidePlan hides = TextSlide(257, "hides");
    hides.showMasterObjects = false;
    plan.slides = {shows, hides};
    plan.mainMaster.body = [](StreamWriter& w) { FormObject(w, 4095, Rect{1, 2, 3, 4}); };
    auto run = ReadDeck(BuildPresentation(plan));
    ASSERT_EQ(run->status, KX_OK);
    const auto& lines = run->host.lines;
    // Counts the section breaks recorded before a line, which gives the zero-based section of that
    // line: a line with no break ahead of it is in section 0.
    auto sectionOf = [&](size_t index) {
        return std::count(lines.begin(), lines.begin() + static_cast<long>(index), "SoBreakOut 3 0");
    };
    std::vector<long> ellipseSections;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("SoDrawObject 0x309 16", 0) == 0) ellipseSections.push_back(sectionOf(i));
    // The master's ellipse comes once, in the first section, before that slide's own text box.
    ASSERT_EQ(ellipseSections, std::vector<long>{0});
    auto ellipse = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("SoDrawObject 0x309", 0) == 0; });
    auto rectangle = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& l) { return l.rfind("SoDrawObject 0x303", 0) == 0; });
    // Iterators into the same vector compare by position, so the smaller one is the earlier call.
    EXPECT_LT(ellipse, rectangle);
    // The master's own style atom (its background) draws nothing: one master object, two slide text boxes.
    EXPECT_EQ(run->host.Count("SoDrawAttr 0x101"), 3);
}

TEST_F(ReadLoopTest, TheSlideUsesTheMasterItNamesWithThatMastersColours) {
    // A scheme colour (scheme index 2 in the high byte) in each master's
    // object: its palette index tells which colour list it went through.
    PresentationPlan plan;
    SlidePlan onSecond = TextSlide(256, "second master");
    onSecond.showMasterObjects = true;
    // This reference selects the second master; the other slide keeps the plan's default and gets
    // the main one.
    onSecond.masterRef = 0x80000001;
    SlidePlan onMain = TextSlide(257, "main master");
    onMain.showMasterObjects = true;
    plan.slides = {onSecond, onMain};
    plan.mainMaster.body = [](StreamWriter& w) { FormObject(w, 4095, Rect{1, 1, 2, 2}, 0x02000000); };
    plan.secondMaster.body = [](StreamWriter& w) { FormObject(w, 4094, Rect{3, 3, 4, 4}, 0x02000000); };
    auto run = ReadDeck(BuildPresentation(plan));
    ASSERT_EQ(run->status, KX_OK);
    const auto& lines = run->host.lines;
    // Finds the first line that starts with the item and walks back to the nearest pen line before
    // it, which is the pen the item was drawn with. The reverse iterator made from a position
    // begins at the line just ahead of it. With no pen found the result is empty, and the colour
    // search in the caller then fails.
    auto penBefore = [&](const std::string& item) {
        auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(item, 0) == 0; });
        EXPECT_NE(at, lines.end()) << item;
        auto pen = std::find_if(std::make_reverse_iterator(at), lines.rend(),
                                [](const std::string& l) { return l.rfind("SoDrawAttr 0x101", 0) == 0; });
        return pen == lines.rend() ? std::string() : *pen;
    };
    // Eight entries per list: slide 0-7, main master 8-15, second master 16-23.
    EXPECT_NE(penBefore("SoDrawObject 0x310").find("colour=0x1000012"), std::string::npos);  // second: 16 + 2
    EXPECT_NE(penBefore("SoDrawObject 0x309").find("colour=0x100000a"), std::string::npos);  // main: 8 + 2
    // Each master drawn once: the second for the first slide, the main for the second.
    EXPECT_EQ(run->host.Count("SoDrawObject 0x310"), 1);
    EXPECT_EQ(run->host.Count("SoDrawObject 0x309"), 1);
}

TEST_F(ReadLoopTest, MasterPlaceholdersFollowTheHeaderFooterSettings) {
    struct Case {
        const char* name;
        HeaderFooterFields hf;
        std::string expectedText;  // the slide's text and the placeholders drawn
        int dateSpecials;          // SoSpecialCharOut 9
    };
    HeaderFooterFields none;
    HeaderFooterFields all;
    all.showDate = 1;
    all.autoDate = 1;
    all.dateFormat = 2;
    all.showSlideNumber = 1;
    all.showFooter = 1;
    HeaderFooterFields storedDate;
    storedDate.showDate = 1;
    storedDate.fixedDate = 1;
    HeaderFooterFields dateWithoutText;
    dateWithoutText.showDate = 1;  // neither generated nor stored: the placeholder is walked without text
    const Case cases[] = {
        {"nothing shown", none, "body\n", 0},
        {"generated date, number, footer", all, "body\n\n1\nthe footer\n", 1},
        {"stored date", storedDate, "body\nthe date\n", 0},
        {"date without text", dateWithoutText, "body\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentationPlan plan;
        SlidePlan slide = TextSlide(256, "body");
        slide.showMasterObjects = true;
        slide.headerFooter = c.hf;
        slide.dateText = "the date";
        slide.footerText = "the footer";
        plan.slides = {slide};
        plan.mainMaster.body = [](StreamWriter& w) {
            // Kinds 6, 7 and 8 are the date, the slide number and the footer. Their stored texts
            // contain words that the slide never uses, so a master text that slips through is easy
            // to detect.
            PlaceholderObject(w, 6, "date placeholder");
            PlaceholderObject(w, 7, "#");
            PlaceholderObject(w, 8, "footer placeholder");
            PlaceholderObject(w, 1, "title placeholder");  // never drawn in the master phase
        };
        auto run = ReadDeck(BuildPresentation(plan));
        ASSERT_EQ(run->status, KX_OK);
        // The master's placeholders are drawn before the slide's own objects.
        std::string text = run->host.Text();
        // Cuts the slide's own five characters off the end. If the text were shorter than that,
        // the unsigned length would wrap and substr would take it whole, and the comparison that
        // follows would fail.
        std::string placeholders = text.substr(0, text.size() - std::string("body\n").size());
        EXPECT_EQ(placeholders + "body\n", text);
        // The table writes the body first although the placeholders are drawn before it. Taking
        // "body\n" off "body\n\n1\nthe footer\n" leaves "\n1\nthe footer\n"; its first line is
        // empty because a generated date arrives as a special character and not as text.
        std::string expectedPlaceholders = c.expectedText.substr(std::string("body\n").size());
        EXPECT_EQ(placeholders, expectedPlaceholders);
        EXPECT_EQ(run->host.Count("SoSpecialCharOut 9"), c.dateSpecials);
        EXPECT_EQ(text.find("placeholder"), std::string::npos);
    }
}

TEST_F(ReadLoopTest, PacingChangesWhereCallsEndButNotTheOutput) {
    PresentationPlan plan;
    SlidePlan a = TextSlide(256, "alpha\rbeta");
    a.showMasterObjects = true;
    a.body = [](StreamWriter& w) {
        TextObject(w, "alpha\rbeta");
        FormObject(w, 5, Rect{0, 0, 500, 500});
        Polygon(w, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20}, 3, true);
        Style(w, StyleFields{});
        // The points are a record of their own after the style atom, and their number agrees with
        // the count of 3 given to the polygon.
        PolygonPointsRecord(w, {{0, 0}, {10, 0}, {10, 10}});
    };
    plan.slides = {a, TextSlide(257, "gamma")};
    plan.mainMaster.body = [](StreamWriter& w) { FormObject(w, 14, Rect{0, 0, 700, 700}); };
    Bytes stream = BuildPresentation(plan);
    // The entry items are left out of both recordings. They are sent once for each call, so two
    // pacings with different numbers of calls could not give equal output with them in.
    auto eachObject = ReadDeck(stream, Pace::EveryObject, /*entryItems=*/false);
    auto sectionsOnly = ReadDeck(stream, Pace::SectionsOnly, /*entryItems=*/false);
    ASSERT_EQ(eachObject->status, KX_OK);
    ASSERT_EQ(sectionsOnly->status, KX_OK);
    // The comparison of outputs says something only if the two pacings really ended their calls at
    // different places.
    EXPECT_GT(eachObject->host.readCalls, sectionsOnly->host.readCalls);
    EXPECT_EQ(sectionsOnly->host.readCalls, 2);  // one call per section
    EXPECT_EQ(eachObject->host.Joined(), sectionsOnly->host.Joined());
}

TEST_F(ReadLoopTest, EveryCallBeginsWithTheEntryItems) {
    PresentationPlan plan;
    plan.slides = {TextSlide(256, "x")};
    plan.slides[0].body = [](StreamWriter& w) {
        FormObject(w, 4093, Rect{0, 0, 1, 1});
        FormObject(w, 4093, Rect{0, 0, 2, 2});
    };
    auto run = ReadDeck(BuildPresentation(plan));
    ASSERT_EQ(run->status, KX_OK);
    const auto& lines = run->host.lines;
    int calls = 0;
    // The bound i + 2 keeps the two lines after a match inside the vector, and written as a sum it
    // cannot wrap when there are few lines.
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        if (lines[i] == "SoDrawAttr 0x107 4 1") {
            EXPECT_EQ(lines[i + 1], "SoDrawAttr 0x105 4 13");
            EXPECT_EQ(lines[i + 2], "SoDrawObject 0x103 4 1");
            ++calls;
        }
    }
    // Comparing with the number of calls also catches a call that began without the items, which
    // the loop alone would pass over.
    EXPECT_EQ(calls, run->host.readCalls);
    EXPECT_EQ(calls, 3);  // two objects, then the end break
}

TEST_F(ReadLoopTest, ACallReturnsAfterSectionAndEndBreaksWhateverTheHostAnswers) {
    PresentationPlan plan;
    plan.slides = {TextSlide(256, "one"), TextSlide(257, "two")};
    Bytes stream = BuildPresentation(plan);
    RecordingHost host;
    host.pace = Pace::SectionsOnly;
    // Both breaks are answered with zero, and this pacing does not end calls at single objects, so
    // it is the breaks themselves that must end the two calls below.
    host.answerSectionBreak = 0;
    host.answerEndBreak = 0;
    auto file = MemoryFile(stream);
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    ASSERT_EQ(host.Section(), KX_OK);
    // One Read for each section: had the call run on past the break, the last recorded line would
    // be a later one.
    ASSERT_EQ(host.Read(), KX_OK);
    EXPECT_EQ(host.lines.back(), "SoBreakOut 3 0");  // the call ended at the section break
    ASSERT_EQ(host.Section(), KX_OK);
    ASSERT_EQ(host.Read(), KX_OK);
    EXPECT_EQ(host.lines.back(), "SoBreakOut 2 0");  // and at the end break
    EXPECT_EQ(host.sectionBreaks, 1);
    EXPECT_EQ(host.endBreaks, 1);
    EXPECT_EQ(host.Text(), "one\n\ftwo\n");
    EXPECT_EQ(host.aborts, 0);
}

TEST_F(ReadLoopTest, AStyleAtomBeforeAnyGeometryOfTheCallDrawsNothing) {
    PresentationPlan plan;
    plan.slides = {TextSlide(256, "x")};
    plan.slides[0].body = [](StreamWriter& w) {
        FormObject(w, 4093, Rect{0, 0, 10, 10});
        Style(w, StyleFields{});  // a second style atom with no geometry of its own
    };
    // With a call for every object, the second style atom is met in a fresh call, where the
    // rectangle of the first object must not be drawn again.
    auto run = ReadDeck(BuildPresentation(plan), Pace::EveryObject);
    ASSERT_EQ(run->status, KX_OK);
    EXPECT_EQ(run->host.Count("SoDrawObject 0x303"), 1);
    EXPECT_EQ(run->host.Count("SoDrawAttr 0x101"), 1);
    EXPECT_EQ(run->host.objectBreaks, 2);  // the empty object still ends with a break
}

TEST_F(ReadLoopTest, TurnedTextFramesAreClosedAfterTheirText) {
    PresentationPlan plan;
    SlidePlan slide;
    slide.body = [](StreamWriter& w) {
        // Both boxes use the same turned shape, so the content of the text container is the one
        // thing that differs between them.
        ShapeFields turned = Form(4093, Rect{0, 0, 1000, 500});
        turned.rotation = 16 * 90;
        turned.textFlag = 1;
        Shape(w, turned);
        Style(w, StyleFields{});
        TextFramePlan t;
        t.text = "up";
        TextContainer(w, t);
        // A text container of 32 bytes: no frame and no close, but a break.
        Shape(w, turned);
        Style(w, StyleFields{});
        // The child's 16-byte header and its 16 zero bytes make up the container's 32 bytes.
        w.Container(4001, [](StreamWriter& c) { c.AtomBytes(4000, Bytes(16, 0)); });
    };
    plan.slides = {slide};
    auto run = ReadDeck(BuildPresentation(plan));
    ASSERT_EQ(run->status, KX_OK);
    // There are two turned shapes but one opening and one closing call, so the short container
    // must not open a frame either.
    EXPECT_EQ(run->host.Count("SoDrawObject 0x30e"), 1);
    EXPECT_EQ(run->host.Count("SoDrawObject 0x30f"), 1);
    const auto& lines = run->host.lines;
    auto open = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("SoDrawObject 0x30e", 0) == 0; });
    auto end = std::find(lines.begin(), lines.end(), "SoDrawObject 0x325 0");
    auto close = std::find(lines.begin(), lines.end(), "SoDrawObject 0x30f 0");
    // The counts above make sure that the opening and closing calls exist. If the end of the text
    // were not found, its iterator would be the end of the vector and the second comparison would
    // fail.
    EXPECT_LT(open, end);
    EXPECT_LT(end, close);
    EXPECT_EQ(run->host.Count("SoDrawObject 0x324"), 1);
    // Each box gives a break for its shape and another for its text container, short or not: 2 x 2
    // = 4.
    EXPECT_EQ(run->host.objectBreaks, 4);
}

}  // namespace
}  // namespace ppt7::test
