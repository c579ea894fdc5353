// ppt7 pptx: the packages it writes validate against the Office Open XML
// schemas, hold together (relationships, content types, ids, names), carry
// the text ppt7 text reads, and damaged decks give the statuses of the other
// outputs.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <cstdio>
#include <functional>
#include <set>

#include "cli_support.h"
#include "pptx_package.h"
#include "pptx_slide_reader.h"
#include "render_library.h"
#include "support/metafile_builder.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

// Document colours given explicitly (not from the scheme).
constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}
constexpr uint32_t kWhite = Explicit(255, 255, 255), kRed = Explicit(220, 0, 0), kBlue = Explicit(0, 0, 200);

test::StyleFields Outlined(uint32_t colour, uint8_t dash = 0) {
    test::StyleFields s;
    s.fillNone = 1;
    s.lineColour = colour;
    s.lineWidth = 4;
    s.lineDash = dash;
    return s;
}

void Form(test::StreamWriter& w, uint32_t form, test::Rect frame, const test::StyleFields& style, int32_t rotation = 0,
          uint8_t flip = 0, uint32_t adjust = 5400) {
    test::ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    shape.rotation = rotation;
    shape.flip = flip;
    shape.adjust = adjust;
    test::Shape(w, shape);
    test::Style(w, style);
}

test::TextFramePlan Text(const std::string& text, uint32_t textKind, uint16_t styleBits = 0) {
    test::TextFramePlan t = TextOf(text, 24, styleBits);
    t.textKind = textKind;
    return t;
}

// A 20 x 10 PNG, red.
test::Bytes SmallPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    return PngOf(s);
}

// A 4 x 2 bitmap of 24 bits a pixel: the top row red, green, blue, white;
// the bottom row black, white, white, red.
test::Bytes SmallDib() {
    const test::Bytes rows = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 255,   // the bottom row first
                              0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
    return test::MakeDib(4, 2, 24, {}, rows);
}

// DIBStretchBlt of a whole 4 x 2 bitmap onto (x, y, width, height), as
// PowerPoint 95 keeps a pasted bitmap.
void StretchBlt(test::MetafileBuilder& m, uint32_t rop, int x, int y, int width, int height, const test::Bytes& dib) {
    m.Record(0x0B41, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), 2, 4, 0, 0, height, width, y, x},
             dib);
}

// The metafiles of the decks: pictures 1 to 3.
enum MetafilePicture : uint32_t { kOnlyBitmap = 1, kMaskedBitmap = 2, kBitmapAndMore = 3 };

std::vector<test::Bytes> DeckPictures() {
    test::MetafileBuilder only;
    only.Window(0, 0, 100, 100).StretchDib(0x00CC0020, 10, 20, 80, 60, SmallDib(), 4, 2);
    // The mask is white where the bitmap shows; the bitmap white where
    // what lies beneath shows: the bottom row's two middle pixels.
    test::MetafileBuilder masked;
    masked.Window(0, 0, 100, 100).Record(0x0107, {4});
    const test::Bytes maskRows = {0x90, 0, 0, 0, 0xF0, 0, 0, 0};  // the bottom row first
    StretchBlt(masked, 0x00EE0086, 0, 0, 100, 100, test::MakeDib(4, 2, 1, {0x000000, 0xFFFFFF}, maskRows));
    StretchBlt(masked, 0x008800C6, 0, 0, 100, 100, SmallDib());
    test::MetafileBuilder more;
    more.Window(0, 0, 100, 100).StretchDib(0x00CC0020, 0, 0, 100, 100, SmallDib(), 4, 2);
    more.Brush(0, 0x0000FF, 0, 0).Box(0x041B, 10, 10, 50, 50);  // a red rectangle over it
    return {SmallPng(), only.Build(), masked.Build(), more.Build()};
}

// Decks of every kind of shape, fill, picture and text: a slide a body.
struct DeckCase {
    const char* what;
    std::function<void(test::StreamWriter&)> body;
};

