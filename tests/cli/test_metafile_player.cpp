// The renderer's metafile player: metafiles built record by record, a
// slide each, drawn to PNG and looked at where each record must (and must
// not) leave ink. Every metafile has a window of 100 x 100 units shown at
// 2 pixels a unit (picture_deck.h); what a metafile does not draw on shows
// the grey paper.
#include <functional>

#include "picture_deck.h"
#include "support/metafile_builder.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;
using test::MetafileBuilder;

// COLORREFs (0x00BBGGRR) and the pixels they give.
constexpr uint32_t kRedRef = 0x0000DC, kBlueRef = 0xC80000, kGreenRef = 0x00A000, kBlackRef = 0, kWhiteRef = 0xFFFFFF;
// Each pixel is its COLORREF taken apart from the low byte up: 0x0000DC has 0xDC = 220 in the red
// byte, and 0xC80000 has 0xC8 = 200 in the blue one. A change to one list needs the same change in
// the other.
constexpr Rgb kRed{220, 0, 0}, kBlue{0, 0, 200}, kGreen{0, 160, 0}, kBlack{0, 0, 0}, kWhite{255, 255, 255};

// Record functions.
constexpr uint16_t kRectangle = 0x041B, kEllipse = 0x0418, kRoundRect = 0x061C, kPie = 0x081A, kChord = 0x0830,
                   kArc = 0x0817, kMoveTo = 0x0214, kLineTo = 0x0213, kPolyline = 0x0325, kPolyPolygon = 0x0538,
                   kSetPolyFillMode = 0x0106, kSetBkMode = 0x0102, kSetBkColor = 0x0201, kSetTextColor = 0x0209,
                   kSetTextAlign = 0x012E, kExtTextOut = 0x0A32, kIntersectClip = 0x0416, kExcludeClip = 0x0415,
                   kSaveDC = 0x001E, kRestoreDC = 0x0127, kSelectObject = 0x012D, kDeleteObject = 0x01F0,
                   kDibPatternBrush = 0x0142, kPatBlt = 0x061D, kDibBitBlt = 0x0940, kSetPixel = 0x041F,
                   kSetWindowExt = 0x020C;
// A raster operation is 32 bits wide. Where a case passes one through Record it has to be split
// into two 16-bit words, low word first, as in kPatCopy & 0xFFFF, kPatCopy >> 16.
constexpr uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086, kSrcInvert = 0x00660046,
                   kNotSrcCopy = 0x00330008, kPatCopy = 0x00F00021, kDstInvert = 0x00550009;

// A metafile of the window 0, 0 - 100, 100 with a null pen and a brush of
// `fill` selected (objects 0 and 1), then `draw`.
Bytes Filled(uint32_t fill, const std::function<void(MetafileBuilder&)>& draw) {
    MetafileBuilder m;
    // A metafile gives a new object the lowest free index. With the pen at 0 and the brush at 1,
    // the first object that `draw` makes is number 2, which is why the callbacks below select 2.
    m.Window(0, 0, 100, 100).Pen(5, 0, 0, 0).Brush(0, fill, 0, 1);
    draw(m);
    return m.Build();
}

// A 24-bit DIB of 2 x 2 pixels, all of one COLORREF.
Bytes SolidDib(uint32_t colour) {
    Bytes pixels;
    for (int row = 0; row < 2; ++row) {
        // DIB pixels are stored blue, green, red, so the COLORREF's high byte goes first. Two
        // pixels make 6 bytes, which the padding below brings to the multiple of 4 that a DIB row
        // must have.
        for (int x = 0; x < 2; ++x)
            pixels.insert(pixels.end(), {static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                         static_cast<uint8_t>(colour)});
        pixels.insert(pixels.end(), {0, 0});  // each row padded to 8 bytes
    }
    return test::MakeDib(2, 2, 24, {}, pixels);
}

// The parameters of DIBCreatePatternBrush: BS_DIBPATTERN, DIB_RGB_COLORS, the DIB.
Bytes PatternBrush(const Bytes& dib) {
    Bytes out;
    out.reserve(4 + dib.size());
    // The two parameters are little-endian words, 5 and 0, so they take four bytes ahead of the
    // DIB's header.
    for (uint8_t b : {5, 0, 0, 0}) out.push_back(b);
    for (uint8_t b : dib) out.push_back(b);
    return out;
}

