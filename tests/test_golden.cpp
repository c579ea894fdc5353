// Golden traces: every output call of a few representative presentations,
// one a line, kept in tests/golden/ so that any change of output shows in
// review. PPT7_UPDATE_GOLDEN=1 writes the files anew from the current output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7::test {
namespace {

// Style goes straight after the shape record it belongs to. The lines, arcs and polygons of
// ShapeDeck keep the same order by hand, each followed by its own Style call.
void Object(StreamWriter& w, const ShapeFields& shape, const StyleFields& style = StyleFields{}) {
    Shape(w, shape);
    Style(w, style);
}

// Adjust is a fraction of 21600, so the default of 5400 is a quarter: a frame 400 wide gets an
// adjust width of 100.
ShapeFields Form(uint32_t kind, Rect frame, uint32_t adjust = 5400) {
    ShapeFields s;
    s.shapeKind = kind;
    s.frame = frame;
    s.adjust = adjust;
    return s;
}

// Text: runs that change mid-text, bullets, alignment and spacing, tab stops,
// line and paragraph breaks, a double-byte font.
Bytes TextDeck() {
    PresentationPlan plan;
    // Runs name a font by its place in this list, counted from 0: fontIndex 2 below is MS Gothic
    // and bulletFontIndex 1 is Wingdings. Reordering the list changes what the runs refer to.
    plan.fonts = {FontPlan{"Arial", 0}, FontPlan{"Wingdings", 2}, FontPlan{"MS Gothic", 128}};
    RulerPlan ruler;
    ruler.words = {0, 216, 576, 792, 1152, 1368, 1728, 1944, 2304, 2520, 0, 7, 0};
    ruler.tabs = {{1440, 0}, {2880, 1}, {4320, 2}};
    // The ruler with the tab stops sits at index 1, which the body text asks for through
    // rulerIndex; the title keeps the default index.
    plan.rulers = {RulerPlan{}, ruler};
    SlidePlan slide;
    slide.body = [](StreamWriter& w) {
        Object(w, Form(4093, Rect{200, 200, 5000, 1200}));
        TextFramePlan title;
        title.text = "Golden\vtitle";  // \v: a line break inside the paragraph
        CharRunFields bold;
        // The run counts add up to one more than the text: "Golden", the break and "title" make 12
        // characters, while the character runs cover 6 + 7 = 13 and the paragraph run 13. Change
        // the text and both sets of counts have to follow.
        bold.count = 6;
        bold.styleBits = 0x01;
        bold.size = 44;
        CharRunFields plain;
        plain.count = 7;
        plain.colour = 0xFE336699;  // an explicit colour
        title.charRuns = {bold, plain};
        ParaRunFields centred;
        centred.count = 13;
        centred.alignment = 1;
        centred.spaceBefore = 50;
        title.paraRuns = {centred};
        TextContainer(w, title);

        Object(w, Form(4093, Rect{200, 1400, 5000, 4000}));
        TextFramePlan body;
        // Counts are in bytes, so the double-byte character \x82\xa0 takes two. The text is 8 + 4
        // + 7 = 19 bytes, and both kinds of run cover 20, one past the end. The latin run stops
        // after the second \r, at 12, just before the double-byte character. The space after \xa0
        // also ends the hex escape; a letter from a to f there would be read as part of it.
        body.text = "one\ttab\rtwo\r\x82\xa0 wide";
        body.rulerIndex = 1;
        CharRunFields latin;
        latin.count = 12;
        CharRunFields wide;
        wide.count = 8;
        wide.fontIndex = 2;
        body.charRuns = {latin, wide};
        ParaRunFields bullet;
        bullet.count = 8;
        bullet.bulletBits = 0x01 | 0x04 | 0x40;  // on, font given, size given
        bullet.bulletChar = 0x6C;
        bullet.bulletFontRef = 2;
        bullet.bulletFontIndex = 1;
        bullet.bulletSize = 75;
        bullet.indentLevel = 1;
        ParaRunFields second;
        // This run spans two paragraphs: "two" with its \r is 4 bytes, and the last paragraph with
        // the one extra is 8.
        second.count = 12;
        second.lineSpacing = -10;
        second.indentLevel = 2;
        body.paraRuns = {bullet, second};
        TextContainer(w, body);
    };
    plan.slides = {slide};
    return BuildPresentation(plan);
}

// Shapes: every kind of geometry, turned and mirrored forms, fills of every kind.
Bytes ShapeDeck() {
    PresentationPlan plan;
    SlidePlan slide;
    slide.style.fillKind = 5;
    slide.style.fillParam = 0x00FE0006;  // centred shading, lighter second colour
    slide.body = [](StreamWriter& w) {
        // Form 20 has no outline of its own, so the trace also records what a shape without one
        // sends.
        const uint32_t forms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 4093, 4094, 4095};
        int32_t x = 0;
        for (uint32_t form : forms) {
            StyleFields style;
            // The remainders spread the styles over the forms: fill kinds run from 1 to 5, dashes
            // from 0 to 5 and widths from 0 to 11. Form 4094, for example, gets fill kind 1 + 4 =
            // 5. Adding a form at the end of the list leaves the styles of the others as they are.
            style.fillKind = static_cast<uint8_t>(1 + form % 5);
            style.fillParam = form;
            style.fillColour = 0x01000002;
            style.fillBackColour = 0x00FF8000;
            style.lineDash = static_cast<uint8_t>(form % 6);
            style.lineWidth = static_cast<uint8_t>(form % 12);
            Object(w, Form(form, Rect{x, 100, x + 300, 400}), style);
            // Frames are 300 wide, so a step of 320 leaves a gap of 20 between neighbours.
            x += 320;
        }
        ShapeFields turned = Form(9, Rect{0, 500, 600, 800});
        // The orientation sits in the bits above the form number; 0x1000 turns arrow form 9 so
        // that its tip is at the top of the frame.
        turned.shapeKind |= 0x1000;
        Object(w, turned);
        ShapeFields mirrored = Form(1, Rect{0, 900, 600, 1200});
        // A nonzero flip measures the apex from the right: the adjust width is 600 / 4 = 150, so
        // the apex lies at 450 instead of 150.
        mirrored.flip = 1;
        mirrored.rotation = 16 * 30;
        Object(w, mirrored);
        StyleFields styleTurn;
        styleTurn.styleFlip = -1;
        Object(w, Form(3, Rect{0, 1300, 600, 1600}), styleTurn);
        Line(w, 0, 0, 500, 700);
        Style(w, StyleFields{});
        Arc(w, Rect{0, 0, 200, 100}, 0, 1440, 16 * 45);
        Style(w, StyleFields{});
        // Same frame as the arc before, but with the second angle negative, so that both signs are
        // in the trace.
        Arc(w, Rect{0, 0, 200, 100}, 0, -1440, 0);
        Style(w, StyleFields{});
        // The count of 4 matches the four points in the record below. That record comes after the
        // style, not directly after the polygon; the two-point polygon further down follows the
        // same order.
        Polygon(w, Rect{0, 0, 10, 10}, Rect{100, 100, 300, 200}, 4, true);
        Style(w, StyleFields{});
        PolygonPointsRecord(w, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        Polygon(w, Rect{0, 0, 10, 10}, Rect{0, 0, 10, 10}, 2, false);
        Style(w, StyleFields{});
        PolygonPointsRecord(w, {{0, 0}, {10, 10}});
    };
    plan.slides = {slide};
    return BuildPresentation(plan);
}

// Masters: both masters, master objects and the date, slide-number and footer
// placeholders under the header/footer settings, scheme colours followed.
Bytes MasterDeck() {
    PresentationPlan plan;
    // Wraps the placeholder record, its shape and its text in one container, with the placeholder
    // record first.
    auto placeholder = [](StreamWriter& w, uint8_t kind, const char* text) {
        w.Container(3010, [&](StreamWriter& c) {
            Placeholder(c, kind);
            Object(c, Form(4093, Rect{0, 4000, 1500, 4300}));
            TextFramePlan t;
            t.text = text;
            TextContainer(c, t);
        });
    };
    plan.mainMaster.colours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The body captures the local placeholder lambda by reference, so the plan has to be built
    // before this function returns. Handing the plan itself to a caller would leave the reference
    // dangling.
    plan.mainMaster.body = [&](StreamWriter& w) {
        Object(w, Form(4095, Rect{0, 0, 5760, 300}));
        placeholder(w, 6, "date");
        placeholder(w, 7, "number");
        placeholder(w, 8, "footer");
    };
    plan.secondMaster.body = [&](StreamWriter& w) { Object(w, Form(14, Rect{0, 0, 1000, 1000})); };
    SlidePlan first;
    first.showMasterObjects = true;
    first.headerFooter.showDate = 1;
    first.headerFooter.autoDate = 1;
    first.headerFooter.dateFormat = 8;
    first.headerFooter.showSlideNumber = 1;
    first.headerFooter.showFooter = 1;
    first.footerText = "Company footer";
    SlidePlan second;
    second.identifier = 257;
    // The one slide here that sets a master reference; it also turns off the master's scheme and
    // background and brings a fill of its own.
    second.masterRef = 0x80000001;
    second.showMasterObjects = true;
    second.followMasterScheme = false;
    second.followMasterBackground = false;
    second.style.fillKind = 4;
    second.style.fillParam = 12;
    SlidePlan third;
    third.identifier = 258;
    // Sets just the date, as fixed text, in contrast to the automatic date of the first slide.
    third.showMasterObjects = true;
    third.headerFooter.showDate = 1;
    third.headerFooter.fixedDate = 1;
    third.dateText = "1 April 1996";
    plan.slides = {first, second, third};
    return BuildPresentation(plan);
}

// Pictures: a cropped picture shape, picture fills used twice, properties.
Bytes PictureDeck() {
    PresentationPlan plan;
    // The two pictures differ in length and content, so they can be told apart. Picture references
    // and fills number them from 0.
    plan.pictures = {Bytes(100, 1), Bytes(50, 2)};
    SlidePlan slide;
    slide.body = [](StreamWriter& w) {
        ShapeFields picture = Form(4093, Rect{0, 0, 1000, 800});
        picture.pictureFlag = 1;
        Object(w, picture);
        // The crop and the picture reference follow the shape and its style, and belong to the
        // picture shape just written.
        Crop(w, 1000, 0, 2000, 500);
        PictureRef(w, 1);
        StyleFields fill;
        fill.fillKind = 6;
        fill.fillParam = 0;
        Object(w, Form(4095, Rect{0, 0, 500, 500}), fill);
        Object(w, Form(4095, Rect{500, 0, 1000, 500}), fill);
        fill.fillParam = 1;
        Object(w, Form(4093, Rect{0, 500, 500, 1000}), fill);
    };
    // The same slide twice means picture 0 is used as a fill four times, twice on each slide. The
    // copy needs an identifier of its own, set on the next line.
    plan.slides = {slide, slide};
    plan.slides[1].identifier = 257;
    PropertyPlan properties;
    properties.title = "Golden pictures";
    properties.author = "ppt7filter";
    properties.keywords = "trace";
    properties.revision = "3";
    return BuildCompoundFile(BuildPresentation(plan), &properties);
}

// The flag has to match how the deck was built: true for a compound file, false for a bare
// presentation stream. The checks are EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value, so after a failed check the lines recorded so far are still
// returned.
std::string Trace(const Bytes& file, bool compound) {
    auto object = compound ? CompoundFile(file) : MemoryFile(file);
    RecordingHost host;
    EXPECT_EQ(host.ReadAll(object->file()), KX_OK);
    EXPECT_EQ(host.aborts, 0);
    EXPECT_TRUE(host.sawEnd());
    return host.Joined();
}

#ifdef _WIN32
// The trace without its document properties: from the first property span
// to the last. On Windows the tests' property sets are written by ole32,
// whose layout (and so the spans' ids and order) differs from libgsf's, for
// which the golden traces were written.
std::string WithoutProperties(const std::string& trace) {
    const std::string open = "SoTagOpen 0xa0010004", close = "SoTagClose 0xa0010004";
    // Searching forward for the first opening and backward for the last closing removes all the
    // spans in one cut, along with anything between them. The cut runs through the newline after
    // the last closing line, so the lines around it join up without an empty one. A trace lacking
    // either marker comes back unchanged.
    const size_t first = trace.find(open);
    const size_t last = trace.rfind(close);
    if (first == std::string::npos || last == std::string::npos) return trace;
    const size_t end = trace.find('\n', last);
    return trace.substr(0, first) + (end == std::string::npos ? "" : trace.substr(end + 1));
}
#endif

// Returns void so that the ASSERT macros can stop it at the first difference.
void CheckGolden(const std::string& name, const std::string& trace) {
    const std::string path = std::string(PPT7_GOLDEN_DIR) + "/" + name + ".trace";
    // Only the exact value 1 switches to writing; with any other value the traces are compared.
    // Writing returns before the comparison, so an update run checks nothing against the old file.
    if (const char* update = std::getenv("PPT7_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
        // Binary mode here and in the read below keeps line ends the same on all platforms.
        std::ofstream(path, std::ios::binary) << trace;
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path << " is missing; run with PPT7_UPDATE_GOLDEN=1 to write it";
    std::stringstream golden;
    golden << in.rdbuf();
    // Compare line by line so that a change points at its first line.
#ifdef _WIN32
    std::istringstream want(WithoutProperties(golden.str())), got(WithoutProperties(trace));
#else
    std::istringstream want(golden.str()), got(trace);
#endif
    std::string a, b;
    for (int line = 1;; ++line) {
        bool moreWant = static_cast<bool>(std::getline(want, a));
        bool moreGot = static_cast<bool>(std::getline(got, b));
        if (!moreWant && !moreGot) break;
        ASSERT_EQ(moreWant, moreGot) << name << ": the traces differ in length at line " << line;
        ASSERT_EQ(a, b) << name << ": first difference at line " << line;
    }
}

TEST(Golden, TextDeck) { CheckGolden("text", Trace(TextDeck(), false)); }
TEST(Golden, ShapeDeck) { CheckGolden("shapes", Trace(ShapeDeck(), false)); }
TEST(Golden, MasterDeck) { CheckGolden("masters", Trace(MasterDeck(), false)); }
// Passes true because PictureDeck wraps its stream in a compound file to carry the document
// properties; the other decks return the bare stream.
TEST(Golden, PictureDeck) { CheckGolden("pictures", Trace(PictureDeck(), true)); }

}  // namespace
}  // namespace ppt7::test