std::vector<DeckCase> Bodies() {
    std::vector<DeckCase> cases = {
        {"rectangle, ellipse and rounded rectangle",
         [](test::StreamWriter& w) {
             Form(w, 4095, {600, 600, 1800, 1800}, Filled(kRed));
             Form(w, 4093, {2000, 600, 3600, 1800}, Filled(kBlue));
             Form(w, 4094, {600, 2000, 2400, 3000}, Outlined(kRed));
         }},
        {"turned and mirrored forms",
         [](test::StreamWriter& w) {
             Form(w, 4095, {900, 2220, 3900, 2580}, Filled(kRed), 1440);
             Form(w, 2, {1200, 1200, 2400, 2400}, Filled(kBlue), 0, 1);
             Form(w, 4093, {3000, 600, 4800, 1200}, Outlined(kBlue), 720, 1);
         }},
        {"lines, open and closed polygons, an arc",
         [](test::StreamWriter& w) {
             test::Line(w, 100, 100, 2000, 900);
             test::Style(w, Outlined(kRed, 1));
             test::Line(w, 3000, 3000, 2000, 100);
             test::Style(w, Outlined(kBlue, 2));
             test::Rect frame{1000, 1000, 2000, 2000};
             test::Polygon(w, frame, frame, 3, false);
             test::Style(w, Outlined(kBlue, 3));
             test::PolygonPointsRecord(w, {{1000, 1000}, {1000, 2000}, {2000, 2000}});
             test::Polygon(w, {3000, 1000, 4000, 2000}, {3000, 1000, 4000, 2000}, 3, true);
             test::Style(w, Filled(kRed));
             test::PolygonPointsRecord(w, {{3000, 1000}, {3000, 2000}, {4000, 2000}});
             test::ShapeFields shape;
             shape.frame = {1200, 2400, 3600, 4000};
             test::Shape(w, shape);
             test::Arc(w, {1200, 2400, 3600, 4000}, 0, 1440, 0);
             test::Style(w, Outlined(kBlue));
         }},
        {"line ends: a line's arrowhead at its end, an open freeform's at both",
         [](test::StreamWriter& w) {
             test::Line(w, 1200, 1800, 4200, 1800);
             test::LineEnds(w, 0, 4);
             test::Style(w, Outlined(kRed));
             test::Rect frame{1200, 2400, 4200, 3600};
             test::Polygon(w, frame, frame, 3, false);
             test::LineEnds(w, 4, 1);
             test::Style(w, Outlined(kBlue));
             test::PolygonPointsRecord(w, {{1200, 2400}, {1200, 3600}, {4200, 3600}});
         }},
        {"patterns, shadings and the background's colour",
         [](test::StreamWriter& w) {
             test::StyleFields pattern = Filled(kRed);
             pattern.fillKind = 4;
             pattern.fillParam = 11;
             pattern.fillBackColour = kBlue;
             Form(w, 4095, {600, 600, 1800, 1800}, pattern);
             test::StyleFields linear = Filled(kRed);
             linear.fillKind = 5;
             linear.fillParam = 0x01000000 | 257;
             linear.fillBackColour = kBlue;
             Form(w, 4095, {2000, 600, 4800, 1800}, linear);
             test::StyleFields plain = Filled(kRed);
             plain.fillKind = 2;
             Form(w, 4093, {600, 2000, 1800, 3000}, plain);
         }},
        {"pictures, one cropped",
         [](test::StreamWriter& w) {
             PictureShape(w, 0, {1200, 1200, 2400, 1800}, 5000);
             PictureShape(w, 0, {3000, 1200, 4200, 1800});
         }},
        {"metafiles of a bitmap, one cropped into it, one masked, one that draws more",
         [](test::StreamWriter& w) {
             PictureShape(w, kOnlyBitmap, {600, 600, 1800, 1800});
             PictureShape(w, kOnlyBitmap, {2000, 600, 3200, 1800}, 2500);
             PictureShape(w, kMaskedBitmap, {3400, 600, 4600, 1800});
             PictureShape(w, kBitmapAndMore, {600, 2000, 1800, 3200});
         }},
        {"text of every format",
         [](test::StreamWriter& w) {
             TextBox(w, Text("A title", 0, 0x01));
             TextBox(w, Text("Bold, italic, underlined, shadowed\rsecond\vline\tafter a tab", 1, 0x17));
             TextBox(w, Text("a note <&> \"quoted\"", 4));
             TextBox(w, Text("controls \x01\x02\x1b and \x7f, a byte of 0xFF: \xff", 4));
         }},
    };
    // The forms the renderer draws from their outlines, one a slide.
    for (uint32_t form = 0; form <= 14; ++form) {
        cases.push_back({"form", [form](test::StreamWriter& w) {
                             Form(w, form, {600, 600, 3000, 2400}, Filled(kBlue));
                             Form(w, form | 0x1000, {3200, 600, 5000, 2400}, Outlined(kRed));
                         }});
    }
    return cases;
}

test::PresentationPlan ShapeDeck() {
    std::vector<DeckCase> cases = Bodies();
    test::PresentationPlan plan;
    plan.pictures = DeckPictures();
    plan.slides.resize(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        plan.slides[i].body = cases[i].body;
    }
    return plan;
}

struct Converted {
    ScratchDir dir;
    std::string deck, out;
    Result run;
    Package package;
};

void Convert(Converted& c, const std::string& deck, const std::vector<std::string>& extra = {}) {
    c.deck = deck;
    c.out = c.dir / "out.pptx";
    std::vector<std::string> args = {"pptx", deck, "-o", c.out};
    args.insert(args.end(), extra.begin(), extra.end());
    c.run = Ppt7(args);
    c.package = ReadPackage(c.out);
}

