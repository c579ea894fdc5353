// The attack table: presentations made to hurt a reader, each with what the
// filter guarantees for it (docs/robustness.md states the same table for
// users). Every read here also meets the guarantees of any read: it ends, its
// work is bounded by the input's size, and nothing is left after close.

#include "test_hostile_input.h"

namespace ppt7::test {
namespace {

// ----- Building damaged decks ---------------------------------------------

// A deck with one slide whose own records are written by `body`.
Bytes DeckWithBody(const std::function<void(StreamWriter&)>& body, Order order = Order::Little) {
    PresentationPlan p = seeds::BaseDeck();
    p.order = order;
    p.slides[0].body = body;
    return seeds::BuildDeck(p);
}

uint32_t LE32At(const Bytes& deck, size_t at) {
    return deck[at] | deck[at + 1] << 8 | deck[at + 2] << 16 | static_cast<uint32_t>(deck[at + 3]) << 24;
}

// Position of the first header at or after `from` of a little-endian deck
// with this type and kind (0 when there is none).
size_t FindRecord(const Bytes& deck, uint32_t type, uint32_t kind, size_t from = 0) {
    for (size_t at = from; at + 16 <= deck.size(); ++at)
        if (LE32At(deck, at) == type && LE32At(deck, at + 4) == kind) return at;
    ADD_FAILURE() << "no record of type " << type << " and kind " << kind;
    return 0;
}
size_t FindContainer(const Bytes& deck, uint32_t type, size_t from = 0) { return FindRecord(deck, type, 0xFFFF, from); }

// Where the record whose header is at `at` ends.
size_t RecordEnd(const Bytes& deck, size_t at) { return at + 16 + LE32At(deck, at + 8); }

void PutLE32At(Bytes& deck, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) deck[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The deck with the length of its first record of `type` and `kind` replaced.
Bytes WithLength(Bytes deck, uint32_t type, uint32_t kind, uint32_t length) {
    PutLE32At(deck, FindRecord(deck, type, kind) + 8, length);
    return deck;
}
Bytes WithContainerLength(const Bytes& deck, uint32_t type, uint32_t length) {
    return WithLength(deck, type, 0xFFFF, length);
}

// A property set as the filter reads it: 48 bytes of header, then one section
// of `count` entries (the first `properties.size()` of them present) and the
// string values, each ended by a zero byte unless `terminate` is false.
Bytes RawPropertySet(uint32_t count, const std::vector<std::pair<uint32_t, std::string>>& properties,
                     bool terminate = true) {
    Bytes b(48, 0);
    PutLE32(b, 0);  // section size, not read
    PutLE32(b, count);
    uint32_t offset = 8 + 8 * static_cast<uint32_t>(properties.size());
    for (const auto& [id, text] : properties) {
        PutLE32(b, id);
        PutLE32(b, offset);
        offset += 8 + static_cast<uint32_t>(text.size()) + (terminate ? 1 : 0);
    }
    for (const auto& [id, text] : properties) {
        PutLE32(b, 30);  // string
        PutLE32(b, static_cast<uint32_t>(text.size()) + 1);
        b.insert(b.end(), text.begin(), text.end());
        if (terminate) b.push_back(0);
    }
    return b;
}

// A compound file holding the stream and a property set of raw bytes.
Bytes CompoundWithRawProperties(const Bytes& stream, const Bytes& propertySet) {
    return BuildCompoundFile(stream, nullptr, {{KX_PROPERTY_STREAM_NAME, propertySet}});
}

// Peak bytes of the memory layer above what was live before the read.
template <typename Read>
uint64_t PeakBytesOf(Read read) {
    memtest::ResetPeak();
    const uint64_t before = memtest::LiveBytes();
    read();
    return memtest::PeakLiveBytes() - before;
}

// Memory a presentation may hold beyond what its input can supply: the
// instance block, the reader's window and the fixed-size atoms and lists.
constexpr uint64_t kFixedMemory = 64 * 1024;

// ----- Lengths --------------------------------------------------------------

struct DamageCase {
    const char* name;
    Bytes deck;
};

// A record whose end lies past 2^32, and a walk sent back over records it has
// read, are damaged data: one SoAbort(1), the entry point returns -2.
TEST(Lengths, RecordEndsPastTwoToThe32AndBackwardEndsAreDamage) {
    const DamageCase cases[] = {
        {"an atom of the slide ending past 2^32",
         DeckWithBody([](StreamWriter& w) { w.Header(4444, 0, 0xFFFFFFF0u); })},
        {"an atom of the environment ending past 2^32", WithLength(CatalogueDeck("minimal"), RT_FONT, 0, 0xFFFFFFF0u)},
        {"a main master of length 0 whose children follow it",
         WithContainerLength(CatalogueDeck("minimal"), RT_MAIN_MASTER, 0)},
    };
    for (const DamageCase& c : cases) {
        Outcome o = ReadStream(c.deck);
        ExpectSoundRead(o, c.deck.size(), c.name);
        EXPECT_EQ(o.status, KX_ERR_ABORTED) << c.name;
        EXPECT_EQ(o.aborts, 1) << c.name;
    }
}

// A length that runs past the end of the stream reads nothing that is not
// there, and memory follows the input, not the length.
TEST(Lengths, PastTheStreamEndCostNoMoreThanTheStreamHolds) {
    const DamageCase cases[] = {
        {"an atom of 2 GiB in the slide", DeckWithBody([](StreamWriter& w) { w.Header(4444, 0, 0x7FFFFFFFu); })},
        {"a tab stop atom of 4 GiB in the environment",
         [] {
             StreamWriter w(Order::Little);
             w.Header(RT_DOCUMENT, 0xFFFF, 1064);
             w.Header(RT_ENVIRONMENT, 0xFFFF, 1048);
             w.Header(RT_RULER_LIST, 0xFFFF, 1032);
             w.Header(RT_TAB_STOPS, 0, 0xFFFFFF00u);
             w.Zeros(1000);
             return w.bytes();
         }()},
        {"a text record of 4 GiB", DeckWithBody([](StreamWriter& w) {
             w.Header(RT_TEXT_CONTAINER, 0xFFFF, 0x200);
             TextFlags(w, 0, 0);
             TextFrame(w, 0, Rect{0, 0, 100, 100});
             TextRuler(w, 0);
             w.Header(4064, 0xFFFF, 0x100);
             w.Header(RT_TEXT_RECORD, 0, 0xFFFFFF00u);
             w.Zeros(64);
         })},
    };
    for (const DamageCase& c : cases) {
        Outcome o;
        uint64_t peak = PeakBytesOf([&] { o = ReadStream(c.deck); });
        ExpectSoundRead(o, c.deck.size(), c.name);
        EXPECT_EQ(o.aborts, 1) << c.name << ": the read runs past the end of the data";
        EXPECT_LE(peak, kFixedMemory + 2 * c.deck.size()) << c.name;
    }
}

// ----- Containers -----------------------------------------------------------

// Containers of length 0 are empty; the records after them are read as usual.
TEST(Containers, ZeroLengthContainersAreEmpty) {
    const uint32_t types[] = {RT_SKIPPED_OBJECT, RT_SLIDE_SKIPPED, RT_TEXT_CONTAINER, RT_MASTER_OBJECT, 1000};
    for (uint32_t type : types) {
        Bytes deck = DeckWithBody([type](StreamWriter& w) {
            w.Header(type, 0xFFFF, 0);
            Shape(w, ShapeFields{});
            Style(w, StyleFields{});
        });
        Outcome o = ReadStream(deck);
        ExpectSoundRead(o, deck.size(), "empty container " + std::to_string(type));
        EXPECT_EQ(o.aborts, 0) << type;
        EXPECT_EQ(o.endBreaks, 1) << type;
        EXPECT_EQ(o.Count("SoDrawAttr 0x101"), 1u) << type << ": the shape after the container is drawn";
    }
}

// Containers claiming far more than the stream holds end the read at the end
// of the data.
TEST(Containers, HugeLengthsEndAtTheEndOfTheData) {
    const DamageCase cases[] = {
        {"a slide list of almost 4 GiB", WithContainerLength(CatalogueDeck("text"), RT_LIST, 0xFFFFF000u)},
        {"an environment of almost 4 GiB", WithContainerLength(CatalogueDeck("text"), RT_ENVIRONMENT, 0xFFFFF000u)},
        {"a slide of almost 4 GiB", WithContainerLength(CatalogueDeck("text"), RT_SLIDE, 0xFFFFF000u)},
        {"a text container of almost 4 GiB",
         WithContainerLength(CatalogueDeck("text"), RT_TEXT_CONTAINER, 0xFFFFF000u)},
    };
    for (const DamageCase& c : cases) {
        Outcome o = ReadStream(c.deck);
        ExpectSoundRead(o, c.deck.size(), c.name);
    }
}

// Nesting is walked, not recursed: 20000 containers deep cost nothing but
// their headers, and the shape at the bottom is drawn.
TEST(Containers, DeepNestingIsWalkedWithoutRecursion) {
    Bytes deck = DeckWithBody([](StreamWriter& w) {
        for (int i = 0; i < 20000; ++i) w.Begin(1000);
        Shape(w, ShapeFields{});
        Style(w, StyleFields{});
        for (int i = 0; i < 20000; ++i) w.End();
    });
    Outcome o = ReadStream(deck);
    ExpectSoundRead(o, deck.size(), "deep nesting");
    EXPECT_EQ(o.aborts, 0);
    EXPECT_EQ(o.endBreaks, 1);
    EXPECT_EQ(o.Count("SoDrawAttr 0x101"), 1u) << "the shape at the bottom is drawn";
}

// ----- Lists with more than their room ---------------------------------------

// Fonts beyond 255 are released, not listed: the read is sound and a text
// run naming one of them does not read outside the list.
TEST(Lists, MoreThan255Fonts) {
    PresentationPlan p = seeds::BaseDeck();
    p.fonts.clear();
    for (int i = 0; i < 300; ++i) p.fonts.push_back(FontPlan{"Font" + std::to_string(i), 0, false});
    p.slides[0].body = [](StreamWriter& w) {
        TextFramePlan t;
        t.text = "abc";
        CharRunFields run;
        run.count = 3;
        run.fontIndex = 299;
        t.charRuns = {run};
        TextContainer(w, t);
    };
    Bytes deck = seeds::BuildDeck(p);
    Outcome o = ReadStream(deck);
    ExpectSoundRead(o, deck.size(), "300 fonts");
    EXPECT_EQ(o.aborts, 0);
    EXPECT_EQ(o.Count("SoCharOut 97"), 1u) << "the text is still emitted";
    EXPECT_EQ(o.Count("SoFontName 1 \"Font299\""), 0u) << "font 299 is not listed";
    EXPECT_GE(o.Count("SoFontName 1 \"\""), 1u) << "an unlisted font has no name";
}

// A slide whose colour list has `colours` entries and claims `count`.
Bytes DeckWithColours(size_t colours, int32_t count) {
    PresentationPlan p = seeds::BaseDeck();
    p.slides[0].colours = std::vector<Colour>(colours, Colour{1, 2, 3});
    Bytes deck = seeds::BuildDeck(p);
    // The slide's list is the first colour list of the stream; its count follows 16 skipped bytes.
    PutLE32At(deck, FindContainer(deck, RT_COLOUR_LIST) + 32, static_cast<uint32_t>(count));
    return deck;
}

// The main master's colour list, which the scan decodes into a block of its own.
Bytes DeckWithMasterColourCount(int32_t count) {
    Bytes deck = seeds::BuildDeck(seeds::BaseDeck());
    const size_t masterList = FindContainer(deck, RT_MAIN_MASTER);
    PutLE32At(deck, FindContainer(deck, RT_COLOUR_LIST, masterList) + 32, static_cast<uint32_t>(count));
    return deck;
}

// Colour counts beyond the list's room or below zero write nothing outside
// it; the list as the record holds it may be read on as damaged data.
TEST(Lists, ColourCountsBeyondTheRoomOrBelowZero) {
    const DamageCase cases[] = {
        {"a count of 1000 with 3 colours", DeckWithColours(3, 1000)},
        {"a count of 2^31 - 1 with 3 colours", DeckWithColours(3, 0x7FFFFFFF)},
        {"a count of -5", DeckWithColours(3, -5)},
    };
    for (const DamageCase& c : cases) {
        Outcome o = ReadStream(c.deck);
        ExpectSoundRead(o, c.deck.size(), c.name);
        EXPECT_LE(o.Count("SoPaletteEntry"), 32u + 16u) << c.name;
    }
}

// A colour count whose colours would end past 2^32 is damaged data, also in a
// list the scan decodes into a block: the block is released with the abort.
TEST(Lists, ColourCountsEndingPastTwoToThe32LeaveNothingBehind) {
    for (int32_t count : {0x7FFFFFFF, 0x40000000}) {
        const Bytes deck = DeckWithMasterColourCount(count);
        Outcome o = ReadStream(deck);
        ExpectSoundRead(o, deck.size(), "master colour count " + std::to_string(count));
        EXPECT_EQ(o.status, KX_ERR_ABORTED) << count;
    }
}

// A colour list of more than 32 colours keeps the first 32 and is otherwise
// read as it stands: the records after it are read as usual.
TEST(Lists, ColourListsAbove32KeepTheFirst32) {
    const Bytes deck = DeckWithColours(40, 40);
    Outcome o = ReadStream(deck);
    ExpectSoundRead(o, deck.size(), "40 colours");
    EXPECT_EQ(o.aborts, 0);
    EXPECT_EQ(o.endBreaks, 1);
    EXPECT_EQ(o.Count("SoPaletteEntry"), 32u + 16u) << "32 of the slide's and the masters' 8 + 8";
}

// A polygon draws the points its record holds, whatever pointCount claims;
// memory follows the points, not the count.
TEST(Lists, PolygonPointCountsBeyondThePoints) {
    struct Case {
        const char* name;
        uint32_t pointCount;
        size_t points;
        size_t sent;
    };
    const Case cases[] = {
        {"a count of 2^28 with 3 points", 1u << 28, 3, 3},
        {"a count of 4 Gi - 1 with 3 points", 0xFFFFFFFFu, 3, 3},
        {"a count of 2 with 5 points", 2, 5, 2},
    };
    for (const Case& c : cases) {
        Bytes deck = DeckWithBody([&c](StreamWriter& w) {
            Polygon(w, Rect{0, 0, 100, 100}, Rect{0, 0, 1000, 1000}, c.pointCount, true);
            Style(w, StyleFields{});
            std::vector<std::pair<int32_t, int32_t>> points;
            for (size_t i = 0; i < c.points; ++i) points.push_back({static_cast<int32_t>(i * 10), 5});
            PolygonPointsRecord(w, points);
        });
        Outcome o;
        uint64_t peak = PeakBytesOf([&] { o = ReadStream(deck); });
        ExpectSoundRead(o, deck.size(), c.name);
        EXPECT_EQ(o.aborts, 0) << c.name;
        EXPECT_LE(peak, kFixedMemory + 2 * deck.size()) << c.name;
        const std::string count = "count=" + std::to_string(c.sent) + "}";
        EXPECT_EQ(o.Count("SoDrawObject 0x307 8 PointListHeader{kind=2," + count), 1u) << c.name;
        EXPECT_EQ(o.Count("SoDrawObject 0x313 " + std::to_string(8 * c.sent) + " "), 1u) << c.name;
    }
}

// A ruler's tab count beyond the pairs of its tab stop atom sends only the
// pairs that are there; a ruler without a tab stop atom sends none.
TEST(Lists, TabCountsBeyondTheirPairs) {
    struct Case {
        const char* name;
        uint32_t tabCount;
        std::vector<std::pair<uint32_t, uint32_t>> tabs;
        size_t stops;
    };
    const Case cases[] = {
        {"65535 tabs, 2 pairs", 65535, {{100, 0}, {200, 1}}, 2},
        {"2^31 - 1 tabs, 1 pair", 0x7FFFFFFF, {{100, 0}}, 1},
        {"5 tabs, no tab stop atom", 5, {}, 0},
    };
    for (const Case& c : cases) {
        PresentationPlan p = seeds::BaseDeck();
        RulerPlan ruler;
        ruler.words[12] = c.tabCount;
        ruler.tabs = c.tabs;
        p.rulers = {ruler};
        p.slides[0].body = [](StreamWriter& w) {
            TextFramePlan t;
            t.text = "a\tb";
            TextContainer(w, t);
        };
        Bytes deck = seeds::BuildDeck(p);
        Outcome o = ReadStream(deck);
        ExpectSoundRead(o, deck.size(), c.name);
        EXPECT_EQ(o.Count("SoTabStop"), c.stops) << c.name;
        EXPECT_EQ(o.Count("SoCharOut 98"), 1u) << c.name << ": the text is still emitted";
    }
}

// ----- Indexes out of range -------------------------------------------------

// Font, ruler, indent, picture and pattern indexes beyond their lists read
// nothing outside them; the object is still drawn and the read goes on.
TEST(Indexes, OutOfRangeIndexesReadNothingOutsideTheirLists) {
    auto text = [](auto change) {
        return [change](StreamWriter& w) {
            TextFramePlan t;
            t.text = "xyz";
            CharRunFields run;
            run.count = 3;
            ParaRunFields para;
            para.count = 3;
            change(t, run, para);
            t.charRuns = {run};
            t.paraRuns = {para};
            TextContainer(w, t);
        };
    };
    auto fill = [](uint8_t kind, uint32_t param) {
        return [kind, param](StreamWriter& w) {
            Shape(w, ShapeFields{});
            StyleFields s;
            s.fillKind = kind;
            s.fillParam = param;
            Style(w, s);
        };
    };
    // What stands in for the missing entry, and what must not be sent for it.
    const std::string noFont = "SoFontName 1 \"\"";
    const std::string zeroRuler = "SoTextAttr 88 0 0 0";
    const std::string zeroIndents = "SoTextAttr 13 0 0 0";
    const std::string solidBrush = "SoDrawAttr 0x102 12 BrushInfo{style=0,";
    const std::string noBrush = "SoDrawAttr 0x102 12 BrushInfo{style=1,";
    struct Case {
        const char* name;
        std::function<void(StreamWriter&)> body;
        std::string sent;     // a line that begins so is sent
        std::string notSent;  // no line begins so
    };
    const Case cases[] = {
        {"font index 5000", text([](TextFramePlan&, CharRunFields& r, ParaRunFields&) { r.fontIndex = 5000; }), noFont,
         ""},
        {"negative font index", text([](TextFramePlan&, CharRunFields& r, ParaRunFields&) { r.fontIndex = -7; }),
         noFont, ""},
        {"font reference -300", text([](TextFramePlan&, CharRunFields& r, ParaRunFields&) { r.fontRef = -300; }),
         noFont, ""},
        {"bullet font index 4000", text([](TextFramePlan&, CharRunFields&, ParaRunFields& p) {
             p.bulletBits = 0x05;
             p.bulletFontRef = 2;
             p.bulletFontIndex = 4000;
         }),
         noFont, ""},
        {"bullet font reference 900", text([](TextFramePlan&, CharRunFields&, ParaRunFields& p) {
             p.bulletBits = 0x05;
             p.bulletFontRef = 900;
         }),
         noFont, ""},
        {"ruler index 77", text([](TextFramePlan& t, CharRunFields&, ParaRunFields&) { t.rulerIndex = 77; }), zeroRuler,
         "SoTabStop"},
        {"ruler index 2^32 - 1",
         text([](TextFramePlan& t, CharRunFields&, ParaRunFields&) { t.rulerIndex = 0xFFFFFFFFu; }), zeroRuler,
         "SoTabStop"},
        {"indent level 200", text([](TextFramePlan&, CharRunFields&, ParaRunFields& p) { p.indentLevel = 200; }),
         zeroIndents, ""},
        {"pattern 38", fill(4, 38), solidBrush, "SoPatternBitmap"},
        {"pattern 2^32 - 1", fill(4, 0xFFFFFFFFu), solidBrush, "SoPatternBitmap"},
        {"picture fill 99", fill(6, 99), noBrush, "SoGraphicObject"},
        {"picture fill 2^32 - 1", fill(6, 0xFFFFFFFFu), noBrush, "SoGraphicObject"},
        {"picture shape 99",
         [](StreamWriter& w) {
             ShapeFields s;
             s.pictureFlag = 1;
             Shape(w, s);
             Style(w, StyleFields{});
             Crop(w, 0, 0, 0, 0);
             PictureRef(w, 99);
         },
         "", "SoGraphicObject"},
    };
    for (const Case& c : cases) {
        Bytes deck = DeckWithBody(c.body);
        Outcome o = ReadStream(deck);
        ExpectSoundRead(o, deck.size(), c.name);
        EXPECT_EQ(o.aborts, 0) << c.name;
        EXPECT_EQ(o.endBreaks, 1) << c.name;
        EXPECT_EQ(o.Count("SoBreakOut 10"), 1u) << c.name << ": the object is still complete";
        if (!c.sent.empty()) {
            EXPECT_GE(o.Count(c.sent), 1u) << c.name << ": " << c.sent;
        }
        if (!c.notSent.empty()) {
            EXPECT_EQ(o.Count(c.notSent), 0u) << c.name << ": " << c.notSent;
        }
        if (c.sent.rfind("SoTextAttr", 0) == 0 || c.sent == noFont) {
            EXPECT_EQ(o.Count("SoCharOut 121"), 1u) << c.name << ": the text is still emitted";
        }
    }
}

// ----- Property sets --------------------------------------------------------

// A property count far beyond the entries, a string without its zero byte and
// an offset past the end cost no more than the property set holds, and the
// slides are read as usual.
TEST(Properties, RunawayCountsAndStrings) {
    const Bytes stream = CatalogueDeck("minimal");
    const DamageCase cases[] = {
        {"a count of 2^32 - 1 with one title", RawPropertySet(0xFFFFFFFFu, {{2, "Plan"}})},
        {"a title without its zero byte", RawPropertySet(1, {{2, std::string(300, 'x')}}, false)},
        {"an offset past the end",
         [] {
             Bytes b = RawPropertySet(1, {{2, "Plan"}});
             PutLE32At(b, 60, 0x7FFFFFF0u);
             return b;
         }()},
        {"a section beyond the stream", Bytes(40, 0)},
    };
    for (const DamageCase& c : cases) {
        const Bytes file = CompoundWithRawProperties(stream, c.deck);
        Outcome o = ReadWith([&] { return CompoundFile(file); });
        ExpectSoundRead(o, file.size(), c.name);
        EXPECT_EQ(o.aborts, 0) << c.name;
        EXPECT_EQ(o.endBreaks, 1) << c.name << ": the slides are read after the properties";
        EXPECT_LE(o.Count("SoCharOut"), c.deck.size()) << c.name << ": more characters than the set holds";
    }
}

// ----- Hosts ------------------------------------------------------------------

// A host that answers 0 at the section and end breaks still has the call end
// there: each KxStreamRead returns after one such break, whatever the answer,
// so the host that then starts the next section reads the usual output.
TEST(Hosts, AnswerZeroAtSectionAndEndBreaks) {
    const Bytes deck = CatalogueDeck("placeholders");
    ReadOptions sectionsOnly;
    sectionsOnly.pace = Pace::SectionsOnly;
    const Outcome usual = ReadStream(deck, sectionsOnly);
    ASSERT_EQ(usual.sectionBreaks, 2);
    const uint64_t liveBefore = memtest::LiveBlocks();
    {
        auto file = MemoryFile(deck);
        RecordingHost host;
        host.pace = Pace::SectionsOnly;
        host.answerSectionBreak = 0;
        host.answerEndBreak = 0;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        ASSERT_EQ(host.Section(), KX_OK);
        int reads = 0, sections = 0;
        bool ended = false;
        while (!ended && reads < 100) {
            ASSERT_EQ(host.Read(), KX_OK);
            ++reads;
            std::vector<std::string> breaks = host.Matching("SoBreakOut");
            ASSERT_FALSE(breaks.empty());
            if (breaks.back() == "SoBreakOut 3 0") {
                ++sections;
                ASSERT_EQ(host.Section(), KX_OK);
            }
            ended = breaks.back() == "SoBreakOut 2 0";
        }
        EXPECT_TRUE(ended);
        EXPECT_EQ(sections, 2);
        EXPECT_EQ(reads, 3) << "one call per slide";
        EXPECT_EQ(host.lines, usual.lines);
        host.Close();
    }
    EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
}

// A host that leaves SoAbort by longjmp, wherever the walk holds blocks: the
// section start with the slide's style, a text frame with its cursors, a
// polygon with its points. KxStreamClose frees everything; until then every
// KxStreamSection and KxStreamRead returns -2 without output.
TEST(Hosts, LeaveSoAbortByLongjmpWhereWalksHoldBlocks) {
    auto cut = [](const Bytes& deck, size_t keep) {
        return Bytes(deck.begin(), deck.begin() + static_cast<std::ptrdiff_t>(keep));
    };
    const Bytes text = DeckWithBody(seeds::TextBody);
    const Bytes polygon = DeckWithBody([](StreamWriter& w) {
        Polygon(w, Rect{0, 0, 100, 100}, Rect{0, 0, 100, 100}, 3, true);
        PolygonPointsRecord(w, {{0, 0}, {1, 1}, {2, 0}});
    });
    PresentationPlan background = seeds::BaseDeck();
    background.slides[0].followMasterBackground = false;
    background.slides[0].style.fillKind = 7;  // a picture shape whose records never come
    const DamageCase cases[] = {
        {"inside a text frame's character runs", cut(text, FindContainer(text, RT_RUN_HEADER) + 52)},
        {"after a polygon's points read before their style atom",
         cut(polygon, RecordEnd(polygon, FindRecord(polygon, RT_POLYGON_POINTS, 0)))},
        {"inside the section start's background", seeds::BuildDeck(background)},
    };
    for (AbortMode mode : {AbortMode::LongJmp, AbortMode::Return}) {
        for (const DamageCase& c : cases) {
            const uint64_t liveBefore = memtest::LiveBlocks();
            {
                auto file = MemoryFile(c.deck);
                RecordingHost host;
                host.abortMode = mode;
                EXPECT_EQ(host.ReadAll(file->file()), KX_ERR_ABORTED) << c.name;
                EXPECT_EQ(host.aborts, 1) << c.name;
                const size_t seen = host.lines.size();
                EXPECT_EQ(host.Section(), KX_ERR_ABORTED) << c.name;
                EXPECT_EQ(host.Read(), KX_ERR_ABORTED) << c.name;
                EXPECT_EQ(host.lines.size(), seen) << c.name << ": output after the abort";
                host.Close();
            }
            EXPECT_EQ(memtest::LiveBlocks(), liveBefore) << c.name;
        }
    }
}

// ----- Walks that have no end of their own -------------------------------------

// A text container without all its children, runs that cover nothing, a
// header/footer container without its atom: each walk stops at the data's
// end or the container's, and the read goes on or aborts.
TEST(Walks, WalksWithoutTheirEndRecordsEnd) {
    const DamageCase cases[] = {
        {"a text container with only its flags and frame", DeckWithBody([](StreamWriter& w) {
             w.Begin(RT_TEXT_CONTAINER);
             TextFlags(w, 0, 0);
             TextFrame(w, 0, Rect{0, 0, 10, 10});
             w.Zeros(32);
             w.End();
             Shape(w, ShapeFields{});
             Style(w, StyleFields{});
         })},
        {"character and paragraph runs that cover no character", DeckWithBody([](StreamWriter& w) {
             TextFramePlan t;
             t.text = "no runs cover this";
             t.charRuns = {CharRunFields{}};
             t.paraRuns = {ParaRunFields{}};
             TextContainer(w, t);
         })},
        {"a header/footer container without its atom",
         [] {
             PresentationPlan p = seeds::BaseDeck();
             p.slides[0].withHeaderFooter = true;
             Bytes deck = seeds::BuildDeck(p);
             size_t at = FindContainer(deck, RT_HEADER_FOOTER);
             PutLE32At(deck, at + 16, 4444);  // its first child, the atom, becomes an unknown record
             return deck;
         }()},
    };
    for (const DamageCase& c : cases) {
        Outcome o = ReadStream(c.deck);
        ExpectSoundRead(o, c.deck.size(), c.name);
    }
}

}  // namespace
}  // namespace ppt7::test