struct Probe {
    // A point counted 0 to 100 across and down the picture, whatever window the metafile sets:
    // under a window of 200 x 200, the record's x = 50 is found at u = 25.
    double u, v;
    Rgb colour;
    const char* what;
};
// A share of a square's pixels near a colour, between `least` and `most`.
struct Area {
    double u, v, w, h;
    Rgb colour;
    // Both bounds are inclusive shares from 0 to 1. A pair of 1, 1 demands that the whole area has
    // the colour, while text and hatches get a wide range, since their exact ink depends on how
    // they are rasterised.
    double least, most;
    const char* what;
};
// One metafile and what its slide must show. `areas` has a default so that a case of probes alone
// can leave it out.
struct Case {
    const char* name;
    Bytes metafile;
    std::vector<Probe> probes;
    std::vector<Area> areas = {};
};

// Builds the whole table. A case's place in it decides its slide, case i being slide i + 1, so
// cases may be added anywhere without renumbering.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    // At 2 pixels a unit, u = 20.5 is one pixel inside the left edge at 20: the fill has to reach
    // the edge by itself, as the null pen adds nothing there.
    cases.push_back({"a solid brush fills a rectangle, a null pen draws no outline",
                     Filled(kRedRef, [](MetafileBuilder& m) { m.Box(kRectangle, 20, 20, 80, 80); }),
                     {{50, 50, kRed, "inside"}, {20.5, 50, kRed, "on the edge"}, {10, 10, kPaper, "outside"}}});
    {
        MetafileBuilder m;  // a new device context's pen is black and its brush white
        // Filled is not used here because it selects a pen and a brush of its own, and this case
        // is about what is drawn when nothing has been selected.
        m.Window(0, 0, 100, 100).Box(kRectangle, 20, 20, 80, 80);
        cases.push_back({"the stock pen and brush: a black outline round white",
                         m.Build(),
                         {{50, 50, kWhite, "inside"}, {20, 50, kBlack, "the outline"}, {10, 10, kPaper, "outside"}}});
    }
    // The ellipse has its centre at 50, 50 and a radius of 30. The point 22, 22 is about 39.6 from
    // the centre and so outside, while 50, 22 is 28 from it and so inside.
    cases.push_back({"an ellipse fills its box but its corners",
                     Filled(kRedRef, [](MetafileBuilder& m) { m.Box(kEllipse, 20, 20, 80, 80); }),
                     {{50, 50, kRed, "the middle"}, {22, 22, kPaper, "a corner of its box"}, {50, 22, kRed, "the top"}}});
    // The parameters stand in file order, last argument first: corner height and width 30, then
    // bottom, right, top, left. The corner arc has its centre at 35, 35 and a radius of 15, and
    // 21, 21 is about 19.8 away from it, so it stays clear.
    cases.push_back({"a round rectangle rounds its corners only",
                     Filled(kRedRef, [](MetafileBuilder& m) { m.Record(kRoundRect, {30, 30, 80, 80, 20, 20}); }),
                     {{50, 50, kRed, "the middle"}, {21, 21, kPaper, "a corner"}, {50, 21, kRed, "the top edge"}}});
    for (int mode : {1, 2}) {
        // Two squares overlapping in 40..60: ALTERNATE leaves the overlap out, WINDING fills it.
        Bytes m = Filled(kRedRef, [mode](MetafileBuilder& b) {
            b.Record(kSetPolyFillMode, {mode});
            // Two polygons of four points each, then the points as x, y. Both squares run the same
            // way round, so the overlap has a winding number of 2: not zero, hence filled by
            // WINDING, but even, hence left out by ALTERNATE. Squares of opposite directions would
            // cancel to 0 and both modes would look alike.
            b.Record(kPolyPolygon, {2, 4, 4, 10, 10, 60, 10, 60, 60, 10, 60, 40, 40, 90, 40, 90, 90, 40, 90});
        });
        cases.push_back({mode == 1 ? "a poly-polygon of the alternate fill mode leaves the overlap clear"
                                   : "a poly-polygon of the winding fill mode fills the overlap",
                         m,
                         {{20, 20, kRed, "the first square"},
                          {80, 80, kRed, "the second square"},
                          {50, 50, mode == 1 ? kPaper : kRed, "the overlap"},
                          {80, 20, kPaper, "outside both"}}});
    }
    cases.push_back({"a hatched brush draws its lines and leaves the rest clear in the transparent mode",
                     Filled(0, [](MetafileBuilder& m) {
                         // Mode 1 is TRANSPARENT. A new device context starts in the opaque mode,
                         // where the gaps of a hatched brush are filled with the background colour
                         // and the paper would not show between the lines.
                         m.Record(kSetBkMode, {1});
                         m.Brush(2, kBlueRef, 4, 2);  // HS_CROSS
                         m.Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {},
                     {{10, 10, 80, 80, kBlue, 0.1, 0.5, "the hatch lines"}, {10, 10, 80, 80, kPaper, 0.5, 0.9, "between"}}});
    {
        // A pattern brush of a 2 x 2 DIB: red and blue in turn.
        Bytes pixels = {0x00, 0x00, 0xDC, 0xC8, 0x00, 0x00, 0, 0, 0xC8, 0x00, 0x00, 0x00, 0x00, 0xDC, 0, 0};
        // The rows are red, blue and then blue, red, each padded to 8 bytes. Half the pixels are
        // of each colour, so a share of 0.3 to 0.7 leaves room for blending where they meet.
        Bytes brush = PatternBrush(test::MakeDib(2, 2, 24, {}, pixels));
        cases.push_back({"a DIB pattern brush repeats its bitmap",
                         Filled(0, [&](MetafileBuilder& m) {
                             // The pattern brush record makes the object without selecting it. It
                             // becomes number 2, after Filled's pen and brush, and needs a
                             // SelectObject of its own.
                             m.Record(kDibPatternBrush, {}, brush).Record(kSelectObject, {2});
                             m.Box(kRectangle, 0, 0, 100, 100);
                         }),
                         {},
                         {{10, 10, 80, 80, kRed, 0.3, 0.7, "red"}, {10, 10, 80, 80, kBlue, 0.3, 0.7, "blue"}}});
    }
    {
        MetafileBuilder m;
        // MoveTo and LineTo store y before x, so this is a level line at y = 50 from x = 10 to 90.
        // A pen 6 units wide covers 47 to 53, which leaves the probe at v = 46 clear.
        m.Window(0, 0, 100, 100).Pen(0, 6, kRedRef, 0).Record(kMoveTo, {50, 10}).Record(kLineTo, {50, 90});
        // Polyline points, unlike MoveTo's, are stored x first: 10, 80 to 50, 70 to 90, 80. At x =
        // 30 the line is at y = 75, so the probe at 30, 60 lies between it and the first line.
        m.Pen(0, 4, kBlueRef, 1).Record(kPolyline, {3, 10, 80, 50, 70, 90, 80});
        cases.push_back({"lines and polylines are drawn with the pen's width",
                         m.Build(),
                         {{50, 50, kRed, "on the line"},
                          {50, 46, kPaper, "beside it"},
                          {50, 70, kBlue, "the polyline's corner"},
                          {30, 60, kPaper, "above the polyline"}}});
    }
    // Pies, chords and arcs counterclockwise from the right (100, 50) to the top (50, 0).
    cases.push_back({"a pie fills the part of its ellipse between its radials",
                     Filled(kRedRef, [](MetafileBuilder& m) { m.Record(kPie, {0, 50, 50, 100, 100, 100, 0, 0}); }),
                     {{65, 35, kRed, "the upper right quarter"}, {35, 65, kPaper, "the lower left"}, {35, 35, kPaper, "the upper left"}}});
    // The chord joins 100, 50 and 50, 0, the line where x - y = 50. The point 85, 25 gives 60 and
    // lies beyond it, within the ellipse; the middle gives 0 and stays clear, though a pie of the
    // same parameters would reach it.
    cases.push_back({"a chord fills the part of its ellipse beyond its chord",
                     Filled(kRedRef, [](MetafileBuilder& m) { m.Record(kChord, {0, 50, 50, 100, 100, 100, 0, 0}); }),
                     {{85, 25, kRed, "beyond the chord"}, {50, 50, kPaper, "the middle"}}});
    {
        MetafileBuilder m;
        // The parameters are the end point, the start point and the box, each y before x. The
        // arc's midpoint is near 85.4, 14.6, within reach of the pen's 2 units to either side. The
        // probe opposite it would show ink if the whole ellipse were drawn.
        m.Window(0, 0, 100, 100).Pen(0, 4, kBlueRef, 0).Record(kArc, {0, 50, 50, 100, 100, 100, 0, 0});
        cases.push_back({"an arc is its outline between the radials only",
                         m.Build(),
                         {{85.4, 14.9, kBlue, "on the arc"}, {14.9, 85.4, kPaper, "the other side of the ellipse"},
                          {50, 50, kPaper, "the middle"}}});
    }
    // Text: "HH" with an em of 40 units, in black, on a clear background.
    auto text = [](int align, int x, int y, bool opaque) {
        MetafileBuilder m;
        // A negative font height gives the height of the em; a positive one would give that of the
        // whole line cell and make the letters smaller.
        m.Window(0, 0, 100, 100).Font(-40, 700, "Arial", 0).Record(kSetTextColor, {0, 0});
        // The background colour is set in both modes, but text paints it in mode 2 alone.
        m.Record(kSetBkMode, {opaque ? 2 : 1}).Record(kSetBkColor, {kGreenRef & 0xFFFF, kGreenRef >> 16});
        m.Record(kSetTextAlign, {align}).TextOut(x, y, "HH");
        return m.Build();
    };
    // An Arial H is about 0.72 em wide, so "HH" takes some 58 units here. Starting at 10 it ends
    // near 68, well short of the strip from 80 that must be bare.
    cases.push_back({"text at its top left", text(0, 10, 10, false), {{5, 30, kPaper, "left of it"}},
                     {{10, 10, 40, 40, kBlack, 0.1, 0.9, "its ink"}, {80, 0, 20, 100, kPaper, 1, 1, "right of it"}}});
    // Alignment 2 is TA_RIGHT: the text runs from about 32 to 90, and the strip checked for bare
    // paper starts one unit after its point.
    cases.push_back({"text aligned right ends at its point", text(2, 90, 10, false), {},
                     {{40, 10, 50, 40, kBlack, 0.1, 0.9, "its ink"}, {91, 0, 9, 100, kPaper, 1, 1, "right of the point"}}});
    // 6 is TA_CENTER and 24 TA_BASELINE. Some 29 units of text fall on each side of x = 50, and an
    // H has nothing below its baseline at 70, so the paper is bare from 72 down.
    cases.push_back({"text centred on its baseline", text(6 | 24, 50, 70, false), {},
                     {{20, 40, 30, 30, kBlack, 0.05, 0.9, "left of the point"},
                      {50, 40, 30, 30, kBlack, 0.05, 0.9, "right of it"},
                      {0, 72, 100, 28, kPaper, 1, 1, "below the baseline"}}});
    {
        MetafileBuilder m;  // CreateFontIndirect of an average character width of 8 units: "HH" in half its width
        // Eight single-byte font fields, all 0, come before the face name and its closing zero.
        // The 14 bytes fill whole 16-bit words, the unit in which a record's size is counted.
        Bytes face = {0, 0, 0, 0, 0, 0, 0, 0, 'A', 'r', 'i', 'a', 'l', 0};
        // The words are height, width, escapement, orientation and weight. At half its usual 58
        // units or so, "HH" ends near 39, and the paper has to be bare from 45 on.
        m.Window(0, 0, 100, 100).Record(0x02FB, {-40, 8, 0, 0, 700}, face).Record(kSelectObject, {0});
        m.Record(kSetBkMode, {1}).TextOut(10, 10, "HH");
        cases.push_back({"a font's width narrows its text", m.Build(), {},
                         {{10, 10, 25, 40, kBlack, 0.1, 0.9, "its ink"}, {45, 0, 55, 100, kPaper, 1, 1, "past half its width"}}});
    }
    cases.push_back({"text in the opaque mode has its background", text(0, 10, 10, true), {},
                     {{10, 10, 40, 40, kGreen, 0.1, 0.9, "the background"}}});
    {
        MetafileBuilder m;  // ExtTextOut: y, x, count, options (ETO_OPAQUE | ETO_CLIPPED), rectangle, "HH"
        m.Window(0, 0, 100, 100).Font(-60, 700, "Arial", 0).Record(kSetBkColor, {kGreenRef & 0xFFFF, kGreenRef >> 16});
        // The options word 6 is 2 | 4, and the rectangle follows as left, top, right, bottom. At
        // an em of 60 "HH" would run to about 97, so the clip at 40 has something to cut. The
        // background mode is transparent, so the green at 38, 85 can come from the opaque
        // rectangle alone.
        m.Record(kSetBkMode, {1}).Record(kExtTextOut, {10, 10, 2, 6, 10, 10, 40, 90, 'H' | 'H' << 8});
        cases.push_back({"ExtTextOut fills its opaque rectangle and clips its text to it", m.Build(),
                         {{38, 85, kGreen, "the rectangle"}},
                         {{10, 10, 30, 80, kBlack, 0.05, 0.9, "the text"}, {41, 0, 59, 100, kPaper, 1, 1, "past the rectangle"}}});
    }
    {
        MetafileBuilder m;  // ExtTextOut: y, x, count, no options, "HH", widths of 45 units each
        m.Window(0, 0, 100, 100).Font(-40, 700, "Arial", 0).Record(kSetBkMode, {1});
        // The two widths take the text from x = 5 to 5 + 2 * 45 = 95. A second H moved to 50 but
        // left at its own width of about 29 would end near 79, so ink from 80 on shows that the
        // letters are stretched as well.
        m.Record(kExtTextOut, {10, 5, 2, 0, 'H' | 'H' << 8, 45, 45});
        cases.push_back({"ExtTextOut's character widths stretch its text", m.Build(), {},
                         {{80, 10, 15, 40, kBlack, 0.05, 0.9, "ink near the end of the widths"},
                          {98, 0, 2, 100, kPaper, 1, 1, "past them"}}});
    }
    cases.push_back({"an intersected clip keeps drawing inside it",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // The clip is stored bottom, right, top, left, which makes it the left
                         // half, 0 to 50 across. Read in the order left, top, right, bottom it
                         // would be another rectangle.
                         m.Record(kIntersectClip, {100, 50, 0, 0}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{25, 50, kRed, "inside"}, {75, 50, kPaper, "outside"}}});
    cases.push_back({"an excluded clip keeps drawing out of it",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         m.Record(kExcludeClip, {60, 60, 40, 40}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{50, 50, kPaper, "the hole"}, {20, 20, kRed, "around it"}}});
    cases.push_back({"RestoreDC brings back the brush and the clip of SaveDC",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // Both changes come after SaveDC: a blue brush as object 2, selected, and
                         // a clip to the 10 x 10 corner. If the clip stayed, the middle would be
                         // paper; if the brush stayed, both probes would be blue.
                         m.Record(kSaveDC, {}).Brush(0, kBlueRef, 0, 2).Record(kIntersectClip, {10, 10, 0, 0});
                         m.Record(kRestoreDC, {-1}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{50, 50, kRed, "the middle"}, {5, 5, kRed, "the corner the clip held"}}});
    cases.push_back({"a deleted object's index is the next one made",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // The blue brush is made and selected first, so the red one at index 1 is
                         // no longer in use when it is deleted.
                         m.Brush(0, kBlueRef, 0, 2).Record(kDeleteObject, {1});
                         // This brush has to take the freed index 1 and not 3, since 1 is the
                         // index then selected. A player that did not reuse the index would not
                         // fill with green.
                         m.Brush(0, kGreenRef, 0, 1).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{50, 50, kGreen, "the brush made last, at index 1"}}});
    cases.push_back({"a larger window draws smaller",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         m.Record(kSetWindowExt, {200, 200}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{25, 25, kRed, "the upper left quarter"}, {75, 75, kPaper, "the rest"}}});
    cases.push_back({"a record of a function not played is skipped",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // The record carries three parameters, so the player has to step over it
                         // by its stated size to find the rectangle after it.
                         m.Record(0x0999, {1, 2, 3}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{50, 50, kRed, "after it"}}});
    cases.push_back({"records that give less than they need are skipped",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // The counts promise 60,000 and 20,000 points where one point is given
                         // for each record. They must be checked against the record's length
                         // before any point is read.
                         m.Record(kPolyPolygon, {2, 30000, 30000, 1, 2}).Record(kPolyline, {20000, 1, 1});
                         // The first rectangle has one of its four parameters; the whole one after
                         // it shows that playing went on.
                         m.Record(kRectangle, {1}).Box(kRectangle, 0, 0, 100, 100);
                     }),
                     {{50, 50, kRed, "after them"}}});
    {
        MetafileBuilder m;  // a record of 1,000 words where the metafile ends: what came before is drawn
        m.Window(0, 0, 100, 100).Pen(5, 0, 0, 0).Brush(0, kRedRef, 0, 1).Box(kRectangle, 0, 0, 50, 100);
        // The bytes are little-endian: a size of 0x3E8 words, then function 0x041B, a rectangle,
        // with one parameter word behind it where the size claims 997.
        m.Raw({0xE8, 0x03, 0, 0, 0x1B, 0x04, 1, 2});
        cases.push_back({"a record that runs past the end ends the picture", m.Build(),
                         {{25, 50, kRed, "the rectangle before it"}, {75, 50, kPaper, "nothing after"}}});
    }
    // Bitmaps over a blue rectangle, with raster operations.
    auto blit = [](uint32_t rop, uint32_t colour) {
        return Filled(kBlueRef, [=](MetafileBuilder& m) {
            // The bitmap covers 20 to 80 both ways, so 50, 50 shows the result of the operation
            // and 10, 10 the blue it was laid over.
            m.Box(kRectangle, 0, 0, 100, 100).StretchDib(rop, 20, 20, 60, 60, SolidDib(colour), 2, 2);
        });
    };
    const struct {
        const char* name;
        uint32_t rop, colour;
        // The colour expected at 50, 50, worked out bit by bit on each channel over the blue 0, 0,
        // 200. SRCINVERT of white, for one, gives 255, 255 and 200 ^ 255 = 55.
        Rgb shown;
    } blits[] = {
        {"SRCCOPY puts the bitmap", kSrcCopy, kRedRef, kRed},
        {"SRCAND of white keeps what lies beneath", kSrcAnd, kWhiteRef, kBlue},
        {"SRCAND of black makes it black", kSrcAnd, kBlackRef, kBlack},
        {"SRCPAINT of black keeps what lies beneath", kSrcPaint, kBlackRef, kBlue},
        {"SRCINVERT of white inverts it", kSrcInvert, kWhiteRef, Rgb{255, 255, 55}},
        {"NOTSRCCOPY of white is black", kNotSrcCopy, kWhiteRef, kBlack},
    };
    for (const auto& b : blits)
        cases.push_back({b.name, blit(b.rop, b.colour), {{50, 50, b.shown, "the bitmap"}, {10, 10, kBlue, "beside it"}}});
    {
        // A mask and an image played over a red rectangle: white where the mask is white shows what lies beneath.
        Bytes m = Filled(kRedRef, [](MetafileBuilder& b) {
            // The rectangle fills just the upper half. AND with white and OR with black change no
            // bit, so below it the slide's paper must still show; a bitmap painted there as opaque
            // pixels would hide it.
            b.Box(kRectangle, 0, 0, 100, 50);
            b.StretchDib(kSrcAnd, 0, 0, 100, 100, SolidDib(kWhiteRef), 2, 2);
            b.StretchDib(kSrcPaint, 0, 0, 100, 100, SolidDib(kBlackRef), 2, 2);
        });
        cases.push_back({"operations that keep what lies beneath leave the paper clear", m,
                         {{50, 25, kRed, "the rectangle"}, {50, 75, kPaper, "the paper"}}});
    }
    cases.push_back({"DIBBitBlt without a bitmap and PatBlt fill with the brush",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         // Without a bitmap the record has an extra unused word before the height.
                         // After the operation come source y and x, that word, height 100, width
                         // 50, and the corner 0, 0: the left half.
                         m.Record(kDibBitBlt, {kPatCopy & 0xFFFF, kPatCopy >> 16, 0, 0, 0, 100, 50, 0, 0});
                         // PatBlt has no source position: height 100, width 50, then y = 0 and x =
                         // 50, which is the right half.
                         m.Record(kPatBlt, {kPatCopy & 0xFFFF, kPatCopy >> 16, 100, 50, 0, 50});
                     }),
                     {{25, 50, kRed, "the blit"}, {75, 50, kRed, "the PatBlt"}}});
    cases.push_back({"DSTINVERT inverts what lies beneath",
                     Filled(kRedRef, [](MetafileBuilder& m) {
                         m.Box(kRectangle, 0, 0, 100, 100);
                         // Height and width of 50 at 0, 0 invert the upper left quarter: the red
                         // 220, 0, 0 becomes 35, 255, 255. The brush plays no part in this
                         // operation.
                         m.Record(kPatBlt, {kDstInvert & 0xFFFF, kDstInvert >> 16, 50, 50, 0, 0});
                     }),
                     {{25, 25, Rgb{35, 255, 255}, "inverted"}, {75, 75, kRed, "beside it"}}});
    {
        MetafileBuilder m;
        m.Window(0, 0, 100, 100).Record(kSetPixel, {kRedRef & 0xFFFF, kRedRef >> 16, 50, 50});
        cases.push_back({"SetPixel sets a pixel", m.Build(), {{50, 50, kRed, "the pixel"}, {55, 55, kPaper, "beside it"}}});
    }
    {
        MetafileBuilder m;  // the placeable header's box is the picture: 0..200 both ways
        m.Window(0, 0, 200, 200).Pen(5, 0, 0, 0).Brush(0, kRedRef, 0, 1).Box(kRectangle, 0, 0, 100, 100);
        cases.push_back({"the placeable header's box fills the frame", m.BuildPlaceable(0, 0, 200, 200),
                         {{25, 25, kRed, "the upper left quarter"}, {75, 75, kPaper, "the rest"}}});
    }
    return cases;
}

