// The catalogue of representative decks: the seed corpus of the fuzz targets
// and the decks the robustness tests sweep over.
//
// Between them the decks hold every record kind the filter reads: form
// shapes, lines, arcs and polygons with their points; every fill kind
// (pattern, shading, picture fill, picture shape, also as a background);
// text with character and paragraph runs of every kind (bullets, fonts by
// index and by reference, colours, sizes, switches, offsets, indent levels,
// spacing), tabs, line and paragraph breaks and double-byte characters;
// rulers with tab stops, reserved font and ruler slots; masters with
// placeholders for date, slide number and footer; header and footer texts;
// an empty slide list; and each of them in both byte orders.
//
// Header-only, so that the tests and the seed generator share it without a
// build change.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::seeds {

using namespace ppt7::test;

struct NamedDeck {
    std::string name;
    PresentationPlan plan;
};

// A text frame with runs of every kind over "Title\r" "line\vtab\tend".
inline TextFramePlan RichText() {
    TextFramePlan t;
    t.text = "Title\rline\x0btab\tend\r";
    CharRunFields bold;
    bold.count = 6;
    bold.styleBits = 0x17;
    bold.colour = 0x02000000;
    bold.size = 32;
    CharRunFields byRef;
    byRef.count = 10;
    byRef.fontRef = -1;
    byRef.charOffset = 30;
    byRef.code64Value = 7;
    byRef.colour = 0x00336699;
    CharRunFields sub;
    sub.count = 4;
    sub.fontRef = -4;
    sub.charOffset = -25;
    t.charRuns = {bold, byRef, sub};
    ParaRunFields first;
    first.count = 6;
    first.bulletBits = 0xFF;
    first.bulletChar = 0x95;
    first.bulletFontIndex = 1;
    first.bulletFontRef = 2;
    first.bulletSize = 75;
    first.bulletColour = 0x01000000;
    first.alignment = 1;
    first.lineSpacing = -10;
    first.spaceBefore = 50;
    first.spaceAfter = -3;
    ParaRunFields second;
    second.count = 14;
    second.bulletBits = 0x01;
    second.indentLevel = 2;
    second.alignment = 3;
    second.bulletFontRef = 4;
    t.paraRuns = {first, second};
    t.flagsV = 0x0301;
    t.flagsW = 0x0254;
    t.rulerIndex = 1;
    return t;
}

// Shapes of several forms, with every fill kind but the picture shape.
inline void ShapesBody(StreamWriter& w) {
    const uint32_t forms[] = {1, 2, 5, 9, 10, 13, 14, 0x4009, 0x7010};
    int32_t x = 100;
    uint8_t fill = 1;
    for (uint32_t form : forms) {
        ShapeFields s;
        s.shapeKind = form;
        s.adjust = 5400;
        s.frame = Rect{x, 200, x + 600, 900};
        s.rotation = form == 5 ? 1440 : 0;
        s.flip = form == 9 ? 1 : 0;
        Shape(w, s);
        StyleFields st;
        st.fillKind = fill;
        st.fillParam = fill == 4 ? 12 : fill == 5 ? 0x00FE0006 : 0;
        st.fillColour = 0x01000002;
        st.fillBackColour = 0x00FF8040;
        st.lineDash = static_cast<uint8_t>(form % 5);
        st.lineWidth = static_cast<uint8_t>(form % 11);
        Style(w, st);
        fill = static_cast<uint8_t>(fill % 6 + 1);
        x += 700;
    }
    Line(w, 0, 0, 5000, 4000);
    LineEnds(w, 0, 4);  // an arrowhead at the end, as real connectors have
    Style(w, StyleFields{});
    Arc(w, Rect{100, 100, 900, 700}, 16 * 30, 16 * 200, 16 * 45);
    LineEnds(w, 4, 4);
    Style(w, StyleFields{});
    // A polygon's points follow its style atom.
    Polygon(w, Rect{0, 0, 100, 100}, Rect{1000, 1000, 2000, 1800}, 5, true);
    Style(w, StyleFields{});
    PolygonPointsRecord(w, {{0, 0}, {100, 0}, {100, 100}, {50, 150}, {0, 100}});
}