// The decks of the checks: the sample when it is there, and the built ones.
std::vector<std::pair<std::string, std::string>> Decks(const ScratchDir& dir) {
    std::vector<std::pair<std::string, std::string>> decks = {
        {"shapes, fills, pictures and text", dir.Write("shapes.ppt", CompoundDeck(ShapeDeck()))},
        {"masters and their placeholders", dir.Write("mastered.ppt", CompoundDeck(MasteredDeck()))},
    };
    std::string sample = test::CorpusFile("PPT95.ppt");
    if (!sample.empty()) decks.emplace_back("the sample deck", sample);
    return decks;
}

TEST(Pptx, EveryXmlPartValidatesAgainstTheSchemas) {
    if (SchemaDirectory().empty()) GTEST_SKIP() << "the Office Open XML schemas are absent";
    ScratchDir decks;
    for (const auto& [what, deck] : Decks(decks)) {
        SCOPED_TRACE(what);
        Converted c;
        Convert(c, deck);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        ASSERT_TRUE(c.package.opened) << c.package.error;
        size_t checked = 0;
        for (const auto& [name, bytes] : c.package.parts) {
            std::string schema = SchemaFor(name);
            if (schema.empty()) continue;
            EXPECT_EQ(SchemaErrors(schema, bytes), "") << name;
            ++checked;
        }
        // Every slide, master, layout and theme, and the package's own parts.
        EXPECT_GE(checked, 2 * c.package.slides.size() + 8);
        std::string why;
        ASSERT_TRUE(c.package.parts.count("docProps/core.xml"));
        EXPECT_TRUE(WellFormed(c.package.parts["docProps/core.xml"], &why)) << why;
    }
}

// Every relationship's target is a part, every part has a content type,
// each name is in the ZIP once, the ids of each shape tree are unique, and
// the text of each slide is what ppt7 text reads from it.
TEST(Pptx, PackagesHoldTogetherAndCarryTheText) {
    ScratchDir decks;
    for (const auto& [what, deck] : Decks(decks)) {
        SCOPED_TRACE(what);
        Converted c;
        Convert(c, deck);
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        ASSERT_TRUE(c.package.opened) << c.package.error;
        const Package& p = c.package;

        std::set<std::string> unique(p.names.begin(), p.names.end());
        EXPECT_EQ(unique.size(), p.names.size()) << "a name twice in the ZIP";

        ASSERT_TRUE(p.parts.count("[Content_Types].xml"));
        const std::string& types = p.parts.at("[Content_Types].xml");
        std::vector<std::string> extensions = AttributeValues(types, "Default", "Extension");
        std::vector<std::string> overrides = AttributeValues(types, "Override", "PartName");
        for (const std::string& name : p.names) {
            if (name == "[Content_Types].xml") continue;
            std::string extension = name.substr(name.rfind('.') + 1);
            bool typed = std::count(overrides.begin(), overrides.end(), "/" + name) != 0 ||
                         std::count(extensions.begin(), extensions.end(), extension) != 0;
            EXPECT_TRUE(typed) << name << " has no content type";
        }
        for (const std::string& part : overrides) EXPECT_TRUE(p.parts.count(part.substr(1))) << part;

        for (const auto& [name, bytes] : p.parts) {
            if (name.size() < 5 || name.substr(name.size() - 5) != ".rels") continue;
            // _rels/x.xml.rels belongs to x.xml.
            std::string folder = name.substr(0, name.find("_rels/"));
            std::string source = folder + name.substr(name.find("_rels/") + 6, name.size() - name.find("_rels/") - 11);
            std::set<std::string> ids;
            for (const Relationship& r : Relationships(bytes)) {
                EXPECT_TRUE(ids.insert(r.id).second) << name << ": " << r.id << " twice";
                EXPECT_TRUE(p.parts.count(ResolveTarget(source, r.target))) << name << ": " << r.target;
            }
        }
        for (const auto& [name, bytes] : p.parts) {
            if (SchemaFor(name) != "pml.xsd") continue;
            std::vector<std::string> ids = AttributeValues(bytes, "p:cNvPr", "id");
            EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size()) << name;
        }
        std::vector<std::string> slideIds = AttributeValues(p.parts.at("ppt/presentation.xml"), "p:sldId", "id");
        std::vector<std::string> masterIds =
            AttributeValues(p.parts.at("ppt/presentation.xml"), "p:sldMasterId", "id");
        for (const auto& [name, bytes] : p.parts)
            if (name.rfind("ppt/slideMasters/", 0) == 0 && SchemaFor(name) == "pml.xsd")
                for (const std::string& id : AttributeValues(bytes, "p:sldLayoutId", "id")) masterIds.push_back(id);
        EXPECT_EQ(std::set<std::string>(slideIds.begin(), slideIds.end()).size(), slideIds.size());
        EXPECT_EQ(std::set<std::string>(masterIds.begin(), masterIds.end()).size(), masterIds.size());

        // The text: each slide's own, after the text its master draws on it.
        Result text = Ppt7({"text", deck});
        ASSERT_EQ(text.status, 0) << text.err;
        std::string back;
        for (size_t i = 0; i < p.slides.size(); ++i) {
            if (i > 0) back += '\f';
            const std::string& slide = p.parts.at(p.slides[i]);
            if (slide.find("showMasterSp=\"0\"") == std::string::npos) {
                std::string rels = p.parts.at(p.slides[i].substr(0, p.slides[i].rfind('/')) + "/_rels/" +
                                              p.slides[i].substr(p.slides[i].rfind('/') + 1) + ".rels");
                for (const Relationship& r : Relationships(rels)) {
                    if (r.type.find("/slideLayout") == std::string::npos) continue;
                    std::string layout = ResolveTarget(p.slides[i], r.target);
                    std::string layoutRels = layout.substr(0, layout.rfind('/')) + "/_rels/" +
                                             layout.substr(layout.rfind('/') + 1) + ".rels";
                    for (const Relationship& m : Relationships(p.parts.at(layoutRels)))
                        back += PartText(p.parts.at(ResolveTarget(layout, m.target)), true);
                }
            }
            back += PartText(slide);
        }
        EXPECT_EQ(back, text.out);
    }
}