// All the cases go into one deck and are rendered in a single run; each slide's PNG is then held
// against the case of the same place in the table.
TEST(MetafilePlayer, RecordsLeaveInkWhereTheyShould) {
    std::vector<Case> cases = Cases();
    std::vector<Bytes> pictures;
    for (const Case& c : cases) pictures.push_back(c.metafile);
    ScratchDir dir;
    Result run = RenderPictureDeck(dir, pictures);
    ASSERT_EQ(run.status, 0) << run.err;
    // This check does not stop the test, so when a picture was given up the probes below still run
    // and show which case it was.
    EXPECT_EQ(run.err.find("not drawn"), std::string::npos) << run.err;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        PngImage png(SlidePng(dir, i + 1));
        ASSERT_TRUE(png.ok());
        for (const Probe& p : c.probes) {
            Rgb got = png.At(p.u, p.v);
            EXPECT_TRUE(got.Near(p.colour)) << p.what << ": " << got.Show() << ", not " << p.colour.Show();
        }
        for (const Area& a : c.areas) {
            // A share is used where single pixels cannot be foretold; a failure prints the share
            // found, which tells missing ink from too much of it.
            double share = png.Share(a.u, a.v, a.w, a.h, a.colour);
            EXPECT_TRUE(share >= a.least && share <= a.most)
                << a.what << ": " << share << " of the pixels are " << a.colour.Show();
        }
    }
}

