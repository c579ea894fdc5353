// The host toolkit in process: the filter loaded from the build, the
// Reader's events, saved and restored reading states, documents read on
// many threads, and the colour and text decoding.
#include <algorithm>
#include <cstddef>
#include <deque>
#include <set>
#include <stdexcept>
#include <thread>

#include "cli_support.h"
#include "core/proc_block.h"
#include "ppt7/host/document.h"
#include "ppt7/host/error.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/reader.h"
#include "ppt7/host/slide_assembler.h"
#include "ppt7/host/text_decoder.h"

namespace ppt7::clitest {
namespace {

using namespace ppt7::host;
using test::Bytes;

// SaveData is compiled here from the filter's own header, while hosts address the saved block
// through the KX_SAVE constants. Moving a field without its constant stops the build at this
// assertion, before a host could read the wrong bytes.
static_assert(offsetof(ppt7::SaveData, readPos) == KX_SAVE_READ_POS_OFFSET,
              "the public offset of the saved position matches the instance layout");
static_assert(offsetof(ppt7::SaveData, bodyStart) == KX_SAVE_BODY_START_OFFSET &&
                  offsetof(ppt7::SaveData, mainMasterId) == KX_SAVE_MAIN_MASTER_ID_OFFSET &&
                  offsetof(ppt7::SaveData, secondMasterId) == KX_SAVE_SECOND_MASTER_ID_OFFSET &&
                  offsetof(ppt7::SaveData, masterRef) == KX_SAVE_MASTER_REF_OFFSET &&
                  offsetof(ppt7::SaveData, masterPhase) == KX_SAVE_MASTER_PHASE_OFFSET &&
                  offsetof(ppt7::SaveData, placeholderKind) == KX_SAVE_PLACEHOLDER_KIND_OFFSET,
              "the public offsets of the reading state match the instance layout");
// Fields that are whole structures (the slide flags, the header and footer atom, the slide
// colours, the shape atom) have their size checked beside their offset. An offset alone would
// still match if such a structure grew, and a copy of the old length would then cut it short.
static_assert(offsetof(ppt7::SaveData, paletteMainBase) == KX_SAVE_PALETTE_BASES_OFFSET &&
                  offsetof(ppt7::SaveData, sectionCount) == KX_SAVE_SECTION_COUNT_OFFSET &&
                  offsetof(ppt7::SaveData, slideFlags) == KX_SAVE_SLIDE_FLAGS_OFFSET &&
                  sizeof(ppt7::SlideFlagsAtom) == KX_SAVE_SLIDE_FLAGS_SIZE &&
                  offsetof(ppt7::SaveData, colourMode) == KX_SAVE_COLOUR_MODE_OFFSET &&
                  offsetof(ppt7::SaveData, colourModeCopy) == KX_SAVE_COLOUR_MODE_COPY_OFFSET &&
                  offsetof(ppt7::SaveData, masterListEnd) == KX_SAVE_MASTER_LIST_END_OFFSET &&
                  offsetof(ppt7::SaveData, skipMasterStyle) == KX_SAVE_SKIP_MASTER_STYLE_OFFSET &&
                  offsetof(ppt7::SaveData, headerFooter) == KX_SAVE_HEADER_FOOTER_OFFSET &&
                  sizeof(ppt7::HeaderFooterAtom) == KX_SAVE_HEADER_FOOTER_SIZE &&
                  offsetof(ppt7::SaveData, hfText1Pos) == KX_SAVE_HF_TEXT1_POS_OFFSET &&
                  offsetof(ppt7::SaveData, hfText1Length) == KX_SAVE_HF_TEXT1_LENGTH_OFFSET &&
                  offsetof(ppt7::SaveData, hfText3Pos) == KX_SAVE_HF_TEXT3_POS_OFFSET &&
                  offsetof(ppt7::SaveData, hfText3Length) == KX_SAVE_HF_TEXT3_LENGTH_OFFSET &&
                  offsetof(ppt7::SaveData, slideColours) == KX_SAVE_SLIDE_COLOURS_OFFSET &&
                  sizeof(ppt7::ColourList) == KX_SAVE_SLIDE_COLOURS_SIZE &&
                  offsetof(ppt7::SaveData, shapeRotated) == KX_SAVE_SHAPE_ROTATED_OFFSET &&
                  offsetof(ppt7::SaveData, shapeAtom) == KX_SAVE_SHAPE_ATOM_OFFSET &&
                  sizeof(ppt7::ShapeAtom) == KX_SAVE_SHAPE_ATOM_SIZE &&
                  offsetof(ppt7::SaveData, pictureShapeTag) == KX_SAVE_PICTURE_SHAPE_TAG_OFFSET &&
                  offsetof(ppt7::SaveData, pictureFillTag) == KX_SAVE_PICTURE_FILL_TAG_OFFSET &&
                  offsetof(ppt7::SaveData, bulletTag) == KX_SAVE_BULLET_TAG_OFFSET &&
                  offsetof(ppt7::SaveData, itemCounter) == KX_SAVE_ITEM_COUNTER_OFFSET &&
                  offsetof(ppt7::SaveData, tabsActive) == KX_SAVE_TABS_ACTIVE_OFFSET,
              "the public offsets a kept master reads and writes match the instance layout");

// The function-local static is initialised once even when several threads arrive together, so
// every Reader in these tests shares one loaded filter. If Load throws, the static stays unset and
// the next call tries again.
std::shared_ptr<const FilterLibrary> Filter() {
    static auto library = FilterLibrary::Load(PPT7_FILTER_SO);
    return library;
}

// Events as short lines: the alternative's index, and the text of text.
class Recorder : public EventSink {
public:
    // The line is stored before the countdown can throw, so the event that fails is itself
    // recorded. A brush adds its colour only when that colour resolved to RGB; otherwise the bare
    // index stands.
    void OnEvent(const Event& e) override {
        std::string line = std::to_string(e.index());
        if (const auto* t = std::get_if<TextEvent>(&e)) line += " " + t->utf8;
        if (const auto* b = std::get_if<BrushEvent>(&e); b && b->colour.rgb) line += " " + HexColour(*b->colour.rgb);
        lines.push_back(line);
        if (throwAt > 0 && --throwAt == 0) throw std::runtime_error("sink failed");
    }
    std::vector<std::string> lines;
    // Number of events until OnEvent throws: 30 throws on the thirtieth. Zero, the default, turns
    // this off, and the count rests at zero after throwing, so later events would be recorded
    // normally.
    int throwAt = 0;
};

// Wraps the body of each slide so that it draws its text box, an ellipse and the same text box
// again. With a shape and a text frame to a box, that is five objects a slide, a number the pacing
// and restore tests count on.
test::PresentationPlan Deck() {
    test::PresentationPlan plan = TextDeck({"one", "two", "three"});
    for (auto& slide : plan.slides) {
        // The old body is copied out and captured by value because the assignment below replaces
        // slide.body, and the lambda runs long after this loop variable has gone.
        auto text = slide.body;
        slide.body = [text](test::StreamWriter& w) {
            text(w);
            test::ShapeFields shape;
            shape.shapeKind = 4095;
            test::Shape(w, shape);
            test::StyleFields style;
            // The low three bytes are red, green and blue from the lowest up: 0x12, 0x34, 0x56.
            // The restore test looks for this fill as "#123456".
            style.fillColour = 0xFE563412;
            test::Style(w, style);
            text(w);
        };
    }
    return plan;
}

TEST(Toolkit, FilterLibraryAnswersItsInformation) {
    auto library = Filter();
    EXPECT_EQ(library->saveDataSize(), KX_SAVE_DATA_SIZE);
    // Only the length is compared, so the test holds whenever the filter was built.
    EXPECT_EQ(library->buildDate().size(), 20u) << library->buildDate();
    // A library that cannot be loaded is reported by an exception, not by a null pointer.
    EXPECT_THROW(FilterLibrary::Load("/nonexistent/libppt7filter.so"), Error);
}

// Saved at an object break, read on, restored: the same events again.
TEST(Toolkit, RestoreRepeatsWhatFollowedTheSave) {
    auto document = Document::FromBytes(CompoundDeck(Deck()), "deck");
    Recorder recorder;
    Reader reader(Filter(), recorder);
    reader.Open(document->file(), document->name());
    // Counts object stops; any other stop adds zero. The fifth one ends the last object of slide
    // one, so the save point lies just before the first section break, with two whole slides still
    // to come.
    int objects = 0;
    while (objects < 5) objects += reader.Read() == Stop::Object;
    Reader::SavePoint point = reader.Save();
    // Marks where the events after the save begin. The recorder is not part of the save point, so
    // its lines have to be divided by hand.
    size_t mark = recorder.lines.size();
    reader.ReadToEnd();
    std::vector<std::string> first(recorder.lines.begin() + static_cast<long>(mark), recorder.lines.end());
    // Makes sure a real stretch is compared: two empty lists would be equal too.
    ASSERT_GT(first.size(), 20u);

    // Restore rewinds the Reader but leaves the recorder's lines as they are. They are cleared
    // before reading on, so that the list holds just the second pass.
    reader.Restore(point);
    recorder.lines.clear();
    reader.ReadToEnd();
    EXPECT_EQ(recorder.lines, first);
    // The section count goes back with the save point: slides two and three were read twice, yet
    // the total is 3 again.
    EXPECT_EQ(reader.sections(), 3);
    // Proves that the repeated stretch held a resolved fill, from the ellipses of the later
    // slides. The search matches a whole line, index and colour together.
    EXPECT_NE(std::find(first.begin(), first.end(), std::to_string(Event(BrushEvent{}).index()) + " #123456"),
              first.end());
}

// A Read runs to the next stop, so the number of reads equals the number of breaks that stop it:
// 18 with object stops, 3 without. The read that reaches the end break also makes ended() true and
// is counted.
TEST(Toolkit, PacingAtObjectsOrAtSections) {
    auto document = Document::FromBytes(CompoundDeck(Deck()), "deck");
    for (bool atObjects : {true, false}) {
        Recorder recorder;
        Reader reader(Filter(), recorder);
        reader.SetStopAtObjects(atObjects);
        reader.Open(document->file(), document->name());
        int reads = 0;
        while (!reader.ended()) {
            reader.Read();
            ++reads;
        }
        // Three slides of five objects (two text boxes of a shape and a text
        // frame each, and an ellipse), two section breaks and the end break.
        EXPECT_EQ(reads, atObjects ? 3 * 5 + 3 : 3);
    }
}

// Documents read at once on many threads, one Reader each, give what one
// thread gives.
TEST(Toolkit, ManyDocumentsOnManyThreads) {
    Bytes file = CompoundDeck(Deck());
    // Each call builds its own Document, Recorder and Reader; the threads share just the file
    // bytes, which they do not change, and the loaded filter.
    auto readAll = [&file] {
        auto document = Document::FromBytes(file, "deck");
        Recorder recorder;
        Reader reader(Filter(), recorder);
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
        return recorder.lines;
    };
    std::vector<std::string> expected = readAll();
    // Sized before any thread starts: the threads hold references to elements, which a growing
    // vector would invalidate. Each thread writes its own element, so no lock is needed.
    std::vector<std::vector<std::string>> results(8);
    std::vector<std::thread> threads;
    // Eight threads read ten times each, 80 reads in all. A pass overwrites the one before it, so
    // the lines compared below are those of the last pass.
    for (auto& result : results)
        threads.emplace_back([&result, &readAll] {
            for (int i = 0; i < 10; ++i) result = readAll();
        });
    // The results may be looked at only after the joins. A std::thread destroyed while still
    // joinable would also end the process.
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

// A sink that fails does not throw through the filter: the Reader rethrows
// once the filter has returned, and the document closes cleanly.
TEST(Toolkit, FailingSinkIsRethrownAfterTheFilterReturns) {
    auto document = Document::FromBytes(CompoundDeck(Deck()), "deck");
    Recorder recorder;
    // The deck has to send at least 30 events for this to fire, and the loop below keeps reading
    // over as many stops as that takes.
    recorder.throwAt = 30;
    Reader reader(Filter(), recorder);
    reader.Open(document->file(), document->name());
    EXPECT_THROW(
        {
            while (!reader.ended()) reader.Read();
        },
        std::runtime_error);
    // Exactly 30 shows that the sink heard nothing after its failure: the countdown is spent by
    // then, so a further event would have been added without a throw.
    EXPECT_EQ(recorder.lines.size(), 30u);
    // Closing after a failed read must work without throwing again; the document is still alive
    // here.
    reader.Close();
}

TEST(Toolkit, DamagedDataIsAnErrorWithItsPosition) {
    Bytes stream = test::BuildPresentation(Deck());
    // Cuts the plain stream, which has no compound file around it, to two thirds, so the data ends
    // before the last slide is complete.
    stream.resize(stream.size() * 2 / 3);
    auto document = Document::FromBytes(stream, "cut");
    Recorder recorder;
    Reader reader(Filter(), recorder);
    // The callback asks the document for its position at the time of the call. It holds the
    // document by reference, so the document must outlive every read that may use it.
    reader.SetPositionFallback([&] { return document->streamPosition(); });
    try {
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
        // Reached only if the cut stream was read without complaint. FAIL returns from the test
        // and does not throw, so the handler below does not see it.
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Damaged);
        ASSERT_TRUE(e.position().has_value());
        // The position may equal the size, since a read can fail right at the cut.
        EXPECT_LE(*e.position(), stream.size());
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the name given to FromBytes, then the kind of error.
        EXPECT_EQ(std::string(e.what()).rfind("cut: damaged data", 0), 0u) << e.what();
    }
}

TEST(Toolkit, HostColoursResolveThroughThePalette) {
    // Two entries, so 0 and 1 are the valid indexes and 2 is the first one beyond the palette.
    Palette palette = {Rgb{1, 2, 3}, Rgb{4, 5, 6}};
    struct Case {
        uint32_t host;
        std::optional<Rgb> rgb;
        int index;
    } cases[] = {
        {0x01000001, Rgb{4, 5, 6}, 1},           {0x01000002, std::nullopt, -1},  // beyond the palette
        {0x02563412, Rgb{0x12, 0x34, 0x56}, -1}, {0x00000000, std::nullopt, -1}, {0x03000000, std::nullopt, -1},
    };
    // The top byte of a host colour chooses its meaning. 0x01000001 takes palette entry 1 and
    // keeps that index; 0x02563412 is a direct colour, red in the lowest byte, giving 12 34 56 and
    // index -1. Top bytes 0 and 3 give no colour, and so does an index beyond the palette, which
    // is reported as -1 too.
    for (const Case& c : cases) {
        Colour colour = ResolveColour(c.host, palette);
        EXPECT_EQ(colour.rgb, c.rgb) << std::hex << c.host;
        EXPECT_EQ(colour.paletteIndex, c.index) << std::hex << c.host;
    }
    // Digits are lower case and each part is padded to two: 0x0A gives "0a".
    EXPECT_EQ(HexColour(Rgb{0x0A, 0xBC, 0xFF}), "#0abcff");
}

// A deck with document properties around its text, for the reads below.
Bytes DeckWithProperties() {
    test::PropertyPlan properties;
    properties.title = "The title";
    properties.author = "An author";
    return CompoundDeck(Deck(), &properties);
}

// Slides as the text of their paragraphs, one line each.
class SlideTexts : public SlideHandler {
public:
    void OnProperties(const std::vector<DocumentProperty>& properties) override {
        for (const DocumentProperty& p : properties) lines.push_back("property " + p.name + " " + p.text);
    }
    // Takes text frames alone and passes over other objects, so a full read and a text-only read,
    // which sends no shapes, can be compared line by line.
    void OnSlide(const Slide& slide) override {
        lines.push_back("slide " + std::to_string(slide.number));
        for (const auto& object : slide.objects)
            if (const auto* frame = std::get_if<TextFrame>(&object))
                for (const Paragraph& paragraph : frame->paragraphs) lines.push_back("| " + paragraph.Text());
    }
    std::vector<std::string> lines;
};

// Events pass from the Reader to the assembler, which builds slides and hands them to texts. The
// objects are declared in that order of dependence, so each is destroyed before the one it refers
// to. The text-only setting is made before Open.
std::vector<std::string> ReadSlideTexts(const Bytes& deck, bool textOnly) {
    auto document = Document::FromBytes(deck, "deck");
    SlideTexts texts;
    SlideAssembler assembler(texts);
    Reader reader(Filter(), assembler);
    reader.SetTextOnly(textOnly);
    reader.Open(document->file(), document->name());
    reader.ReadToEnd();
    return texts.lines;
}

// Line ends reach the slide model's shapes when the Reader asks for them
// (its default); a Reader that does not ask sees the historic calls, with no
// line-end call among them.
TEST(Toolkit, ShapesCarryTheirLineEndsWhenTheReaderAsks) {
    test::PresentationPlan plan;
    // Three shapes: a line with an end at its start, a line with no line-end record, and an open
    // polygon with an end at its finish. The line-end record stands between the shape and its
    // style, and the polygon's points come last.
    plan.slides[0].body = [](test::StreamWriter& w) {
        test::Line(w, 0, 0, 100, 100);
        test::LineEnds(w, 4, 0);
        test::Style(w, test::StyleFields{});
        test::Line(w, 0, 0, 100, 100);  // none
        test::Style(w, test::StyleFields{});
        test::Rect frame{0, 0, 100, 100};
        test::Polygon(w, frame, frame, 2, false);
        test::LineEnds(w, 0, 1);
        test::Style(w, test::StyleFields{});
        test::PolygonPointsRecord(w, {{0, 0}, {100, 0}});
    };
    const Bytes deck = CompoundDeck(plan);
    class Shapes : public SlideHandler {
    public:
        void OnSlide(const Slide& slide) override {
            for (const auto& object : slide.objects)
                if (const auto* shape = std::get_if<Shape>(&object)) ends.push_back(shape->lineEnds);
        }
        std::vector<LineEnds> ends;
    };
    class Calls : public CallObserver {
    public:
        // The comparison adds 1 for a line-end call and 0 for any other routine.
        void OnCall(int routine, const uintptr_t*, int) override { lineEndCalls += routine == SO_LINE_ENDS; }
        int lineEndCalls = 0;
    };
    for (bool ask : {true, false}) {
        SCOPED_TRACE(ask ? "asked" : "not asked");
        auto document = Document::FromBytes(deck, "deck");
        Shapes shapes;
        Calls calls;
        SlideAssembler assembler(shapes);
        Reader reader(Filter(), assembler);
        // When asking, the setter is left alone, so that the pass also tests that line ends are on
        // by default.
        if (!ask) reader.SetLineEnds(false);
        // The Reader is given a pointer, so calls is declared before it and outlives it.
        reader.SetCallObserver(&calls);
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
        // Unasked, all three shapes still arrive, with default line ends in place of those in the
        // deck.
        const std::vector<LineEnds> expected =
            ask ? std::vector<LineEnds>{{4, 0}, {0, 0}, {0, 1}} : std::vector<LineEnds>(3, LineEnds{});
        EXPECT_EQ(shapes.ends, expected);
        // Two calls for three shapes: the line without a line-end record causes none.
        EXPECT_EQ(calls.lineEndCalls, ask ? 2 : 0);
    }
}

// A text-only read installs only the routines the text needs: the slides'
// text and the properties are those of a full read, and nothing but text,
// breaks, sections, tags' spans and text frames arrives.
TEST(Toolkit, TextOnlyReadGivesTheTextOfAFullRead) {
    const Bytes deck = DeckWithProperties();
    const std::vector<std::string> full = ReadSlideTexts(deck, false);
    // Guards the comparison below against two reads that both gave next to nothing.
    ASSERT_GT(full.size(), 6u);
    EXPECT_EQ(ReadSlideTexts(deck, true), full);

    auto document = Document::FromBytes(deck, "deck");
    Recorder recorder;
    Reader reader(Filter(), recorder);
    reader.SetTextOnly(true);
    reader.Open(document->file(), document->name());
    reader.ReadToEnd();
    // The recorder keeps just the index of an event's alternative, so the permitted kinds are
    // listed as indexes too, taken from default-built events to follow any reordering of the
    // variant.
    const std::set<size_t> allowed = {Event(SectionBegin{}).index(),     Event(PropertyEvent{}).index(),
                                      Event(TextFrameBegin{}).index(),   Event(TextEvent{}).index(),
                                      Event(SpecialCharEvent{}).index(), Event(ParagraphBreak{}).index(),
                                      Event(ObjectBreak{}).index(),      Event(SectionBreak{}).index(),
                                      Event(EndBreak{}).index(),         Event(ReadingState{}).index()};
    bool sawText = false;
    for (const std::string& line : recorder.lines) {
        // Parsing stops at the first character that is not a digit, so a line such as "12 one"
        // gives 12 whatever text follows.
        size_t index = std::stoul(line);
        EXPECT_TRUE(allowed.count(index)) << "event " << line << " in a text-only read";
        sawText = sawText || index == Event(TextEvent{}).index();
    }
    // Without this, a read that sent no events would satisfy the loop above.
    EXPECT_TRUE(sawText);
}

// Settings given at once (ReaderOptions) act as the setters' do and
// outlast Open: the second document is read with them too, and a setter
// changes one of them.
TEST(Toolkit, ReaderOptionsHoldForEveryDocumentOpened) {
    const Bytes deck = DeckWithProperties();
    ReaderOptions options;
    options.textOnly = true;
    options.stopAtObjects = false;
    Recorder recorder;
    Reader reader(Filter(), recorder, options);
    // Counts over all lines recorded so far. Font events carry no text in the recorder, so a line
    // equal to the bare index is one of them.
    const auto fonts = [&recorder] {
        return std::count(recorder.lines.begin(), recorder.lines.end(), std::to_string(Event(FontEvent{}).index()));
    };
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("document " + std::to_string(pass + 1));
        auto document = Document::FromBytes(deck, "deck");
        reader.Open(document->file(), document->name());
        // Starts as a section stop so that BeginSection is called before the first read, and then
        // again after each section break.
        Stop stop = Stop::Section;
        int reads = 0;
        do {
            if (stop == Stop::Section) reader.BeginSection();
            stop = reader.Read();
            EXPECT_NE(stop, Stop::Object);  // only section and end breaks stop the read
        } while (stop != Stop::End && ++reads < 100);
        // The loop gives up after 100 reads without an end, so a Reader that never finishes fails
        // here and does not hang the test.
        EXPECT_EQ(stop, Stop::End);
        // The recorder is not cleared between passes, so zero in the second pass covers both
        // documents.
        EXPECT_EQ(fonts(), 0);  // a text-only read names no fonts
        EXPECT_TRUE(reader.options().textOnly);
        // The Reader outlives this pass's document, which is destroyed at the closing brace, so it
        // must let go of it first and can then open the next.
        reader.Close();
    }
    // Changed while no document is open, and it takes effect at the next Open. The stop setting
    // given in the options has to stay as it was.
    reader.SetTextOnly(false);
    EXPECT_FALSE(reader.options().textOnly);
    EXPECT_FALSE(reader.options().stopAtObjects);
    auto document = Document::FromBytes(deck, "deck");
    reader.Open(document->file(), document->name());
    reader.ReadToEnd();
    // No font event was recorded in the two earlier passes, so any counted here come from this
    // third, full read.
    EXPECT_GT(fonts(), 0);
    reader.Close();  // before the document goes
}

// A sink with a text target gets the characters there, in place of the
// TextEvents: the same stretches, asked anew after every event.
TEST(Toolkit, CharactersJoinTheSinksTextTargetInPlace) {
    class Targets : public Recorder {
    public:
        // Answers each request with a new empty string and records the request as a line, which
        // shows where among the events it was made.
        std::string* TextTarget() override {
            lines.push_back("target");
            return &stretches.emplace_back();
        }
        // A deque, because adding at its end leaves pointers to earlier elements valid; a vector
        // would move its strings and break the targets already handed out.
        std::deque<std::string> stretches;
    };
    const Bytes deck = DeckWithProperties();
    auto read = [&deck](Recorder& sink) {
        auto document = Document::FromBytes(deck, "deck");
        Reader reader(Filter(), sink);
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
    };
    Recorder events;
    read(events);
    Targets targets;
    read(targets);

    const std::string textIndex = std::to_string(Event(TextEvent{}).index());
    std::vector<std::string> expected, stretches;
    std::vector<std::string> withoutText, withTargets;
    // Builds what the second sink should have seen: each text line gives up its text to the
    // expected stretches and leaves "target" in its place, and other lines stay unchanged.
    for (const std::string& line : events.lines) {
        // The space keeps a short index from matching a longer one, as "1" would match "12". The
        // recorder writes it even when the text is empty, so no TextEvent is missed.
        if (line.rfind(textIndex + " ", 0) == 0) {
            expected.push_back(line.substr(textIndex.size() + 1));
            withoutText.push_back("target");
        } else {
            withoutText.push_back(line);
        }
    }
    ASSERT_FALSE(expected.empty());
    for (const std::string& s : targets.stretches) stretches.push_back(s);
    EXPECT_EQ(stretches, expected);
    // Together with the stretches above, this fixes one request to one run of text: an extra
    // request would add a line and an empty string.
    EXPECT_EQ(targets.lines, withoutText) << "a TextEvent was sent or the target was not asked at its place";
}

// Texts far longer than the characters' short way holds at once, with tabs,
// a Windows-1252 quote and a line break among the ASCII: the slides' text
// whole and in order, in a full read and a text-only one, and again after a
// restore to every object break (nothing of the text before the save point
// comes back, nothing after it is lost).
TEST(Toolkit, LongTextsArriveWholeThroughEveryPath) {
    std::string first, second;
    for (int i = 0; i < 700; ++i) first += static_cast<char>('a' + i % 26);
    // The literal is split because a hex escape takes every hex digit after it: "\x92" followed
    // directly by "end" would swallow the "e", and "\x0b" followed by "after" would take "a" and
    // "f".
    first +=
        "\t\x92"
        "end\x0b"
        "after";
    // 300 characters with a tab at positions 49, 99 and so on up to 299, so the text also ends in
    // a tab.
    for (int i = 0; i < 300; ++i) second += (i % 50 == 49) ? "\t" : std::string(1, static_cast<char>('A' + i % 26));
    // The tab passes through, byte 0x92 becomes the right single quote U+2019, and the line break
    // 0x0B becomes a newline inside the same paragraph.
    std::string expected1 = first.substr(0, 700) + "\t\u2019end\nafter";
    std::string expected2;
    for (char c : second) expected2 += c;
    const Bytes deck = CompoundDeck(TextDeck({first, second, "x"}));
    // Two lines a slide, a regularity the restore loop below uses to work out where to start.
    const std::vector<std::string> want = {"slide 1", "| " + expected1, "slide 2", "| " + expected2, "slide 3", "| x"};
    EXPECT_EQ(ReadSlideTexts(deck, false), want);
    EXPECT_EQ(ReadSlideTexts(deck, true), want);

    auto document = Document::FromBytes(deck, "deck");
    SlideTexts texts;
    SlideAssembler assembler(texts);
    Reader reader(Filter(), assembler);
    reader.Open(document->file(), document->name());
    std::vector<Reader::SavePoint> points;
    for (;;) {
        Stop stop = reader.Read();
        if (stop == Stop::End) break;
        // Saves at section breaks, between slides, which gives two points for three slides; the
        // last slide finishes with the end break.
        if (stop == Stop::Section) points.push_back(reader.Save());
    }
    // Taking save points along the way must not disturb the read itself.
    EXPECT_EQ(texts.lines, want);
    for (size_t k = 0; k < points.size(); ++k) {
        texts.lines.clear();
        reader.Restore(points[k]);
        reader.ReadToEnd();
        // Point k lies after slide k + 1, so the lines of that many slides are skipped, two each:
        // points[0] resumes at "slide 2" and points[1] at "slide 3". The slide numbers must
        // therefore come back right as well as the text.
        std::vector<std::string> rest(want.begin() + static_cast<long>(2 * (k + 1)), want.end());
        EXPECT_EQ(texts.lines, rest) << "restored to slide " << k + 2;
    }
}

TEST(Toolkit, TextDecoding) {
    // One decoder serves all the cases in turn, so changing from one character set to another must
    // not affect the next character.
    TextDecoder decoder;
    struct Case {
        uint32_t code, charSet;
        std::string utf8;
    } cases[] = {
        {'A', KX_CHARSET_SINGLE, "A"},
        {0xE9, KX_CHARSET_SINGLE, "\u00e9"},
        {0x80, KX_CHARSET_SINGLE, "\u20ac"},
        {0x92, KX_CHARSET_SINGLE, "\u2019"},
        {0x81, KX_CHARSET_SINGLE, "\ufffd"},  // unassigned
        {0x07, KX_CHARSET_SINGLE, "\ufffd"},  // a control character
        {0x82A0, KX_CHARSET_SHIFT_JIS, "\u3042"},
        {0xB1, KX_CHARSET_SHIFT_JIS, "\uff71"},  // half-width katakana, one byte
        {'z', KX_CHARSET_SHIFT_JIS, "z"},
        {0xC4E3, KX_CHARSET_GB2312, "\u4f60"},
        {0xB0A1, KX_CHARSET_KOREAN, "\uac00"},
        {0xA440, KX_CHARSET_BIG5, "\u4e00"},
        {0x8100, KX_CHARSET_SHIFT_JIS, "\ufffd"},  // not a character
        {0x4142, KX_CHARSET_SINGLE, "\ufffd"},
        {0x20, KX_CHARSET_SINGLE, " "},
        {'~', KX_CHARSET_BIG5, "~"},
        {0x7F, KX_CHARSET_SINGLE, "\ufffd"},  // delete, a control character
        {0x1F, KX_CHARSET_SHIFT_JIS, "\ufffd"},
    };
    // A two-byte character is passed as one code with the lead byte on top: bytes 82 A0 are
    // 0x82A0. Codes below 0x100 are single bytes even in the double-byte sets, so 'z' stays "z".
    // What cannot be shown becomes U+FFFD: control characters, unassigned codes, and a two-byte
    // code such as 0x4142 in the single-byte set.
    for (const Case& c : cases) {
        // Append adds to the string it is given, so each case starts with an empty one.
        std::string out;
        decoder.Append(out, c.code, c.charSet);
        EXPECT_EQ(out, c.utf8) << std::hex << c.code << " in " << c.charSet;
    }
}

// Bytes of the symbol fonts as the fonts' character charts show them; the
// names as decks write them.
TEST(Toolkit, SymbolFontDecoding) {
    TextDecoder decoder;
    struct Case {
        const char* font;
        uint8_t code;
        std::string utf8;
    } cases[] = {
        {"Symbol", 'a', "\u03b1"},        {"Symbol", 'W', "\u03a9"},         {"Symbol", 0xB7, "\u2022"},
        {"Symbol", 0xE5, "\u2211"},       {"Symbol", 0xA5, "\u221e"},        {"Symbol", 0xBA, "\u2261"},
        {"Symbol", 0x80, "\ufffd"},       {"Symbol", 0x07, "\ufffd"},        {"Wingdings", 'l', "\u25cf"},
        {"Wingdings", 0xFC, "\u2714"},    {"Wingdings", 'J', "\u263a"},      {"Wingdings", 0xD8, "\u2b9a"},
        {"Wingdings", 0x9F, "\u2022"},    {"Wingdings", 0x8C, "\u2776"},     {"Wingdings", '!', "\U0001f589"},
        {"Wingdings", 0xFF, "\ufffd"},    {"Monotype Sorts", 'z', "\u275a"}, {"Monotype Sorts", 'n', "\u25a0"},
        {"ZapfDingbats", 0xD4, "\u2794"}, {"Zapf Dingbats", 0xA8, "\u2663"}, {"ZAPFDINGBATS", '3', "\u2713"},
        {"ZapfDingbats", 0xF0, "\ufffd"}, {"Monotype Sorts", ' ', " "},
    };
    for (const Case& c : cases) {
        // The Zapf Dingbats cases show that capitals and the space in that name do not matter to
        // the search.
        const SymbolFont* font = FindSymbolFont(c.font);
        // Stops the test at an unknown name, since the decoding below is meaningful only with a
        // font found.
        ASSERT_NE(font, nullptr) << c.font;
        std::string out;
        // The character set is the plain single-byte one; the font is what turns 'a' into a Greek
        // alpha.
        decoder.Append(out, c.code, KX_CHARSET_SINGLE, font);
        // The code is widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(out, c.utf8) << c.font << " " << std::hex << int{c.code};
    }
    // Names must match as a whole: "Symbols" and "Wingdings 2" begin with known names but are
    // different fonts, and their text must not be decoded as symbols.
    for (const char* other : {"Arial", "", "Symbols", "Wingdings 2"})
        EXPECT_EQ(FindSymbolFont(other), nullptr) << other;
}

}  // namespace
}  // namespace ppt7::clitest