// The masters: one part each, with their objects once; a slide that hides
// its master's objects says so; the master's slide number and date are
// fields, on the master and on the slide that shows them.
TEST(Pptx, MastersAreWrittenOnceAndSlidesNameTheirOwn) {
    ScratchDir dir;
    Converted c;
    Convert(c, dir.Write("mastered.ppt", CompoundDeck(MasteredDeck())));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const Package& p = c.package;
    ASSERT_EQ(p.slides.size(), 3u);
    ASSERT_TRUE(p.parts.count("ppt/slideMasters/slideMaster1.xml"));
    ASSERT_TRUE(p.parts.count("ppt/slideMasters/slideMaster2.xml"));
    EXPECT_FALSE(p.parts.count("ppt/slideMasters/slideMaster3.xml"));
    const std::string& main = p.parts.at("ppt/slideMasters/slideMaster1.xml");
    EXPECT_EQ(PartText(main, true), "Company confidential\n");
    EXPECT_NE(main.find("<p:ph type=\"sldNum\"/>"), std::string::npos);
    EXPECT_NE(main.find("type=\"slidenum\""), std::string::npos);
    EXPECT_EQ(PartText(p.parts.at("ppt/slideMasters/slideMaster2.xml"), true), "Title master text\n");

    const std::string& first = p.parts.at(p.slides[0]);
    EXPECT_EQ(first.find("showMasterSp"), std::string::npos);
    EXPECT_NE(first.find("type=\"slidenum\""), std::string::npos) << "the slide shows its number as a field";
    EXPECT_EQ(first.find("Company confidential"), std::string::npos) << "the master's objects stay on the master";
    EXPECT_NE(first.find("<p:ph type=\"title\"/>"), std::string::npos);
    EXPECT_NE(first.find("<p:ph type=\"body\" idx=\"1\"/>"), std::string::npos);
    EXPECT_NE(p.parts.at("ppt/slides/_rels/slide2.xml.rels").find("slideLayout2.xml"), std::string::npos);
    EXPECT_NE(p.parts.at(p.slides[2]).find("showMasterSp=\"0\""), std::string::npos);
}