// Metafiles that crashed or hung another player: a DIB pattern brush whose
// DIB header is damaged (a division by zero), a StretchDIBits onto -1 x -1
// (a loop without end). Each is played: the rectangle drawn after it shows,
// with its outline, and the picture is no placeholder.
TEST(MetafilePlayer, DamagedBitmapRecordsAreSkippedAndTheRestDrawn) {
    auto patternBrush = [](const std::function<void(Bytes&)>& damage) {
        // A sound DIB to start from: 8 x 8 pixels of 1 bit, two colours, and 8 rows of 4 bytes,
        // the 32 bytes of 0xAA. `damage` then changes one header field, so each case differs from
        // a good bitmap in that field alone.
        Bytes dib = test::MakeDib(8, 8, 1, {0, 0xFFFFFF}, Bytes(32, 0xAA));
        damage(dib);
        Bytes brush = PatternBrush(dib);
        MetafileBuilder m;
        // The damaged brush still has to take index 0. The pen below is selected as object 1; if
        // the brush took no index the pen would become object 0, and the outline would not be
        // blue.
        m.Window(0, 0, 100, 100).Record(kDibPatternBrush, {}, brush).Record(kSelectObject, {0});
        m.Pen(0, 4, kBlueRef, 1).Box(kRectangle, 20, 20, 80, 80);
        return m.Build();
    };
    // Writes a little-endian value into the bitmap header at a byte offset: 0 is the header's
    // size, 4 the width, 8 the height, 32 the count of colours used.
    auto set32 = [](size_t at, uint32_t v) {
        return [=](Bytes& dib) {
            for (int i = 0; i < 4; ++i) dib[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
        };
    };
    // The 16-bit fields of the same header: planes at offset 12, bits a pixel at 14.
    auto set16 = [](size_t at, uint16_t v) {
        return [=](Bytes& dib) { dib[at] = static_cast<uint8_t>(v), dib[at + 1] = static_cast<uint8_t>(v >> 8); };
    };
    const struct {
        const char* name;
        Bytes metafile;
    } cases[] = {
        {"a pattern DIB of width 0", patternBrush(set32(4, 0))},
        {"of height 0", patternBrush(set32(8, 0))},
        {"of 0 planes", patternBrush(set16(12, 0))},
        {"of 0 bits a pixel", patternBrush(set16(14, 0))},
        {"of 3 bits a pixel", patternBrush(set16(14, 3))},
        {"of a header size of 0", patternBrush(set32(0, 0))},
        {"of a header larger than the record", patternBrush(set32(0, 4000))},
        {"of more colours than its bits hold", patternBrush(set32(32, 0xFFFFFFFF))},
        {"of a width of 2^31 - 1", patternBrush(set32(4, 0x7FFFFFFF))},
        {"a StretchDIBits onto -1 x -1", [] {
             MetafileBuilder m;
             // The bitmap record makes no object, so the pen after it is number 0 here, not 1 as
             // in the pattern brush cases.
             m.Window(0, 0, 100, 100).StretchDib(kSrcCopy, 50, 50, -1, -1, SolidDib(kRedRef), 2, 2);
             m.Pen(0, 4, kBlueRef, 0).Box(kRectangle, 20, 20, 80, 80);
             return m.Build();
         }()},
        {"a StretchDIBits of a source of -1 x -1", [] {
             MetafileBuilder m;
             // The target is the whole picture and the source size is negative. Whether the bitmap
             // shows is left open, as the outline drawn later is all that is looked at.
             m.Window(0, 0, 100, 100).StretchDib(kSrcCopy, 0, 0, 100, 100, SolidDib(kRedRef), -1, -1);
             m.Pen(0, 4, kBlueRef, 0).Box(kRectangle, 20, 20, 80, 80);
             return m.Build();
         }()},
    };
    std::vector<Bytes> pictures;
    for (const auto& c : cases) pictures.push_back(c.metafile);
    ScratchDir dir;
    Result run = RenderPictureDeck(dir, pictures);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("not drawn"), std::string::npos) << run.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        PngImage png(SlidePng(dir, i + 1));
        ASSERT_TRUE(png.ok());
        // The pen of 4 units is centred on the left edge and covers 18 to 22. The inside is not
        // checked, because what a damaged brush fills with is not laid down here.
        Rgb edge = png.At(20, 50);
        EXPECT_TRUE(edge.Near(kBlue)) << "the outline: " << edge.Show();
    }
}