// A picture shape: a shape atom carrying the picture flag, its style, the
// crop and the picture reference.
inline void PictureShapeBody(StreamWriter& w) {
    ShapeFields s;
    s.frame = Rect{500, 500, 1500, 1300};
    s.pictureFlag = 1;
    Shape(w, s);
    Style(w, StyleFields{});
    Crop(w, 1000, 0, 2000, 500);
    PictureRef(w, 0);
}

inline void TextBody(StreamWriter& w) {
    ShapeFields s;
    s.frame = Rect{300, 300, 3000, 1500};
    s.rotation = 16 * 90;
    s.textFlag = 1;
    Shape(w, s);
    Style(w, StyleFields{});
    TextContainer(w, RichText());
}

// A master placeholder (3010) of `kind` holding a text frame.
inline void PlaceholderObject(StreamWriter& w, uint8_t kind, const std::string& text) {
    w.Begin(3010);
    Placeholder(w, kind);
    ShapeFields s;
    s.frame = Rect{100, 4000, 2000, 4300};
    Shape(w, s);
    Style(w, StyleFields{});
    TextFramePlan t;
    t.text = text;
    TextContainer(w, t);
    w.End();
}

inline void MasterPlaceholders(StreamWriter& w) {
    PlaceholderObject(w, 6, "*date*");
    PlaceholderObject(w, 7, "#");
    PlaceholderObject(w, 8, "*footer*");
    PlaceholderObject(w, 1, "title placeholder");
}

inline PresentationPlan BaseDeck() {
    PresentationPlan p;
    p.fonts = {FontPlan{"Arial", 0, false}, FontPlan{"Wingdings", 2, false}, FontPlan{"", 0, true},
               FontPlan{"MS Gothic", 128, false}};
    p.pictures = {Bytes(40, 0x5A), Bytes(7, 0x11)};
    RulerPlan tabs;
    tabs.words = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 0, 3, 4};
    tabs.tabs = {{100, 0}, {200, 1}, {300, 2}, {400, 7}};
    RulerPlan reserved;
    reserved.reserved = true;
    p.rulers = {RulerPlan{}, tabs, reserved};
    return p;
}