// A date placeholder's generated date and time are fields in the slide's
// text, each its own a:fld with the text it stood for (a space between
// them); a fixed date stays text.
TEST(Pptx, GeneratedDatesAndTimesAreFieldsAndFixedDatesText) {
    struct Case {
        const char* what;
        uint8_t autoDate, fixedDate;
        uint16_t dateFormat;
        std::vector<std::string> fields;  // the types of the slide's fields, in order
        const char* text;                 // that the slide's text holds, "" for none
    } cases[] = {
        {"a generated date", 1, 0, 0, {"datetime1", "slidenum"}, ""},
        {"a generated date and time", 1, 0, 7, {"datetime1", "datetime10", "slidenum"}, ""},
        {"a generated time", 1, 0, 10, {"datetime10", "slidenum"}, ""},
        {"a fixed date", 0, 1, 0, {"slidenum"}, "the first of May"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        test::PresentationPlan plan = MasteredDeck();
        plan.slides[0].headerFooter.autoDate = k.autoDate;
        plan.slides[0].headerFooter.fixedDate = k.fixedDate;
        plan.slides[0].headerFooter.dateFormat = k.dateFormat;
        plan.slides[0].dateText = "the first of May";
        ScratchDir dir;
        Converted c;
        Convert(c, dir.Write("dated.ppt", CompoundDeck(plan)));
        ASSERT_EQ(c.run.status, 0) << c.run.err;
        ASSERT_FALSE(c.package.slides.empty());
        const std::string& slide = c.package.parts.at(c.package.slides[0]);
        EXPECT_EQ(AttributeValues(slide, "a:fld", "type"), k.fields) << slide;
        if (*k.text != '\0') {
            EXPECT_NE(PartText(slide).find(k.text), std::string::npos) << slide;
        }
    }
}

// Where things go, in EMU: the frame's corner is the slide's top left, and
// 576 units are 914,400 EMU; a quarter turn is rot 270 degrees (turns are
// counter-clockwise on the page, DrawingML's clockwise).
TEST(Pptx, PlacesSizesAndTurnsInEmu) {
    test::PresentationPlan plan;
    plan.slides[0].frame.frame = {-2880, -2160, 2880, 2160};
    plan.slides[0].body = [](test::StreamWriter& w) {
        Form(w, 4095, {-2880, -2160, -2304, -1584}, Filled(kRed));
        Form(w, 4095, {-1500, -180, 1500, 180}, Filled(kBlue), 1440);
    };
    plan.mainMaster.frame.frame = {-2880, -2160, 2880, 2160};
    ScratchDir dir;
    Converted c;
    Convert(c, dir.Write("placed.ppt", CompoundDeck(plan)));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const Package& p = c.package;
    const std::string& pres = p.parts.at("ppt/presentation.xml");
    EXPECT_EQ(AttributeValues(pres, "p:sldSz", "cx"), std::vector<std::string>{"9144000"});
    EXPECT_EQ(AttributeValues(pres, "p:sldSz", "cy"), std::vector<std::string>{"6858000"});
    const std::string& slide = p.parts.at(p.slides[0]);
    EXPECT_EQ(AttributeValues(slide, "a:off", "x"), (std::vector<std::string>{"0", "2190750"}));
    EXPECT_EQ(AttributeValues(slide, "a:off", "y"), (std::vector<std::string>{"0", "3143250"}));
    EXPECT_EQ(AttributeValues(slide, "a:ext", "cx"), (std::vector<std::string>{"914400", "4762500"}));
    EXPECT_EQ(AttributeValues(slide, "a:xfrm", "rot"), (std::vector<std::string>{"", "16200000"}));
}

// Hostile decks convert in full; a damaged slide costs that slide only, as
// for the other outputs; a read stopped at the damage writes the slides
// before it; files that are no presentation write nothing; each with the
// status ppt7 text gives.
TEST(Pptx, DamagedAndForeignFilesGiveTheStatusesOfTheOtherOutputs) {
    ScratchDir dir;
    std::vector<std::string> texts = {"one", "two", "three", "four", "five"};
    std::string damaged = dir.Write("damaged.ppt", test::BuildCompoundFile(test::BuildWithDamagedSlide(TextDeck(texts), 2)));
    std::string foreign = dir.Write("notes.txt", std::string("not a presentation at all\n"));
    std::string replayed = dir.Write("replay.ppt", test::BuildCompoundFile(test::MasterReplay(300, 300)));
    std::string flood = dir.Write("flood.ppt", test::BuildCompoundFile(test::ParagraphMarkFlood(4, 20000)));
    struct Case {
        const char* what;
        std::string deck;
        std::vector<std::string> extra;
        int status;
        size_t slides;  // in the package; 0: none written
    } cases[] = {
        {"a master of 300 shapes under 300 slides", replayed, {}, 0, 300},
        {"frames of 20,000 empty paragraphs", flood, {}, 0, 1},
        {"a damaged slide", damaged, {}, 7, 4},
        {"stopped at the damage", damaged, {"--no-salvage"}, 7, 2},
        {"not a presentation", foreign, {}, 0, 0},
        {"no such file", dir / "missing.ppt", {}, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<std::string> textArgs = {"text", k.deck};
        textArgs.insert(textArgs.end(), k.extra.begin(), k.extra.end());
        Result text = Ppt7(textArgs);
        Converted c;
        Convert(c, k.deck, k.extra);
        EXPECT_EQ(c.run.status, text.status) << c.run.err;
        if (k.status != 0 || k.slides != 0) {
            EXPECT_EQ(c.run.status, k.status);
        } else {
            EXPECT_NE(c.run.status, 0);
        }
        if (k.slides == 0) {
            EXPECT_FALSE(c.package.opened) << "nothing is written";
            continue;
        }
        ASSERT_TRUE(c.package.opened) << c.package.error;
        EXPECT_EQ(c.package.slides.size(), k.slides);
        if (SchemaDirectory().empty()) continue;
        for (const std::string& slide : c.package.slides) {
            EXPECT_EQ(SchemaErrors("pml.xsd", c.package.parts.at(slide)), "") << slide;
        }
    }
}

// batch --to pptx: a package a deck, named as the batch names results, the
// damaged one with the slides it read.
TEST(Pptx, BatchWritesAPackageADeck) {
    ScratchDir dir;
    std::string good = dir.Write("good.ppt", CompoundDeck(TextDeck({"fine", "also fine"})));
    std::string damaged = dir.Write(
        "damaged.ppt",
        test::BuildCompoundFile(test::BuildWithDamagedSlide(TextDeck({"one", "two", "three", "four"}), 2)));
    Result r = Ppt7({"batch", "--to", "pptx", "--no-progress", "--out", dir / "out", good, damaged});
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.err.find("2 files: 1 converted, 1 damaged, 0 failed"), std::string::npos) << r.err;
    Package fine = ReadPackage(dir / "out/good.pptx");
    ASSERT_EQ(fine.slides.size(), 2u) << fine.error;
    EXPECT_EQ(PartText(fine.parts.at(fine.slides[1])), "also fine\n");
    Package lost = ReadPackage(dir / "out/damaged.pptx");
    EXPECT_EQ(lost.slides.size(), 3u) << lost.error;
    std::string manifest = ReadFile(dir / "out/manifest.jsonl");
    EXPECT_NE(manifest.find("\"output\":\"" + (dir / "out/damaged.pptx") + "\""), std::string::npos) << manifest;
}

// The pixels of a PNG, decoded by cairo.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};
Pixels Decode(const std::vector<uint8_t>& png) {
    struct Cursor {
        const std::vector<uint8_t>* bytes;
        size_t at = 0;
    } cursor{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* c = static_cast<Cursor*>(closure);
            if (c->at + length > c->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, c->bytes->data() + c->at, length);
            c->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &cursor);
    Pixels out;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(s);
        out.width = cairo_image_surface_get_width(s), out.height = cairo_image_surface_get_height(s);
        int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                out.argb.push_back(reinterpret_cast<const uint32_t*>(data + y * stride)[x] | 0xFF000000u);
    }
    cairo_surface_destroy(s);
    return out;
}