// A metafile's work is bounded: records that cover far more pixels than
// the picture has are not played past a budget (a few dozen times the
// picture's own), so the red of the first thousand rectangles is not
// covered by the blue one after them, and a warning says so.
TEST(MetafilePlayer, WorkPastTheBudgetIsNotPlayed) {
    MetafileBuilder m;
    m.Window(0, 0, 100, 100).Pen(5, 0, 0, 0).Brush(0, kRedRef, 0, 1);
    // Each rectangle covers the whole picture, so a thousand of them cost a thousand times its
    // pixels, far past a budget of a few dozen.
    for (int i = 0; i < 1000; ++i) m.Box(kRectangle, 0, 0, 100, 100);
    m.Brush(0, kBlueRef, 0, 2).Box(kRectangle, 0, 0, 100, 100);
    ScratchDir dir;
    Result run = RenderPictureDeck(dir, {m.Build()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Passing the budget is a warning and not a failure: the status stays 0. The message is
    // matched in two parts because a byte offset stands between them.
    EXPECT_NE(run.err.find("slide 1: picture at byte"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("drawn in part: its records pass the metafile player's budget"), std::string::npos) << run.err;
    PngImage png(SlidePng(dir, 1));
    ASSERT_TRUE(png.ok());
    EXPECT_TRUE(png.At(50, 50).Near(kRed)) << png.At(50, 50).Show();
}


// A mask and an image whose bitmaps lie a unit outside the metafile's
// window, as a real deck's master logo does (bitmaps from x = -888 in a
// window from -887), is composed from its bitmaps: one image in the PDF
// however many sizes it is shown at. Two units outside, it is played, an
// image for each size.
TEST(MetafilePlayer, BitmapsAUnitOutsideTheWindowAreComposed) {
    auto logo = [](int left, int top, int right) {
        MetafileBuilder m;
        // Origin and extent: the window runs from x = -887 to -887 + 5193 = 4306 and from y = 0 to
        // 251.
        m.Window(-887, 0, 5193, 251);
        int width = right - left;
        // Both bitmaps take the same rectangle, as a pair that is to be composed into one image
        // must. The cases keep the width at 5184 and move only its place.
        m.StretchDib(kSrcPaint, left, top, width, 242, SolidDib(kBlackRef), 2, 2);
        m.StretchDib(kSrcAnd, left, top, width, 242, SolidDib(kRedRef), 2, 2);
        return m.Build();
    };
    const struct {
        const char* name;
        Bytes metafile;
        // Distinct pictures expected in the PDF for the two slides: 1 when the bitmaps are
        // composed and shared by both sizes, 2 when the metafile is drawn anew for each size.
        size_t images;
    } cases[] = {
        {"inside the window", logo(-887, 0, -887 + 5184), 1},
        {"a unit left of it", logo(-888, 0, -888 + 5184), 1},
        {"a unit above it", logo(-887, -1, -887 + 5184), 1},
        {"a unit right of it", logo(-887 + 10, 0, -887 + 5194), 1},
        {"two units left of it", logo(-889, 0, -889 + 5184), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PresentationPlan plan = PictureDeck({c.metafile, c.metafile});
        // Both slides show the first picture, at two sizes.
        for (size_t s = 0; s < 2; ++s)
            plan.slides[s].body = [s](test::StreamWriter& w) {
                test::ShapeFields shape;
                // The frames differ in size, which is what tells the two ways apart: a picture
                // drawn for its size cannot serve both slides.
                shape.frame = s == 0 ? test::Rect{600, 600, 4800, 1200} : test::Rect{600, 600, 2400, 900};
                shape.pictureFlag = 1;
                test::Shape(w, shape);
                test::Style(w, test::StyleFields{});
                test::Crop(w, 0, 0, 0, 0);
                test::PictureRef(w, 0);
            };
        // A new directory for each case, so the PDF read below cannot be one left by the case
        // before.
        ScratchDir dir;
        Result run = Ppt7({"render", dir.Write("deck.ppt", CompoundDeck(plan)), "-o", dir / "out"});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string pdf = ReadFile(dir / "out/deck.pdf");
        size_t images = 0;
        // Counts by searching the file's bytes, which relies on the image dictionaries being
        // written uncompressed and with exactly this spacing.
        for (size_t at = pdf.find("/Subtype /Image"); at != std::string::npos; at = pdf.find("/Subtype /Image", at + 1))
            ++images;
        // Each image with its soft mask.
        EXPECT_EQ(images, 2 * c.images);
    }
}

}  // namespace
}  // namespace ppt7::clitest