inline std::vector<NamedDeck> Decks() {
    std::vector<NamedDeck> decks;

    {  // Shapes of every form and fill, on a slide that shows its master.
        PresentationPlan p = BaseDeck();
        p.slides[0].showMasterObjects = true;
        p.slides[0].body = ShapesBody;
        p.mainMaster.body = [](StreamWriter& w) {
            Line(w, 10, 10, 20, 20);
            Style(w, StyleFields{});
        };
        decks.push_back({"shapes", p});
    }
    {  // Rich text on a turned shape, then a second slide with plain text.
        PresentationPlan p = BaseDeck();
        p.slides[0].body = TextBody;
        SlidePlan second;
        second.identifier = 257;
        second.body = [](StreamWriter& w) {
            TextFramePlan t;
            t.text = "plain";
            TextContainer(w, t);
        };
        p.slides.push_back(second);
        decks.push_back({"text", p});
    }
    {  // Double-byte text with a font of a double-byte character set.
        PresentationPlan p = BaseDeck();
        p.slides[0].body = [](StreamWriter& w) {
            TextFramePlan t;
            t.text =
                "\x82\xa0\x82\xa2"
                "a\x82";
            CharRunFields run;
            run.count = 6;
            run.fontIndex = 3;
            t.charRuns = {run};
            TextContainer(w, t);
        };
        decks.push_back({"double_byte", p});
    }
    {  // Pictures: a picture shape, a picture fill, and a picture-shape background.
        PresentationPlan p = BaseDeck();
        p.slides[0].style.fillKind = 7;
        p.slides[0].followMasterBackground = false;
        p.slides[0].body = [](StreamWriter& w) {
            Crop(w, 0, 100, 0, 100);
            PictureRef(w, 1);
            PictureShapeBody(w);
            ShapeFields s;
            s.frame = Rect{0, 0, 400, 400};
            Shape(w, s);
            StyleFields fill;
            fill.fillKind = 6;
            fill.fillParam = 1;
            Style(w, fill);
            Shape(w, s);
            Style(w, fill);
        };
        decks.push_back({"pictures", p});
    }
    {  // Master placeholders with header and footer texts, on three slides.
        PresentationPlan p = BaseDeck();
        p.mainMaster.body = MasterPlaceholders;
        for (int i = 0; i < 3; ++i) {
            SlidePlan s;
            s.identifier = 256 + static_cast<uint32_t>(i);
            s.showMasterObjects = true;
            s.withHeaderFooter = true;
            s.headerFooter = HeaderFooterFields{1, static_cast<uint8_t>(i == 0), 3, 1, 1, 0, 1};
            s.dateText = "1 May 1996";
            s.footerText = "footer text";
            s.followMasterScheme = i != 1;
            p.slides.push_back(s);
        }
        p.slides.erase(p.slides.begin());
        decks.push_back({"placeholders", p});
    }
    {  // A slide on the second master, with a background of its own.
        PresentationPlan p = BaseDeck();
        p.slides[0].masterRef = 0x80000001;
        p.slides[0].showMasterObjects = true;
        p.secondMaster.style.fillKind = 5;
        p.secondMaster.style.fillParam = 0x01000102;
        p.secondMaster.body = [](StreamWriter& w) {
            ShapeFields s;
            s.frame = Rect{0, 0, 100, 100};
            Shape(w, s);
            Style(w, StyleFields{});
        };
        decks.push_back({"second_master", p});
    }
    {  // No slides: the master list is drawn as the only page.
        PresentationPlan p = BaseDeck();
        p.slideListAtomValue = 0;
        p.withSecondMaster = false;
        p.mainMaster.body = MasterPlaceholders;
        decks.push_back({"empty_slide_list", p});
    }
    {  // Records the walks pass over or skip whole: containers skipped by
       // length (1008, 3012), always-skipped types also as containers, text
       // atoms outside a header/footer, records that end a picture shape's
       // search, an unknown type above the highest known one.
        PresentationPlan p = BaseDeck();
        p.slides[0].body = [](StreamWriter& w) {
            const uint32_t skipped[] = {1008, 3012, 3037, 4017, 4006, 4008, 4012, 4026};
            for (uint32_t type : skipped) {
                w.Begin(type);
                Shape(w, ShapeFields{});
                w.End();
            }
            TextAtom(w, "loose text");
            ShapeFields s;
            s.pictureFlag = 1;
            Shape(w, s);
            Style(w, StyleFields{});
            w.AtomBytes(4075, Bytes(4, 0));
            w.AtomBytes(4032, Bytes(4, 0));
            w.AtomBytes(4047, Bytes(4, 0));
            w.AtomBytes(5999, Bytes(8, 0));
            Shape(w, ShapeFields{});
            Style(w, StyleFields{});
        };
        decks.push_back({"passed_over", p});
    }
    {  // The smallest whole presentation.
        PresentationPlan p;
        decks.push_back({"minimal", p});
    }

    // Every deck in the other byte order as well.
    size_t little = decks.size();
    for (size_t i = 0; i < little; ++i) {
        NamedDeck big = decks[i];
        big.name += "_be";
        big.plan.order = Order::Big;
        decks.push_back(big);
    }
    return decks;
}

// The stream of a catalogue deck. Real files hold more records after the
// master list (notes, an end atom); the scan at open relies on one when the
// last master's style atom is not its last child, so every deck ends with an
// end atom after its document container.
inline Bytes BuildDeck(const PresentationPlan& plan) {
    Bytes stream = BuildPresentation(plan);
    StreamWriter end(plan.order);
    end.Header(1002, 0, 0);
    stream.insert(stream.end(), end.bytes().begin(), end.bytes().end());
    return stream;
}

// The properties of the compound seeds.
inline PropertyPlan SeedProperties() {
    PropertyPlan p;
    p.title = "Plan";
    p.subject = "Subject";
    p.author = "Author";
    p.keywords = "k1 k2";
    p.comments = "comments";
    p.template_ = "template";
    p.lastAuthor = "Last";
    p.revision = "7";
    return p;
}

}  // namespace ppt7::seeds