// The share of pixels whose colour differs by more than a quarter in some channel.
double Differing(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height || a.argb.empty()) return 1;
    size_t differ = 0;
    for (size_t i = 0; i < a.argb.size(); ++i)
        for (int shift : {0, 8, 16})
            if (std::abs(int((a.argb[i] >> shift) & 0xFF) - int((b.argb[i] >> shift) & 0xFF)) > 64) {
                ++differ;
                break;
            }
    return double(differ) / a.argb.size();
}

// The slides of a package read back (under the objects of the master each
// shows) and drawn by the renderer as PNGs at 96 pixels an inch, one a slide;
// what the renderer warns of in `warnings`.
// The relationships part of a part.
std::string RelsName(const std::string& part) {
    return part.substr(0, part.rfind('/')) + "/_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
}

std::vector<std::vector<uint8_t>> DrawPackage(const Package& package, std::vector<std::string>& warnings) {
    const std::string& pres = package.parts.at("ppt/presentation.xml");
    host::Rect frame{0, 0, static_cast<int32_t>(std::stod(AttributeValues(pres, "p:sldSz", "cx").at(0)) / 1587.5),
                     static_cast<int32_t>(std::stod(AttributeValues(pres, "p:sldSz", "cy").at(0)) / 1587.5)};
    std::vector<std::string> media;
    std::vector<host::Slide> slides;
    for (size_t i = 0; i < package.slides.size(); ++i) {
        const std::string& name = package.slides[i];
        const std::string& xml = package.parts.at(name);
        const std::string& rels = package.parts.at(RelsName(name));
        host::Slide slide = ReadSlideBack(xml, rels, frame, media);
        if (xml.find("showMasterSp=\"0\"") == std::string::npos) {
            for (const Relationship& r : Relationships(rels)) {
                if (r.type.find("/slideLayout") == std::string::npos) continue;
                std::string layout = ResolveTarget(name, r.target);
                for (const Relationship& m : Relationships(package.parts.at(RelsName(layout)))) {
                    std::string master = ResolveTarget(layout, m.target);
                    host::Slide drawn = ReadSlideBack(package.parts.at(master), package.parts.at(RelsName(master)),
                                                      frame, media, true);
                    slide.objects.insert(slide.objects.begin(), drawn.objects.begin(), drawn.objects.end());
                }
            }
        }
        slide.number = static_cast<int>(i) + 1;
        slides.push_back(std::move(slide));
    }
    std::shared_ptr<const cli::RenderLibrary> library = cli::RenderLibrary::Load(PPT7_FILTER_SO);
    render::RenderSettings settings;
    settings.format = render::Format::Png;
    settings.name = "back";
    std::map<std::string, std::vector<uint8_t>> drawn;
    auto pictures = [&](const host::PictureEvent& p) {
        if (p.dataPosition >= media.size() || !package.parts.count(media[p.dataPosition])) return std::vector<uint8_t>{};
        const std::string& bytes = package.parts.at(media[p.dataPosition]);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    std::unique_ptr<render::DeckRenderer> renderer = library->Create(
        settings, pictures,
        [&](const std::string& file, const std::vector<uint8_t>& bytes) {
            drawn[file] = bytes;
            return true;
        },
        [&](const std::string& message) { warnings.push_back(message); });
    for (const host::Slide& slide : slides) renderer->AddSlide(slide);
    EXPECT_TRUE(renderer->Finish());
    std::vector<std::vector<uint8_t>> out;
    for (const auto& [file, bytes] : drawn) out.push_back(bytes);  // back-001.png, back-002.png, ...
    return out;
}

// The shapes and text frames of the written slides, read back into the
// slide model and drawn by the renderer, give the pixels of the deck drawn
// directly: fewer than one pixel in 20,000 differs (an arrowhead left out is
// some 250 of the 691,200).
TEST(Pptx, SlidesReadBackDrawAsTheDeckDraws) {
    std::vector<DeckCase> all = Bodies();
    // Arcs and pattern fills are left out: the slide model has no way to say
    // "filled, not stroked" of a path, nor patterns but as bits.
    std::vector<DeckCase> cases;
    for (const DeckCase& c : all)
        if (std::string(c.what).find("arc") == std::string::npos && std::string(c.what).find("pattern") == std::string::npos)
            cases.push_back(c);
    test::PresentationPlan plan;
    plan.pictures = DeckPictures();
    plan.mainMaster.style.fillColour = kWhite;
    plan.slides.resize(cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        plan.slides[i].body = cases[i].body;
    }
    ScratchDir dir;
    std::string deck = dir.Write("deck.ppt", CompoundDeck(plan));
    Result direct = Ppt7({"render", deck, "--format", "png", "-o", dir / "direct"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    Converted c;
    Convert(c, deck);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    ASSERT_EQ(c.package.slides.size(), cases.size());

    std::vector<std::string> warnings;
    std::vector<std::vector<uint8_t>> back = DrawPackage(c.package, warnings);
    ASSERT_EQ(back.size(), cases.size());
    EXPECT_EQ(warnings, std::vector<std::string>{});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        char name[32];
        std::snprintf(name, sizeof name, "-%03zu.png", i + 1);
        std::string bytes = ReadFile(dir / ("direct/deck" + std::string(name)));
        Pixels want = Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        Pixels got = Decode(back[i]);
        ASSERT_GT(want.width, 0);
        EXPECT_LT(Differing(want, got), 0.00005) << "slide " << i + 1;
    }
}

// A metafile that holds only a bitmap is shown by its bitmap as a PNG,
// stretched into where the bitmap lies in the metafile's window (and cut
// where the frame crops into it); the metafile is kept beside it. A
// metafile that draws more stays the picture.
TEST(Pptx, MetafilesOfOnlyABitmapAreShownByTheBitmapAsPng) {
    ScratchDir dir;
    Converted c;
    Convert(c, dir.Write("shapes.ppt", CompoundDeck(ShapeDeck())));
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    std::vector<DeckCase> bodies = Bodies();
    size_t slide = 0;
    while (slide < bodies.size() && std::string(bodies[slide].what).rfind("metafiles", 0) != 0) ++slide;
    ASSERT_LT(slide, c.package.slides.size());
    const std::string& name = c.package.slides[slide];
    const std::string& xml = c.package.parts.at(name);
    std::map<std::string, std::string> targets;
    std::set<std::string> related;
    for (const Relationship& r : Relationships(c.package.parts.at(RelsName(name)))) {
        targets[r.id] = ResolveTarget(name, r.target);
        related.insert(ResolveTarget(name, r.target));
    }
    std::vector<std::string> blips = AttributeValues(xml, "a:blip", "r:embed");
    std::vector<std::string> insets = AttributeValues(xml, "a:fillRect", "l");
    struct Case {
        const char* what;
        const char* extension;
        uint32_t topLeft, bottomSecond;  // the PNG's pixels (0, 0) and (1, 1), ARGB as Decode reads them
    } cases[] = {
        {"only a bitmap", ".png", 0xFFFF0000, 0xFFFFFFFF},
        {"only a bitmap, cropped", ".png", 0xFFFF0000, 0xFFFFFFFF},
        {"a masked bitmap", ".png", 0xFFFF0000, 0xFF000000},  // white made clear: read back black
        {"a bitmap and a rectangle", ".wmf", 0, 0},
    };
    ASSERT_EQ(blips.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& k = cases[i];
        SCOPED_TRACE(k.what);
        const std::string& media = targets[blips[i]];
        ASSERT_GE(media.size(), 4u);
        EXPECT_EQ(media.substr(media.size() - 4), k.extension);
        if (std::string(k.extension) != ".png") continue;
        Pixels png = Decode(std::vector<uint8_t>(c.package.parts[media].begin(), c.package.parts[media].end()));
        ASSERT_EQ(png.width, 4);
        ASSERT_EQ(png.height, 2);
        EXPECT_EQ(png.argb[0], k.topLeft);
        EXPECT_EQ(png.argb[5], k.bottomSecond);
    }
    // The metafiles are kept beside their PNGs.
    size_t metafiles = 0;
    for (const std::string& target : related) metafiles += target.size() > 4 && target.substr(target.size() - 4) == ".wmf";
    EXPECT_EQ(metafiles, 3u);
    // The bitmap lies from 10 to 90 across the window of 100, from 20 to 80 down;
    // a crop of a quarter of the frame cuts into it from the left.
    const std::string uncropped = "<a:stretch><a:fillRect l=\"10000\" t=\"20000\" r=\"10000\" b=\"20000\"/>";
    EXPECT_NE(xml.find(uncropped), std::string::npos) << xml;
    EXPECT_NE(xml.find("<a:srcRect l=\"18750\"/><a:stretch><a:fillRect t=\"20000\" r=\"13333\" b=\"20000\"/>"),
              std::string::npos)
        << xml;
    // The masked bitmap fills its window; the metafile that draws more fills its box.
    EXPECT_EQ(insets, (std::vector<std::string>{"10000", "", "", ""}));
}

// The sample read back draws as the sample: its slides over their masters.
TEST(Pptx, TheSampleReadBackDrawsAsTheSample) {
    std::string sample = test::CorpusFile("PPT95.ppt");
    if (sample.empty()) GTEST_SKIP() << "the sample presentation is absent";
    ScratchDir dir;
    Result direct = Ppt7({"render", sample, "--format", "png", "-o", dir / "direct"});
    ASSERT_EQ(direct.status, 0) << direct.err;
    Converted c;
    Convert(c, sample);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    std::vector<std::string> warnings;
    std::vector<std::vector<uint8_t>> back = DrawPackage(c.package, warnings);
    ASSERT_EQ(back.size(), 42u);
    // Only the stand-in faces of missing fonts, as the direct drawing warns of them.
    for (const std::string& w : warnings) EXPECT_NE(w.find(" is drawn with "), std::string::npos) << w;
    for (size_t i = 0; i < back.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "PPT95-%03zu.png", i + 1);
        std::string bytes = ReadFile(dir / ("direct/" + std::string(name)));
        Pixels want = Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_GT(want.width, 0) << name;
        EXPECT_LT(Differing(want, Decode(back[i])), 0.00005) << "slide " << i + 1;
    }
}

// The sample's properties and PowerPoint's own picture of its first slide,
// as the package's thumbnail.
TEST(Pptx, TheSampleKeepsItsPropertiesAndThumbnail) {
    std::string sample = test::CorpusFile("PPT95.ppt");
    if (sample.empty()) GTEST_SKIP() << "the sample presentation is absent";
    Converted c;
    Convert(c, sample);
    ASSERT_EQ(c.run.status, 0) << c.run.err;
    const Package& p = c.package;
    const std::string& core = p.parts.at("docProps/core.xml");
    EXPECT_NE(core.find("<dc:title>An XML Introduction</dc:title>"), std::string::npos) << core;
    EXPECT_NE(core.find("<dc:creator>Ian S. Graham</dc:creator>"), std::string::npos) << core;
    EXPECT_NE(core.find(">1999-08-24T01:02:06Z</dcterms:created>"), std::string::npos) << core;
    EXPECT_NE(p.parts.at("docProps/app.xml").find("<Slides>42</Slides>"), std::string::npos);
    EXPECT_NE(p.parts.at("_rels/.rels").find("Target=\"docProps/thumbnail.png\""), std::string::npos);
    ASSERT_TRUE(p.parts.count("docProps/thumbnail.png"));
    const std::string& png = p.parts.at("docProps/thumbnail.png");
    Pixels thumbnail = Decode(std::vector<uint8_t>(png.begin(), png.end()));
    EXPECT_EQ(thumbnail.width, 160);
    EXPECT_EQ(thumbnail.height, 120);
    EXPECT_EQ(p.slides.size(), 42u);
}

TEST(Pptx, ReadsStandardInputAndRefusesAnUnwritablePathOrAMissingModule) {
    ScratchDir dir;
    test::Bytes deck = CompoundDeck(TextDeck({"from a pipe"}));
    std::string file = dir.Write("deck.ppt", deck);
    Result piped = RunProgram("/bin/sh", {"-c", std::string("'") + PPT7_CLI + "' pptx - -o '" + (dir / "in.pptx") +
                                                   "' < '" + file + "'"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    Package p = ReadPackage(dir / "in.pptx");
    ASSERT_EQ(p.slides.size(), 1u);
    EXPECT_EQ(PartText(p.parts.at(p.slides[0])), "from a pipe\n");

    Result refused = Ppt7({"pptx", file, "-o", dir / "no/such/dir/out.pptx"});
    EXPECT_EQ(refused.status, 8) << refused.err;
    EXPECT_NE(refused.err.find("out.pptx"), std::string::npos) << refused.err;

    // Without its module the command says so, and other subcommands never load it.
    Result unloaded = RunProgram(PPT7_CLI, {"pptx", file, "-o", dir / "none.pptx"}, "", {"PPT7_PPTX=/no/such.so"});
    EXPECT_EQ(unloaded.status, 9) << unloaded.err;
    EXPECT_NE(unloaded.err.find("cannot load the package writer"), std::string::npos) << unloaded.err;
    Result text = RunProgram(PPT7_CLI, {"text", file}, "", {"PPT7_PPTX=/no/such.so"});
    EXPECT_EQ(text.status, 0) << text.err;
}

}  // namespace
}  // namespace ppt7::clitest
