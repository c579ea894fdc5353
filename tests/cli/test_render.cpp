// ppt7 render: decks built in code drawn to PNG and looked at, pixel by
// pixel, where each thing the filter describes must (and must not) leave
// ink; SVG that parses, PDF with a page a slide, its text and metadata.
//
// The PNGs are drawn at 96 pixels an inch: a pixel is 6 of the deck's units
// (576 an inch), so a point (x, y) of the slide lies at pixel (x / 6, y / 6).
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

// The form codes of the two plain form shapes.
constexpr uint32_t kRectangleForm = 4093, kEllipseForm = 4095;

constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}
constexpr uint32_t kWhite = Explicit(255, 255, 255), kRed = Explicit(220, 0, 0), kBlue = Explicit(0, 0, 200),
                   kGreen = Explicit(0, 160, 0);

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// A PNG read back with cairo.
class Png {
public:
    explicit Png(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface_); }
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    // The pixel under the deck's point (x, y).
    Rgb At(int x, int y) const { return Pixel(x / 6, y / 6); }
    Rgb Pixel(int px, int py) const {
        cairo_surface_flush(surface_);
        const unsigned char* row =
            cairo_image_surface_get_data(surface_) + py * cairo_image_surface_get_stride(surface_);
        uint32_t v = reinterpret_cast<const uint32_t*>(row)[px];
        return Rgb{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
    }

private:
    cairo_surface_t* surface_;
};

bool Near(const Rgb& a, uint32_t documentColour, int tolerance = 40) {
    int r = documentColour & 0xFF, g = (documentColour >> 8) & 0xFF, b = (documentColour >> 16) & 0xFF;
    return std::abs(a.r - r) <= tolerance && std::abs(a.g - g) <= tolerance && std::abs(a.b - b) <= tolerance;
}
std::string Show(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// A deck of one slide per body, on white paper.
test::PresentationPlan Deck(const std::vector<std::function<void(test::StreamWriter&)>>& bodies) {
    test::PresentationPlan plan;
    plan.mainMaster.style.fillColour = kWhite;
    plan.slides.resize(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        plan.slides[i].body = bodies[i];
    }
    return plan;
}

test::StyleFields Outlined(uint32_t colour, uint8_t width = 4) {
    test::StyleFields s;
    s.fillNone = 1;
    s.lineColour = colour;
    s.lineWidth = width;  // code 4: 45 units
    return s;
}

void FormShape(test::StreamWriter& w, uint32_t form, test::Rect frame, const test::StyleFields& style,
               int32_t rotation = 0, uint8_t flip = 0) {
    test::ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    shape.rotation = rotation;
    shape.flip = flip;
    test::Shape(w, shape);
    test::Style(w, style);
}

void PolygonShape(test::StreamWriter& w, const std::vector<std::pair<int32_t, int32_t>>& points, bool closed) {
    test::Rect frame{1000, 1000, 2000, 2000};
    test::Polygon(w, frame, frame, static_cast<uint32_t>(points.size()), closed);
    test::Style(w, Outlined(kBlue));
    test::PolygonPointsRecord(w, points);
}

struct Rendered {
    Result run;
    ScratchDir dir;
};

void Render(Rendered& out, const test::PresentationPlan& plan, const std::vector<std::string>& extra = {}) {
    std::string deck = out.dir.Write("deck.ppt", CompoundDeck(plan));
    std::vector<std::string> args = {"render", deck, "-o", out.dir / "out"};
    args.insert(args.end(), extra.begin(), extra.end());
    out.run = Ppt7(args);
}

// A 20 x 10 PNG: red on the left half, green on the right.
test::Bytes HalvesPng() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 20, 10);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 220 / 255.0, 0, 0);
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 160 / 255.0, 0);
    cairo_rectangle(cr, 10, 0, 10, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    return PngOf(s);
}

// A JPEG of 20 x 10: red on the left half, green on the right.
test::Bytes HalvesJpeg() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 20, 10);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + 3 * x;
            p[0] = x < 10 ? 220 : 0, p[1] = x < 10 ? 0 : 160, p[2] = 0;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, "quality", "100", nullptr);
    test::Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

std::string Base64Decoded(const std::string& text) {
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        int v = c >= 'A' && c <= 'Z' ? c - 'A' : c >= 'a' && c <= 'z' ? c - 'a' + 26 : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+' ? 62 : c == '/' ? 63 : -1;
        if (v < 0) continue;
        bits = bits << 6 | static_cast<uint32_t>(v);
        if ((count += 6) >= 8) out.push_back(static_cast<char>(bits >> (count -= 8)));
    }
    return out;
}

void Le16(test::Bytes& b, uint16_t v) { test::PutLE16(b, v); }
void Le32(test::Bytes& b, uint32_t v) { test::PutLE32(b, v); }

// A metafile as real decks hold them: a window of 100 x 100 and bitmap
// records (StretchDIBits) that each put a DIB (of `width` x `height` pixels)
// on `cover` x `cover` of it, from its top left corner, with their raster
// operation. With `outline`, a rectangle is drawn around the bitmaps as
// well (with a hollow brush: a new device context's brush is white), so
// that the metafile is played, not only composed.
test::Bytes BitmapsMetafile(const std::vector<std::pair<uint32_t, test::Bytes>>& bitmaps, uint16_t width,
                            uint16_t height, bool outline = false, uint16_t cover = 100) {
    test::Bytes records;
    uint32_t largest = 0;
    for (const auto& [rop, dib] : bitmaps) {
        uint32_t words = static_cast<uint32_t>((6 + 22 + dib.size()) / 2);
        largest = std::max(largest, words);
        Le32(records, words), Le16(records, 0x0F43);
        Le32(records, rop);
        Le16(records, 0);  // DIB_RGB_COLORS
        for (uint16_t v : {height, width, uint16_t{0}, uint16_t{0}, cover, cover, uint16_t{0}, uint16_t{0}})
            Le16(records, v);  // source h, w, y, x; destination h, w, y, x
        records.insert(records.end(), dib.begin(), dib.end());
    }
    test::Bytes window;  // SetWindowOrg 0, 0, SetWindowExt 100 x 100
    Le32(window, 5), Le16(window, 0x020B), Le16(window, 0), Le16(window, 0);
    Le32(window, 5), Le16(window, 0x020C), Le16(window, 100), Le16(window, 100);
    if (outline) {  // a hollow brush (CreateBrushIndirect BS_NULL, SelectObject 0), Rectangle: bottom, right, top, left
        Le32(records, 7), Le16(records, 0x02FC), Le16(records, 1), Le32(records, 0), Le16(records, 0);
        Le32(records, 4), Le16(records, 0x012D), Le16(records, 0);
        Le32(records, 7), Le16(records, 0x041B);
        for (uint16_t v : {100, 100, 0, 0}) Le16(records, v);
    }
    test::Bytes wmf;
    uint32_t total = static_cast<uint32_t>((18 + window.size() + records.size() + 6) / 2);
    Le16(wmf, 1), Le16(wmf, 9), Le16(wmf, 0x300), Le32(wmf, total), Le16(wmf, 0), Le32(wmf, largest), Le16(wmf, 0);
    wmf.insert(wmf.end(), window.begin(), window.end());
    wmf.insert(wmf.end(), records.begin(), records.end());
    Le32(wmf, 3), Le16(wmf, 0);
    return wmf;
}

test::Bytes BitmapMetafile(const test::Bytes& dib, uint16_t width, uint16_t height, bool outline = false,
                           uint16_t cover = 100) {
    return BitmapsMetafile({{0x00CC0020, dib}}, width, height, outline, cover);  // SRCCOPY
}

// The info header of a DIB.
void DibHeader(test::Bytes& dib, int32_t width, int32_t height, uint16_t bits, uint32_t compression,
               uint32_t imageSize, uint32_t coloursUsed) {
    Le32(dib, 40), Le32(dib, static_cast<uint32_t>(width)), Le32(dib, static_cast<uint32_t>(height)), Le16(dib, 1);
    Le16(dib, bits), Le32(dib, compression), Le32(dib, imageSize), Le32(dib, 2835), Le32(dib, 2835);
    Le32(dib, coloursUsed), Le32(dib, 0);
}

// Real decks' metafiles: an 8-bit DIB of 4 x 4 whose palette count is 0
// (a full palette of 256), every pixel of colour 1, which is blue.
test::Bytes BlueMetafile(bool outline, uint16_t cover = 100) {
    test::Bytes dib;
    DibHeader(dib, 4, 4, 8, 0, 16, 0);
    for (int i = 0; i < 256; ++i) {
        bool blue = i == 1;
        dib.insert(dib.end(), {static_cast<uint8_t>(blue ? 200 : 0), 0, static_cast<uint8_t>(blue ? 0 : 230), 0});
    }
    dib.insert(dib.end(), 16, 1);
    return BitmapMetafile(dib, 4, 4, outline, cover);
}

// Where ink must be and where it must not, slide by slide.
struct Probe {
    int x, y;
    uint32_t colour;  // a document colour
    const char* what;
};
struct PixelCase {
    const char* name;
    std::function<void(test::StreamWriter&)> body;
    std::vector<Probe> probes;
};

std::vector<PixelCase> PixelCases() {
    return {
        {"a line ending in an arrowhead: a head at its end, none at its start",
         // Pen code 4 (45 units): a head 135 long and wide; 90 behind the tip it is 90 wide, the line 45.
         [](test::StreamWriter& w) {
             test::Line(w, 1200, 1800, 4200, 1800);
             test::LineEnds(w, 0, 4);
             test::Style(w, Outlined(kRed));
         },
         {{4110, 1764, kRed, "beside the line near its end"},
          {4110, 1836, kRed, "on the other side"},
          {4212, 1800, kWhite, "just beyond the tip, where the line's round cap would reach"},
          {1290, 1764, kWhite, "beside the line near its start"},
          {2700, 1764, kWhite, "beside its middle"}}},
        {"an open freeform with line ends at both ends: each head along its own stretch",
         // Up from (1200, 2400) to (1200, 1200) at the start, right to (4200, 2400) at the end.
         [](test::StreamWriter& w) {
             test::Rect frame{1200, 1200, 4200, 2400};
             test::Polygon(w, frame, frame, 3, false);
             test::LineEnds(w, 4, 1);
             test::Style(w, Outlined(kBlue));
             test::PolygonPointsRecord(w, {{1200, 1200}, {1200, 2400}, {4200, 2400}});
         },
         {{1164, 1290, kBlue, "left of the first point's stretch"},
          {1236, 1290, kBlue, "right of it"},
          {4110, 2364, kBlue, "above the last stretch near its end"},
          {1164, 2310, kWhite, "left of the corner"}}},
        {"a filled rectangle: its colour inside, the paper outside",
         [](test::StreamWriter& w) {
             FormShape(w, kRectangleForm, {1200, 1200, 2400, 2400}, Filled(kRed));
         },
         {{1800, 1800, kRed, "inside"},
          {1260, 1260, kRed, "inside near a corner"},
          {1100, 1800, kWhite, "left of it"},
          {1800, 2500, kWhite, "below it"}}},
        {"an ellipse fills its middle, not the corners of its frame",
         [](test::StreamWriter& w) {
             FormShape(w, kEllipseForm, {1200, 1200, 3600, 2400}, Filled(kBlue));
         },
         {{2400, 1800, kBlue, "the middle"},
          {1300, 1800, kBlue, "near the left end"},
          {1290, 1290, kWhite, "the top-left corner of the frame"},
          {3510, 2310, kWhite, "the bottom-right corner"}}},
        {"a shape turned a quarter turn stands upright",
         // 3000 wide and 360 high about (2400, 2400): turned, 360 wide and 3000 high.
         [](test::StreamWriter& w) {
             FormShape(w, kRectangleForm, {900, 2220, 3900, 2580}, Filled(kRed), 1440);
         },
         {{2400, 1200, kRed, "high above the centre"},
          {2400, 3600, kRed, "far below it"},
          {1200, 2400, kWhite, "where its left end was"},
          {3600, 2400, kWhite, "where its right end was"}}},
        {"a mirrored right triangle has its right angle on the right",
         // Form 2: (L, T), (L, B), (R, B); mirrored: (R, T), (R, B), (L, B).
         [](test::StreamWriter& w) {
             FormShape(w, 2, {1200, 1200, 2400, 2400}, Filled(kGreen), 0, 1);
         },
         {{2340, 1320, kGreen, "the top-right corner"},
          {1260, 1320, kWhite, "the top-left corner"},
          {1320, 2340, kGreen, "the bottom-left corner"}}},
        {"an open polyline leaves out the closing edge a closed polygon draws",
         [](test::StreamWriter& w) {
             PolygonShape(w, {{1000, 1000}, {1000, 2000}, {2000, 2000}}, false);
             test::Polygon(w, {3000, 1000, 4000, 2000}, {3000, 1000, 4000, 2000}, 3, true);
             test::Style(w, Outlined(kRed));
             test::PolygonPointsRecord(w, {{3000, 1000}, {3000, 2000}, {4000, 2000}});
         },
         {{1000, 1500, kBlue, "the open one's first edge"},
          {1500, 2000, kBlue, "its second edge"},
          {1500, 1500, kWhite, "where its closing edge would be"},
          {3500, 1500, kRed, "the closed one's closing edge"}}},
        {"an arc of a quarter turn from the right, counter-clockwise",
         [](test::StreamWriter& w) {
             // As decks hold an arc: its shape atom (neither turned nor mirrored), then the arc.
             test::ShapeFields shape;
             shape.frame = {1200, 1200, 3600, 3600};
             test::Shape(w, shape);
             test::Arc(w, {1200, 1200, 3600, 3600}, 0, 1440, 0);
             test::Style(w, Outlined(kBlue));
         },
         {{2400 + 849, 2400 - 849, kBlue, "its middle, up and to the right"},
          {3600, 2400, kBlue, "its start"},
          {2400 - 849, 2400 + 849, kWhite, "the opposite quarter"},
          {2400, 2400, kWhite, "the centre"}}},
        {"a two-colour pattern alternates its colours row by row",
         // Pattern 11: rows of set bits (the second colour) and clear bits (the first).
         [](test::StreamWriter& w) {
             test::StyleFields s = Filled(kRed);
             s.fillKind = 4;
             s.fillParam = 11;
             s.fillBackColour = kBlue;
             FormShape(w, kRectangleForm, {1200, 1200, 2400, 2400}, s);
         },
         {{1800, 1800, kBlue, "an even row"},
          {1800, 1806, kRed, "the odd row below"},
          {1800, 1812, kBlue, "the even row after"},
          {1100, 1800, kWhite, "outside"}}},
        {"a linear shading runs from the first colour to the second",
         // Shade code 257 with high byte 1: both colours from the style, angle 0.
         [](test::StreamWriter& w) {
             test::StyleFields s = Filled(kRed);
             s.fillKind = 5;
             s.fillParam = 0x01000000 | 257;
             s.fillBackColour = kBlue;
             FormShape(w, kRectangleForm, {1200, 1200, 4800, 2400}, s);
         },
         {{1230, 1800, kRed, "its start"}, {4770, 1800, kBlue, "its end"}}},
        {"a picture is placed in its frame and cropped to the part it shows",
         // The left half of the picture cropped away: the green half fills the frame.
         [](test::StreamWriter& w) {
             PictureShape(w, 0, {1200, 1200, 2400, 1800}, 5000);
         },
         {{1260, 1500, kGreen, "the frame's left edge"},
          {2340, 1500, kGreen, "its right edge"},
          {1100, 1500, kWhite, "left of the frame"},
          {1800, 1900, kWhite, "below it"}}},
        {"a metafile's bitmap keeps its palette when the count says 0",
         [](test::StreamWriter& w) {
             PictureShape(w, 1, {1200, 1200, 2400, 2400});
         },
         {{1800, 1800, kBlue, "the middle of the bitmap"}, {1100, 1800, kWhite, "outside"}}},
        {"and so does the bitmap of a metafile that draws more than it",
         [](test::StreamWriter& w) {
             PictureShape(w, 2, {1200, 1200, 2400, 2400});
         },
         {{1800, 1800, kBlue, "the middle of the bitmap"}, {1100, 1800, kWhite, "outside"}}},
        {"a metafile's bitmap that fills part of its window leaves the rest of the frame clear",
         [](test::StreamWriter& w) {
             PictureShape(w, 3, {1200, 1200, 2400, 2400});
         },
         {{1260, 1260, kBlue, "the window's top left corner"},
          {1740, 1740, kBlue, "the bitmap's bottom right corner"},
          {1860, 1500, kWhite, "right of the bitmap"},
          {1500, 1860, kWhite, "below it"},
          {2340, 2340, kWhite, "the frame's bottom right corner"}}},
    };
}

TEST(Render, ShapesPicturesAndFillsLeaveInkWhereTheyShould) {
    std::vector<PixelCase> cases = PixelCases();
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    for (const PixelCase& c : cases) bodies.push_back(c.body);
    test::PresentationPlan plan = Deck(bodies);
    plan.pictures = {HalvesPng(), BlueMetafile(false), BlueMetafile(true), BlueMetafile(false, 50)};
    Rendered out;
    Render(out, plan, {"--format", "png"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    EXPECT_EQ(out.run.err, "") << "no warnings";
    for (size_t i = 0; i < cases.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "deck-%03zu.png", i + 1);
        Png png(out.dir / ("out/" + std::string(name)));
        ASSERT_TRUE(png.ok()) << name;
        EXPECT_EQ(png.width(), 960);
        EXPECT_EQ(png.height(), 720);
        for (const Probe& p : cases[i].probes) {
            Rgb got = png.At(p.x, p.y);
            EXPECT_TRUE(Near(got, p.colour)) << cases[i].name << ": " << p.what << " is " << Show(got);
        }
    }
}

// The forms of DIB that metafiles wrap: 1, 4, 8 and 24 bits a pixel, rows
// stored from the bottom or from the top, padded to four bytes, and a
// run-length encoded one. Each is a picture of 3 x 2 pixels, its rows given
// from the top as letters of its colours (red, green, blue, white), shown
// in a frame of 3 x 2 cells of 400 units and looked at in each cell.
TEST(Render, MetafileBitmapsOfEveryFormShowTheirPixels) {
    struct DibCase {
        const char* name;
        uint16_t bits;
        bool topDown, runLength;
        const char* palette;  // the letters of the palette's entries
        uint32_t coloursUsed;
        std::array<const char*, 2> rows;
    };
    const DibCase cases[] = {
        {"8 bits, a palette count of 0", 8, false, false, "rgbw", 0, {"rgb", "bwr"}},
        {"4 bits", 4, false, false, "rgbw", 4, {"rgb", "bwr"}},
        {"1 bit, top row first", 1, true, false, "rb", 0, {"rbr", "brb"}},
        {"24 bits", 24, false, false, "", 0, {"rgb", "bwr"}},
        {"8 bits, run-length encoded", 8, false, true, "rgbw", 4, {"rgb", "bwr"}},
    };
    auto rgb = [](char c) -> std::array<uint8_t, 3> {
        switch (c) {
            case 'r': return {220, 0, 0};
            case 'g': return {0, 160, 0};
            case 'b': return {0, 0, 200};
            default: return {255, 255, 255};
        }
    };
    auto colour = [](char c) { return c == 'r' ? kRed : c == 'g' ? kGreen : c == 'b' ? kBlue : kWhite; };
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    test::PresentationPlan plan;
    for (const DibCase& c : cases) {
        std::string palette = c.palette;
        test::Bytes pixels;
        for (int stored = 0; stored < 2; ++stored) {
            const char* row = c.rows[static_cast<size_t>(c.topDown ? stored : 1 - stored)];
            size_t start = pixels.size();
            if (c.runLength) {
                for (int x = 0; x < 3; ++x) pixels.insert(pixels.end(), {1, static_cast<uint8_t>(palette.find(row[x]))});
                pixels.insert(pixels.end(), {0, 0});  // end of the row
                continue;
            }
            if (c.bits == 24) {
                for (int x = 0; x < 3; ++x) {
                    auto v = rgb(row[x]);
                    pixels.insert(pixels.end(), {v[2], v[1], v[0]});
                }
            } else {
                uint32_t packed = 0;  // the leftmost pixel in the highest bits
                for (int x = 0; x < 3; ++x)
                    packed |= static_cast<uint32_t>(palette.find(row[x])) << (32 - c.bits * (x + 1));
                for (int i = 0; i < 4; ++i) pixels.push_back(static_cast<uint8_t>(packed >> (24 - 8 * i)));
            }
            while ((pixels.size() - start) % 4 != 0) pixels.push_back(0);
        }
        if (c.runLength) pixels.insert(pixels.end(), {0, 1});  // end of the bitmap
        test::Bytes dib;
        DibHeader(dib, 3, c.topDown ? -2 : 2, c.bits, c.runLength ? 1 : 0, static_cast<uint32_t>(pixels.size()),
                  c.coloursUsed);
        size_t entries = c.bits == 24 ? 0 : c.coloursUsed != 0 ? c.coloursUsed : 1u << c.bits;
        for (size_t i = 0; i < entries; ++i) {
            auto v = rgb(i < palette.size() ? palette[i] : 'w');
            dib.insert(dib.end(), {v[2], v[1], v[0], 0});
        }
        dib.insert(dib.end(), pixels.begin(), pixels.end());
        uint32_t index = static_cast<uint32_t>(plan.pictures.size());
        plan.pictures.push_back(BitmapMetafile(dib, 3, 2));
        bodies.push_back([index](test::StreamWriter& w) { PictureShape(w, index, {1200, 1200, 2400, 2000}); });
    }
    test::PresentationPlan deck = Deck(bodies);
    deck.pictures = plan.pictures;
    // PNG pages as cairo draws them; PDF pages as poppler draws them at the
    // same resolution. The PDF holds the bitmaps of a palette as indexed
    // images of their own (the others as cairo's RGB images), in a file
    // whose cross-references hold; an SVG holds each picture as a PNG of its
    // own pixels, exactly.
    for (const char* format : {"png", "pdf", "svg"}) {
        SCOPED_TRACE(format);
        Rendered out;
        Render(out, deck, {"--format", format});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        EXPECT_EQ(out.run.err, "") << "no warnings";
        std::string prefix = out.dir / "out/deck";
        if (std::string(format) == "pdf") {
            std::string bytes = ReadFile(prefix + ".pdf");
            std::string why;
            EXPECT_TRUE(CrossReferencesHold(bytes, &why)) << why;
            Result list = RunProgram("/usr/bin/pdfimages", {"-list", prefix + ".pdf"});
            ASSERT_EQ(list.status, 0) << list.err;
            std::istringstream lines(list.out);
            std::string line;
            std::vector<std::string> colours;  // by page
            while (std::getline(lines, line)) {
                std::istringstream fields(line);
                std::string page, num, type, width, height, space;
                if (fields >> page >> num >> type >> width >> height >> space && type == "image")
                    colours.push_back(width + "x" + height + " " + space);
            }
            EXPECT_EQ(colours, (std::vector<std::string>{"3x2 index", "3x2 index", "3x2 index", "3x2 rgb", "3x2 rgb"}));
            Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "96", "-png", prefix + ".pdf", prefix});
            ASSERT_EQ(raster.status, 0) << raster.err;
            EXPECT_EQ(raster.err, "");
        }
        if (std::string(format) == "svg") {
            for (size_t i = 0; i < std::size(cases); ++i) {
                char name[32];
                std::snprintf(name, sizeof name, "-%03zu.svg", i + 1);
                std::string svg = ReadFile(prefix + name);
                size_t at = svg.find("data:image/png;base64,");
                ASSERT_NE(at, std::string::npos) << name;
                at += 22;
                std::string picture = out.dir / ("picture" + std::to_string(i) + ".png");
                out.dir.Write("picture" + std::to_string(i) + ".png", Base64Decoded(svg.substr(at, svg.find('"', at) - at)));
                Png png(picture);
                ASSERT_TRUE(png.ok()) << name;
                ASSERT_EQ(png.width(), 3) << name;
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < 3; ++x) {
                        char want = cases[i].rows[static_cast<size_t>(y)][x];
                        EXPECT_TRUE(Near(png.Pixel(x, y), colour(want), 0)) << cases[i].name << ": pixel " << x << ", " << y
                                                                           << " is " << Show(png.Pixel(x, y));
                    }
            }
            continue;
        }
        for (size_t i = 0; i < std::size(cases); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, std::string(format) == "png" ? "-%03zu.png" : "-%zu.png", i + 1);
            Png png(prefix + name);
            ASSERT_TRUE(png.ok()) << name;
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    Rgb got = png.At(1400 + 400 * x, 1400 + 400 * y);
                    char want = cases[i].rows[static_cast<size_t>(y)][x];
                    EXPECT_TRUE(Near(got, colour(want)))
                        << cases[i].name << ": pixel " << x << ", " << y << " is " << Show(got) << ", not " << want;
                }
            EXPECT_TRUE(Near(png.At(1100, 1600), kWhite)) << cases[i].name << ": left of the frame";
        }
    }
}

// A metafile's mask and image pair, as real decks' logos are: a 1-bit mask
// ORed (white where the picture is) and an 8-bit image ANDed (white where it
// is clear). Drawn over a green rectangle, the picture's cells show their
// colours and the clear ones the green beneath, in PNG and in PDF.
TEST(Render, AMaskAndImagePairIsClearAroundThePicture) {
    const char* rows[2] = {"rbc", "bcr"};  // from the top: red, blue, clear
    test::Bytes mask, image;
    DibHeader(mask, 3, 2, 1, 0, 8, 0);
    mask.insert(mask.end(), {0, 0, 0, 0, 255, 255, 255, 0});  // black, white
    DibHeader(image, 3, 2, 8, 0, 8, 3);
    image.insert(image.end(), {0, 0, 220, 0, 200, 0, 0, 0, 255, 255, 255, 0});  // red, blue, white (BGR)
    for (int stored = 1; stored >= 0; --stored) {  // bottom row first
        const char* row = rows[stored];
        uint8_t bits = 0;
        for (int x = 0; x < 3; ++x) {
            if (row[x] != 'c') bits |= static_cast<uint8_t>(0x80 >> x);
            image.push_back(row[x] == 'r' ? 0 : row[x] == 'b' ? 1 : 2);
        }
        mask.insert(mask.end(), {bits, 0, 0, 0});
        image.push_back(0);  // to four bytes
    }
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) {
        FormShape(w, kRectangleForm, {1000, 1000, 2600, 2200}, Filled(kGreen));
        PictureShape(w, 0, {1200, 1200, 2400, 2000});
    }});
    plan.pictures = {BitmapsMetafile({{0x00EE0086, mask}, {0x008800C6, image}}, 3, 2)};
    for (const char* format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        Rendered out;
        Render(out, plan, {"--format", format});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        EXPECT_EQ(out.run.err, "");
        std::string prefix = out.dir / "out/deck";
        if (std::string(format) == "pdf") {
            ASSERT_EQ(RunProgram("/usr/bin/pdftoppm", {"-r", "96", "-png", prefix + ".pdf", prefix}).status, 0);
        }
        Png png(prefix + (std::string(format) == "png" ? "-001.png" : "-1.png"));
        ASSERT_TRUE(png.ok());
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                char cell = rows[y][x];
                uint32_t want = cell == 'r' ? kRed : cell == 'b' ? kBlue : kGreen;
                Rgb got = png.At(1400 + 400 * x, 1400 + 400 * y);
                EXPECT_TRUE(Near(got, want)) << "cell " << x << ", " << y << " (" << cell << ") is " << Show(got);
            }
    }
}

// Dark pixels of a picture, row by row.
std::vector<int> InkPerRow(const Png& png, int fromX, int toX) {
    std::vector<int> rows(static_cast<size_t>(png.height()), 0);
    for (int y = 0; y < png.height(); ++y)
        for (int x = fromX; x < toX; ++x) {
            Rgb c = png.Pixel(x, y);
            if (c.r + c.g + c.b < 300) ++rows[static_cast<size_t>(y)];
        }
    return rows;
}

TEST(Render, TextStaysInItsFrameAndWrapsBelowTheFirstLine) {
    test::TextFramePlan text = TextOf("Several words that cannot share one line of this narrow frame", 24);
    text.rect = test::Rect{1200, 1200, 3000, 3000};
    text.flagsV = 0x4;  // the frame wraps its text
    test::PresentationPlan plan = Deck({[text](test::StreamWriter& w) { test::TextBox(w, text); }});
    Rendered out;
    Render(out, plan, {"--format", "png"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    Png png(out.dir / "out/deck-001.png");
    ASSERT_TRUE(png.ok());
    // No ink left or right of the frame; every inked row inside it.
    std::vector<int> all = InkPerRow(png, 0, png.width()), inside = InkPerRow(png, 1200 / 6, 3000 / 6 + 1);
    int firstRow = -1, lastRow = -1, bands = 0;
    for (int y = 0; y < png.height(); ++y) {
        EXPECT_EQ(all[static_cast<size_t>(y)], inside[static_cast<size_t>(y)]) << "ink outside the frame, row " << y;
        if (all[static_cast<size_t>(y)] > 0) {
            if (firstRow < 0) firstRow = y;
            if (y == 0 || all[static_cast<size_t>(y - 1)] == 0) ++bands;
            lastRow = y;
        }
    }
    ASSERT_GE(firstRow, 0) << "no text drawn";
    EXPECT_GE(firstRow, 1200 / 6);
    EXPECT_LE(lastRow, 3000 / 6);
    EXPECT_GE(bands, 3) << "the text wraps onto lines below the first";
    // A 24-point line is about 29 points: the second line starts well below the first.
    EXPECT_GT(lastRow - firstRow, 2 * 24 * 96 / 72);
}

// The bands of rows with ink between two columns: first and last row of each.
std::vector<std::pair<int, int>> InkBands(const Png& png, int fromX, int toX) {
    std::vector<int> rows = InkPerRow(png, fromX, toX);
    std::vector<std::pair<int, int>> bands;
    for (int y = 0; y < png.height(); ++y) {
        if (rows[static_cast<size_t>(y)] == 0) continue;
        if (bands.empty() || bands.back().second != y - 1)
            bands.emplace_back(y, y);
        else
            bands.back().second = y;
    }
    return bands;
}

// The leftmost column with ink between two rows; -1 when there is none.
int FirstInkColumn(const Png& png, int fromY, int toY) {
    for (int x = 0; x < png.width(); ++x)
        for (int y = fromY; y <= toY; ++y) {
            Rgb c = png.Pixel(x, y);
            if (c.r + c.g + c.b < 300) return x;
        }
    return -1;
}

// One text box drawn as a PNG at 96 dpi (out/deck-001.png): its bands of ink.
std::vector<std::pair<int, int>> DrawTextBox(Rendered& out, const test::TextFramePlan& text,
                                             const std::function<void(test::PresentationPlan&)>& change = {}) {
    test::PresentationPlan plan = Deck({[text](test::StreamWriter& w) { test::TextBox(w, text); }});
    if (change) change(plan);
    Render(out, plan, {"--format", "png"});
    EXPECT_EQ(out.run.status, 0) << out.run.err;
    Png png(out.dir / "out/deck-001.png");
    EXPECT_TRUE(png.ok());
    if (!png.ok()) return {};
    return InkBands(png, 0, png.width());
}

// A text box of runs of these sizes (points) over these bytes.
test::TextFramePlan SizedText(const std::string& text, const std::vector<std::pair<uint32_t, uint32_t>>& countSize) {
    test::TextFramePlan t = TextOf(text);
    t.charRuns.clear();
    for (const auto& [count, size] : countSize) {
        test::CharRunFields run;
        run.count = count;
        run.size = size;
        t.charRuns.push_back(run);
    }
    t.flagsV = 0x4;  // wraps
    return t;
}

// Lines step by 1.2 times their size, as PowerPoint's single spacing; an
// empty paragraph is as high as the size in force at its mark; a line break
// that ends a paragraph leaves an empty line. At 96 dpi a point is 4/3
// pixel: 20-point lines are 32 pixels apart (pango's own line height for
// the face, 1.117 times the size, made them 30).
TEST(Render, LinesStepByTheirSizeAndEmptyLinesKeepTheirs) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<uint32_t, uint32_t>> runs;  // count, size
        std::vector<int> gaps;                           // from one band's top to the next, in pixels
    };
    const Case cases[] = {
        {"three paragraphs of 20 points", "Hx\rHx\rHx", {{9, 20}}, {32, 32}},
        {"three lines of one paragraph", "Hx\vHx\vHx", {{9, 20}}, {32, 32}},
        // 12 + 48 points: the empty 40-point line between two of 10.
        {"an empty paragraph of 40 points", "Hx\r\rHx", {{3, 10}, {1, 40}, {3, 10}}, {80}},
        {"a line break ending a paragraph", "Hx\v\rHx", {{7, 20}}, {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TextFramePlan text = SizedText(c.text, c.runs);
        text.rect = test::Rect{600, 600, 5000, 4000};
        Rendered out;
        std::vector<std::pair<int, int>> bands = DrawTextBox(out, text);
        ASSERT_EQ(bands.size(), c.gaps.size() + 1);
        for (size_t i = 0; i < c.gaps.size(); ++i)
            EXPECT_NEAR(bands[i + 1].first - bands[i].first, c.gaps[i], 1) << "band " << i;
    }
}

// Frame flag 0x20 sets the text on its frame's bottom edge (titles), 0x40
// in its middle (text boxes), neither at its top.
TEST(Render, TextSitsWhereItsFrameFlagsAnchorIt) {
    struct Case {
        const char* name;
        uint32_t flagsW;  // its bits 4-7 become the frame flag: 2 → 0x20, 1 → 0x40, 0 → 0x10
        double place;     // of the frame's height left above the text
    };
    const Case cases[] = {{"top", 0x00, 0}, {"bottom", 0x20, 1}, {"middle", 0x10, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TextFramePlan text = TextOf("Hx", 24);
        text.rect = test::Rect{600, 600, 5000, 3000};  // rows 100 to 500
        text.flagsW = c.flagsW;
        Rendered out;
        std::vector<std::pair<int, int>> bands = DrawTextBox(out, text);
        ASSERT_EQ(bands.size(), 1u);
        // The line is 24 * 1.2 points (38 pixels) high: the room left is 362 pixels.
        double lineTop = 100 + c.place * (400 - 38.4);
        EXPECT_GT(bands[0].first, lineTop) << "the ink lies inside its line";
        EXPECT_LT(bands[0].second, lineTop + 38.4);
    }
}

// A frame without flag 0x4 never wraps: its lines stand as the author broke
// them, however narrow the frame; one with it breaks a word wider than the
// whole line at the line's end, and only such a word.
TEST(Render, FramesWrapOnlyWithTheirFlagAndOnlyWordsLongerThanTheLine) {
    struct Case {
        const char* name;
        uint16_t flagsV;
        int lines;
    };
    const Case cases[] = {{"no wrap", 0, 1}, {"wrap", 0x4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TextFramePlan text = TextOf("Extraordinarily", 24);
        text.rect = test::Rect{600, 600, 1500, 3000};  // 150 pixels: two-thirds of the word
        text.flagsV = c.flagsV;
        Rendered out;
        EXPECT_EQ(DrawTextBox(out, text).size(), static_cast<size_t>(c.lines));
    }
}

// Lines break at spaces and after a hyphen of the text; never after a slash
// or between letters with a hyphen added (pango's own rules did both), so
// the PDF's text holds the words whole. A word longer than its line breaks
// at the line's end without a hyphen.
TEST(Render, LinesBreakAtSpacesAndHyphensOnly) {
    // 183 pixels: "HTML abc/" fits, "HTML abc/defghij" does not, "abc/defghij" does.
    test::TextFramePlan text = TextOf("HTML abc/defghij Namespace-declared Extraordinarilyextraordinary", 24);
    text.rect = test::Rect{600, 600, 1700, 3000};
    text.flagsV = 0x4;
    test::PresentationPlan plan = Deck({[text](test::StreamWriter& w) { test::TextBox(w, text); }});
    Rendered out;
    Render(out, plan, {"--format", "pdf"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    Result pdf = RunProgram("/usr/bin/pdftotext", {"-raw", out.dir / "out/deck.pdf", "-"});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    std::vector<std::string> lines;
    std::istringstream in(pdf.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line != "\f") lines.push_back(line);
    ASSERT_GE(lines.size(), 6u) << pdf.out;
    EXPECT_EQ(lines[0], "HTML");
    EXPECT_EQ(lines[1], "abc/defghij");
    EXPECT_EQ(lines[2], "Namespace-");
    EXPECT_EQ(lines[3], "declared");
    std::string rest;
    for (size_t i = 4; i < lines.size(); ++i) rest += lines[i];
    EXPECT_EQ(rest, "Extraordinarilyextraordinary") << "pieces of the long word, no hyphen added";
}

// Without a bullet, a paragraph whose second indent is left of its first
// hangs: its first line starts at the second indent, the lines after it at
// the first (the ruler's first indent 1 inch, the second 0).
TEST(Render, AHangingIndentWithoutABullet) {
    test::TextFramePlan text = TextOf("Words enough to run over onto a second line of this frame", 24);
    text.rect = test::Rect{600, 600, 3600, 3000};  // from column 100
    text.flagsV = 0x4;
    Rendered out;
    std::vector<std::pair<int, int>> bands = DrawTextBox(out, text, [](test::PresentationPlan& plan) {
        plan.rulers[0].words = {576, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    });
    ASSERT_GE(bands.size(), 2u);
    Png png(out.dir / "out/deck-001.png");
    EXPECT_NEAR(FirstInkColumn(png, bands[0].first, bands[0].second), 100, 4) << "first line at the second indent";
    EXPECT_NEAR(FirstInkColumn(png, bands[1].first, bands[1].second), 196, 4) << "the next at the first";
}

// Sizes beyond PowerPoint's largest, 4000 points, are drawn at it; letters
// that large are drawn as outlines (not cached as images of a few
// megabytes each), and no size, however small on however small a page,
// makes a font that cairo refuses (pango printed that to standard error).
TEST(Render, TextSizesAreBoundedAndNothingReachesStandardError) {
    auto letters = [](uint32_t size) {
        return Deck({[size](test::StreamWriter& w) {
            for (int i = 0; i < 6; ++i) {
                test::TextFramePlan text = TextOf(std::string(1, static_cast<char>('A' + i)), size);
                text.rect = test::Rect{100 + 900 * i, 100, 900 + 900 * i, 4000};
                text.flagsW = 0x10;  // in the frame's middle: the letters' middles on the page
                test::TextBox(w, text);
            }
        }});
    };
    struct Case {
        const char* name;
        uint32_t size;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"5000 points", 5000, {"--format", "png", "--width", "200"}},
        {"4000 points", 4000, {"--format", "png", "--width", "200"}},
        {"5000 points in a PDF", 5000, {"--format", "pdf"}},
        {"8000 points at 600 dpi", 8000, {"--format", "png", "--dpi", "600"}},
        {"a point on a page 16 pixels wide", 1, {"--format", "png", "--width", "16"}},
        {"a point in an SVG 16 pixels wide", 1, {"--format", "svg", "--width", "16"}},
    };
    std::string drawn[2];
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Rendered out;
        Render(out, letters(c.size), c.options);
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        EXPECT_EQ(out.run.err, "");
        if (i >= 2) continue;
        drawn[i] = ReadFile(out.dir / "out/deck-001.png");
        Png png(out.dir / "out/deck-001.png");
        ASSERT_TRUE(png.ok());
        std::vector<int> ink = InkPerRow(png, 0, png.width());
        int inked = 0;
        for (int n : ink) inked += n;
        EXPECT_GT(inked, png.width() * png.height() / 20) << "the letters' strokes cross the page";
        EXPECT_LT(inked, png.width() * png.height() * 19 / 20);
    }
    EXPECT_TRUE(drawn[0] == drawn[1]) << "5000 points drawn as 4000";
}

// A pen of 2 or 5 units is thinner than a pixel at 60 dpi: it is drawn one
// whole pixel wide in its colour, as on PowerPoint's screen, not as two
// half-covered rows of a faint colour.
TEST(Render, HairlinesAreOneWholePixel) {
    for (uint8_t code : {0, 1}) {  // 2 and 5 units
        SCOPED_TRACE(static_cast<int>(code));
        test::PresentationPlan plan = Deck({[code](test::StreamWriter& w) {
            FormShape(w, kRectangleForm, {1200, 1200, 2400, 2400}, Outlined(kBlue, code));
        }});
        Rendered out;
        Render(out, plan, {"--format", "png", "--dpi", "60"});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        Png png(out.dir / "out/deck-001.png");
        ASSERT_TRUE(png.ok());
        // The top edge at row 125 of column 187, the left edge at column 125 of row 187.
        int full = 0;
        for (int d = -3; d <= 3; ++d)
            for (Rgb c : {png.Pixel(187, 125 + d), png.Pixel(125 + d, 187)}) full += c.b >= 190 && c.r + c.g <= 30;
        EXPECT_EQ(full, 2) << "one pixel of the pen's own blue across each edge";
    }
}

// A font drawn with a face of other widths is named once in the warnings of
// a deck, however often it is used; a font with a face of its widths is not.
TEST(Render, AFontOfAStandInOfOtherWidthsIsNamedOnce) {
    test::PresentationPlan plan = Deck({});
    plan.fonts = {test::FontPlan{"Arial Black", 0}, test::FontPlan{"Arial", 0}};
    plan.slides.clear();
    for (int i = 0; i < 3; ++i) {
        test::SlidePlan slide;
        slide.identifier = 256 + static_cast<uint32_t>(i);
        test::TextFramePlan text = TextOf("Quick brown fox", 28);
        text.charRuns[0].fontIndex = static_cast<int16_t>(i == 1);
        slide.body = [text](test::StreamWriter& w) { test::TextBox(w, text); };
        plan.slides.push_back(slide);
    }
    Rendered out;
    Render(out, plan, {"--format", "pdf"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    EXPECT_EQ(out.run.err, "ppt7: " + out.dir / "deck.ppt" +
                               ": font \"Arial Black\" is drawn with DejaVu Sans Bold, whose widths differ (no face of "
                               "its widths is installed): lines may break elsewhere\n");
}

// A shadowed run casts a grey copy of itself below and to the right, with
// its underline; a run without a shadow casts none. Red text on white paper:
// only the shadow makes neutral grey pixels.
TEST(Render, ShadowedRunsCastAGreyCopyBelowAndRight) {
    struct Case {
        const char* name;
        uint16_t styleBits;  // 0x04 underline, 0x10 shadow
        bool shadow, underline;
    };
    const Case cases[] = {
        {"no shadow", 0, false, false},
        {"a shadow", 0x10, true, false},
        {"a shadow with an underline", 0x14, true, true},
    };
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    for (const Case& c : cases) {
        test::TextFramePlan text = TextOf("Shadowed words", 40, c.styleBits);
        text.charRuns[0].colour = kRed;
        text.rect = test::Rect{600, 600, 5000, 1800};
        bodies.push_back([text](test::StreamWriter& w) { test::TextBox(w, text); });
    }
    Rendered out;
    Render(out, Deck(bodies), {"--format", "png"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "deck-%03zu.png", i + 1);
        Png png(out.dir / ("out/" + std::string(name)));
        ASSERT_TRUE(png.ok()) << name;
        long greys = 0, reds = 0;
        int greyRight = -1, greyBottom = -1, redRight = -1, redBottom = -1, widestGreyRow = 0;
        for (int y = 0; y < png.height(); ++y) {
            int rowGreys = 0;
            for (int x = 0; x < png.width(); ++x) {
                Rgb c = png.Pixel(x, y);
                if (std::abs(c.r - 128) <= 6 && std::abs(c.g - 128) <= 6 && std::abs(c.b - 128) <= 6)
                    ++greys, ++rowGreys, greyRight = std::max(greyRight, x), greyBottom = y;
                if (c.r > 180 && c.g < 60 && c.b < 60) ++reds, redRight = std::max(redRight, x), redBottom = y;
            }
            widestGreyRow = std::max(widestGreyRow, rowGreys);
        }
        ASSERT_GT(reds, 200) << cases[i].name << ": the text is drawn";
        if (!cases[i].shadow) {
            EXPECT_EQ(greys, 0) << cases[i].name;
            continue;
        }
        ASSERT_GT(greys, 100) << cases[i].name;
        EXPECT_GT(greyRight, redRight) << cases[i].name << ": the shadow reaches right of the text";
        EXPECT_GT(greyBottom, redBottom) << cases[i].name << ": and below it";
        // "Shadowed words" at 40 points is some 400 pixels long; its letters'
        // shadows leave grey rows of under 250 pixels, its underline's one of
        // nearly the whole run.
        if (cases[i].underline)
            EXPECT_GT(widestGreyRow, 300) << cases[i].name << ": the underline's shadow";
        else
            EXPECT_LT(widestGreyRow, 250) << cases[i].name;
    }
}

// An underline is as thick as its font says, at every resolution: some 3
// points under 40-point text (Liberation Sans: 0.073 of the size), so rows
// of red across the run's width number about 4 at 96 pixels an inch and
// about 8 at 192.
TEST(Render, UnderlinesAreAsThickAsTheirFontSays) {
    test::TextFramePlan text = TextOf("Underlined words", 40, 0x04);
    text.charRuns[0].colour = kRed;
    text.rect = test::Rect{600, 600, 5000, 1800};
    test::PresentationPlan plan = Deck({[text](test::StreamWriter& w) { test::TextBox(w, text); }});
    for (int dpi : {96, 192}) {
        Rendered out;
        Render(out, plan, {"--format", "png", "--dpi", std::to_string(dpi)});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        Png png(out.dir / "out/deck-001.png");
        ASSERT_TRUE(png.ok());
        int underlineRows = 0;
        for (int y = 0; y < png.height(); ++y) {
            int reds = 0;
            for (int x = 0; x < png.width(); ++x) {
                Rgb c = png.Pixel(x, y);
                if (c.r > 180 && c.g < 60 && c.b < 60) ++reds;
            }
            if (reds > 250 * dpi / 96) ++underlineRows;  // the run is some 330 pixels long at 96
        }
        EXPECT_GE(underlineRows, 2 * dpi / 96) << dpi << " pixels an inch";
        EXPECT_LE(underlineRows, 6 * dpi / 96) << dpi << " pixels an inch";
    }
}

TEST(Render, AnUndecodablePictureIsAPlaceholderAndAWarning) {
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) { PictureShape(w, 0, {1200, 1200, 2400, 2400}); }});
    plan.pictures = {test::Bytes(400, 0x5A)};
    Rendered out;
    Render(out, plan, {"--format", "png"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    EXPECT_NE(out.run.err.find("slide 1: picture"), std::string::npos) << out.run.err;
    Png png(out.dir / "out/deck-001.png");
    ASSERT_TRUE(png.ok());
    Rgb box = png.At(1300, 1800);
    EXPECT_TRUE(box.r < 240 && box.r > 150 && box.r == box.g && box.g == box.b) << "a grey box: " << Show(box);
    EXPECT_TRUE(Near(png.At(1100, 1800), kWhite));
}

// Pictures with each byte of their headers and records set to values that
// break them (sizes, counts, bits, offsets), a slide each, drawn to PDF and
// to PNG: a metafile of a bitmap copied (which the renderer composes
// itself), one with a rectangle around it (which the metafile player plays), a PNG and a
// JPEG (which gdk-pixbuf reads). Every slide is drawn, as a picture or as a
// placeholder box, the command succeeds, and the PDF's table holds.
TEST(Render, DamagedPicturesAreDrawnOrBoxedNeverACrash) {
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    test::PresentationPlan plan;
    auto add = [&](test::Bytes picture) {
        uint32_t index = static_cast<uint32_t>(plan.pictures.size());
        plan.pictures.push_back(std::move(picture));
        bodies.push_back([index](test::StreamWriter& w) { PictureShape(w, index, {1200, 1200, 2400, 2400}); });
    };
    // The bitmap record starts after the 18-byte header and two 10-byte window
    // records; its parameters take 22 bytes, then the DIB's 40-byte header
    // and its palette; a rectangle record and the end record may follow it.
    const size_t record = 18 + 20, dib = record + 6 + 22, pixels = dib + 40 + 4 * 256;
    for (bool outline : {false, true}) {
        const test::Bytes good = BlueMetafile(outline);
        for (size_t at = 0; at < good.size(); at = at + 1 == dib + 48 ? pixels + 16 : at + 1)
            for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{0x7F}, uint8_t{0xFF}}) {
                if (good[at] == value) continue;
                test::Bytes damaged = good;
                damaged[at] = value;
                add(damaged);
            }
    }
    for (const test::Bytes& good : {HalvesPng(), HalvesJpeg()})
        for (size_t at = 0; at < std::min<size_t>(good.size(), 400); ++at)
            for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}}) {
                if (good[at] == value) continue;
                test::Bytes damaged = good;
                damaged[at] = value;
                add(damaged);
            }
    // The DIB header's own size, of every kind (a player once read some without end).
    for (uint32_t header : {2u, 11u, 12u, 13u, 39u, 41u, 1080u, 1081u, 70000u}) {
        test::Bytes damaged = BlueMetafile(true);
        for (int i = 0; i < 4; ++i) damaged[dib + static_cast<size_t>(i)] = static_cast<uint8_t>(header >> (8 * i));
        add(damaged);
    }
    test::PresentationPlan deck = Deck(bodies);
    deck.pictures = plan.pictures;
    for (const char* format : {"pdf", "png"}) {
        SCOPED_TRACE(format);
        Rendered out;
        Render(out, deck, {"--format", format, "--dpi", "24"});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        if (std::string(format) == "pdf") {
            std::string why;
            EXPECT_TRUE(CrossReferencesHold(ReadFile(out.dir / "out/deck.pdf"), &why)) << why;
            Result info = RunProgram("/usr/bin/pdfinfo", {out.dir / "out/deck.pdf"});
            EXPECT_NE(info.out.find("Pages:           " + std::to_string(bodies.size()) + "\n"), std::string::npos)
                << info.out;
        } else {
            EXPECT_EQ(out.dir.List("out").size(), bodies.size());
        }
    }
}

// Shapes and text at the ends of their fields' ranges, a slide each, with a
// red square drawn after them: each costs itself only, the square is on
// every page (cairo refuses every later drawing of a page once one of them
// fails), in PDF as in PNG.
TEST(Render, ExtremeShapesAndTextCostThemselvesOnly) {
    static constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    auto text = [](uint32_t size, test::Rect rect, int32_t spacing = 100, int32_t before = 0) {
        return [=](test::StreamWriter& w) {
            test::TextFramePlan t = TextOf("Words that wrap\twith a tab and more words", size);
            t.rect = rect;
            test::ParaRunFields para;
            para.lineSpacing = spacing, para.spaceBefore = before, para.spaceAfter = before;
            t.paraRuns = {para};
            TextBox(w, t);
        };
    };
    std::vector<std::function<void(test::StreamWriter&)>> extremes = {
        [](test::StreamWriter& w) { FormShape(w, kRectangleForm, {kMin, kMin, kMax, kMax}, Filled(kBlue)); },
        [](test::StreamWriter& w) { FormShape(w, kEllipseForm, {kMin / 2, 0, kMax / 2, 4000}, Outlined(kBlue, 255)); },
        [](test::StreamWriter& w) { FormShape(w, kRectangleForm, {kMax, kMax, kMin, kMin}, Filled(kBlue), kMax); },
        [](test::StreamWriter& w) { FormShape(w, kRectangleForm, {1000, 1000, 1000, 1000}, Outlined(kBlue), kMin); },
        [](test::StreamWriter& w) { PolygonShape(w, {{kMin, kMin}, {kMax, 0}, {0, kMax}}, true); },
        [](test::StreamWriter& w) { PolygonShape(w, {{0, 0}, {kMax, kMax}}, false); },
        text(0, {600, 600, 3000, 1200}),
        text(1, {600, 600, 3000, 1200}),
        text(0xFFFF, {600, 600, 3000, 1200}),
        text(0xFFFFFFFFu, {600, 600, 3000, 1200}),
        text(24, {600, 600, 600, 1200}),
        text(24, {3000, 1200, 600, 600}),
        text(24, {kMin, kMin, kMax, kMax}),
        text(24, {600, 600, 3000, 1200}, kMax, kMax),
        text(24, {600, 600, 3000, 1200}, kMin, kMin),
        text(24, {600, 600, 3000, 1200}, -1, -1),
    };
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    for (auto& extreme : extremes)
        bodies.push_back([extreme](test::StreamWriter& w) {
            extreme(w);
            FormShape(w, kRectangleForm, {4800, 3600, 5400, 4200}, Filled(kRed));
        });
    test::PresentationPlan deck = Deck(bodies);
    for (const char* format : {"png", "pdf"}) {
        SCOPED_TRACE(format);
        Rendered out;
        Render(out, deck, {"--format", format, "--dpi", "48"});
        ASSERT_EQ(out.run.status, 0) << out.run.err;
        std::string prefix = out.dir / "out/deck";
        if (std::string(format) == "pdf") {
            Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "48", "-png", prefix + ".pdf", prefix});
            ASSERT_EQ(raster.status, 0) << raster.err;
        }
        for (size_t i = 0; i < extremes.size(); ++i) {
            char name[32];
            std::snprintf(name, sizeof name, std::string(format) == "png" ? "-%03zu.png" : "-%02zu.png", i + 1);
            Png png(prefix + name);
            ASSERT_TRUE(png.ok()) << name;
            Rgb square = png.Pixel(5100 / 12, 3900 / 12);
            EXPECT_TRUE(Near(square, kRed)) << "slide " << i + 1 << ": the square is " << Show(square);
        }
    }
}

TEST(Render, SizeAndSlidesAreChosen) {
    test::PresentationPlan plan =
        Deck({[](test::StreamWriter&) {}, [](test::StreamWriter&) {}, [](test::StreamWriter&) {}});
    Rendered out;
    Render(out, plan, {"--format", "png", "--width", "400", "--slides", "2-3"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    EXPECT_EQ(out.dir.List("out"), (std::vector<std::string>{"deck-002.png", "deck-003.png"}));
    Png png(out.dir / "out/deck-002.png");
    EXPECT_EQ(png.width(), 400);
    EXPECT_EQ(png.height(), 300);
    // Slides the deck has not are named, with status 11; the others are drawn.
    Rendered beyond;
    Render(beyond, plan, {"--format", "png", "--slides", "3-5"});
    EXPECT_EQ(beyond.run.status, 11);
    EXPECT_NE(beyond.run.err.find(": no slides 4-5: the presentation has 3 slides\n"), std::string::npos)
        << beyond.run.err;
    EXPECT_EQ(beyond.dir.List("out"), std::vector<std::string>{"deck-003.png"});
    // A frame of 2^30 units a side would be a picture of terabytes: it is
    // drawn at 8,192 x 8,192 pixels, with a warning.
    test::PresentationPlan huge = Deck({[](test::StreamWriter&) {}});
    huge.slides[0].frame.frame = test::Rect{0, 0, 1 << 30, 1 << 30};
    Rendered big;
    Render(big, huge, {"--format", "png"});
    ASSERT_EQ(big.run.status, 0) << big.run.err;
    EXPECT_NE(big.run.err.find("slide 1: drawn at 8192 x 8192 pixels"), std::string::npos) << big.run.err;
    Png page(big.dir / "out/deck-001.png");
    EXPECT_EQ(page.width(), 8192);
    EXPECT_EQ(page.height(), 8192);
}

test::PresentationPlan TitledDeck() {
    test::PresentationPlan plan = Deck({});
    std::vector<std::string> titles = {"Alpha opening words", "Beta middle words", "Gamma closing words"};
    plan.slides.resize(titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        plan.slides[i].body = [t = titles[i]](test::StreamWriter& w) {
            test::TextFramePlan frame = TextOf(t, 32);
            frame.rect = test::Rect{600, 600, 5000, 1400};
            test::TextBox(w, frame);
        };
    }
    return plan;
}

TEST(Render, PdfHasAPageASlideItsTextMetadataAndOutline) {
    Rendered out;
    std::string deck = out.dir.Write("talk.ppt", [] {
        test::PropertyPlan properties;
        properties.title = "The Talk";
        properties.author = "Ada Lovelace";
        properties.subject = "Engines";
        properties.keywords = "analytical";
        return CompoundDeck(TitledDeck(), &properties);
    }());
    out.run = Ppt7({"render", deck, "-o", out.dir / "pdf"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    std::string pdf = out.dir / "pdf/talk.pdf";
    Result info = RunProgram("/usr/bin/pdfinfo", {pdf});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page size:       720 x 540 pts"), std::string::npos) << info.out;
    for (const char* field : {"Title:           The Talk", "Author:          Ada Lovelace", "Subject:         Engines",
                              "Keywords:        analytical"})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;
    Result text = RunProgram("/usr/bin/pdftotext", {pdf, "-"});
    ASSERT_EQ(text.status, 0);
    size_t a = text.out.find("Alpha opening words"), b = text.out.find("Beta middle words"),
           c = text.out.find("Gamma closing words");
    ASSERT_NE(a, std::string::npos) << text.out;
    ASSERT_NE(b, std::string::npos) << text.out;
    ASSERT_NE(c, std::string::npos) << text.out;
    EXPECT_TRUE(a < b && b < c);
    // The outline names each page by its slide's title.
    std::string bytes = ReadFile(pdf);
    for (const char* title : {"(Alpha opening words)", "(Beta middle words)", "(Gamma closing words)"})
        EXPECT_NE(bytes.find(std::string("/Title ") + title), std::string::npos) << title;
}

// A picture is one image in the PDF however many slides show it and at
// whatever size or place, frames off the points' grid included (cairo would
// write a padded copy of an image for each of those); an opaque bitmap has
// no soft mask, even when it fills only part of its metafile's window.
TEST(Render, EachPictureIsOneImageInThePdfWithoutASoftMaskWhenOpaque) {
    struct Shown {
        uint32_t picture;
        test::Rect frame;
    };
    const Shown shown[] = {
        {0, {1200, 1200, 2400, 2400}},
        {0, {600, 600, 4800, 3600}},
        {1, {1203, 1207, 2411, 2419}},
        {0, {1203, 1207, 2411, 2419}},
        {1, {605, 611, 4803, 3605}},
    };
    std::vector<std::function<void(test::StreamWriter&)>> bodies;
    for (const Shown& s : shown) bodies.push_back([s](test::StreamWriter& w) { PictureShape(w, s.picture, s.frame); });
    test::PresentationPlan plan = Deck(bodies);
    plan.pictures = {BlueMetafile(false), BlueMetafile(false, 50)};
    Rendered out;
    Render(out, plan, {"--format", "pdf"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    std::string bytes = ReadFile(out.dir / "out/deck.pdf");
    size_t images = 0;
    for (size_t at = bytes.find("/Subtype /Image"); at != std::string::npos; at = bytes.find("/Subtype /Image", at + 1))
        ++images;
    EXPECT_EQ(images, 2u);
    EXPECT_EQ(bytes.find("/SMask"), std::string::npos);
}

// A picture with an alpha channel is held by an SVG as a PNG with the same
// pixels and the same alpha (cairo keeps images premultiplied; the PNG is
// not).
TEST(Render, SvgPicturesKeepTheirAlpha) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgba(cr, 220 / 255.0, 0, 0, 1);
    cairo_rectangle(cr, 0, 0, 10, 10);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 160 / 255.0, 0, 0.5);
    cairo_rectangle(cr, 10, 0, 8, 10);
    cairo_fill(cr);
    cairo_destroy(cr);
    test::Bytes png = PngOf(image);
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) { PictureShape(w, 0, {1200, 1200, 2400, 1800}); }});
    plan.pictures = {png};
    Rendered out;
    Render(out, plan, {"--format", "svg"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    std::string svg = ReadFile(out.dir / "out/deck-001.svg");
    size_t at = svg.find("data:image/png;base64,");
    ASSERT_NE(at, std::string::npos);
    at += 22;
    out.dir.Write("held.png", Base64Decoded(svg.substr(at, svg.find('"', at) - at)));
    out.dir.Write("given.png", png);
    Png held(out.dir / "held.png"), given(out.dir / "given.png");
    ASSERT_TRUE(held.ok() && given.ok());
    cairo_surface_t* surfaces[2] = {cairo_image_surface_create_from_png((out.dir / "held.png").c_str()),
                                    cairo_image_surface_create_from_png((out.dir / "given.png").c_str())};
    ASSERT_EQ(cairo_image_surface_get_format(surfaces[0]), CAIRO_FORMAT_ARGB32);
    int different = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            uint32_t a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surfaces[0]) +
                                                           y * cairo_image_surface_get_stride(surfaces[0]))[x];
            uint32_t b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surfaces[1]) +
                                                           y * cairo_image_surface_get_stride(surfaces[1]))[x];
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
                    ++different;
        }
    for (cairo_surface_t* s : surfaces) cairo_surface_destroy(s);
    EXPECT_EQ(different, 0);
}

// A JPEG picture is drawn from its pixels; a PDF holds the JPEG itself, byte
// for byte, not its pixels compressed again.
TEST(Render, JpegPicturesAreKeptAsTheyAreInThePdf) {
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) { PictureShape(w, 0, {1200, 1200, 2400, 1800}); }});
    plan.pictures = {HalvesJpeg()};
    ASSERT_GT(plan.pictures[0].size(), 100u);
    Rendered png;
    Render(png, plan, {"--format", "png"});
    ASSERT_EQ(png.run.status, 0) << png.run.err;
    Png slide(png.dir / "out/deck-001.png");
    EXPECT_TRUE(Near(slide.At(1400, 1500), kRed)) << Show(slide.At(1400, 1500));
    EXPECT_TRUE(Near(slide.At(2200, 1500), kGreen)) << Show(slide.At(2200, 1500));
    Rendered pdf;
    Render(pdf, plan, {"--format", "pdf"});
    ASSERT_EQ(pdf.run.status, 0) << pdf.run.err;
    std::string file = pdf.dir / "out/deck.pdf";
    ASSERT_EQ(RunProgram("/usr/bin/pdfimages", {"-j", file, pdf.dir / "image"}).status, 0);
    EXPECT_EQ(pdf.dir.List(), (std::vector<std::string>{"deck.ppt", "image-000.jpg", "out"}));
    std::string kept = ReadFile(pdf.dir / "image-000.jpg");
    EXPECT_TRUE(kept == std::string(plan.pictures[0].begin(), plan.pictures[0].end())) << "the JPEG changed";
}

// The deck's fonts are drawn with the faces the font table names, on any
// machine: the metric-compatible ones, and the fallbacks of the right kind
// for faces that are not installed. A slide a font; each page's embedded
// font is read back with pdffonts.
TEST(Render, FontsAreDrawnWithTheFacesTheTableNames) {
    struct Case {
        const char* font;
        const char* face;  // the embedded font's name, after its subset tag
    };
    const Case cases[] = {
        {"Arial", "LiberationSans"},           {"Times New Roman", "LiberationSerif"},
        {"Courier New", "LiberationMono"},     {"Arial Black", "DejaVuSans-Bold"},
        {"Nonesuch Serif", "LiberationSerif"}, {"Frobnitz Grotesk", "LiberationSans"},
    };
    test::PresentationPlan plan = Deck({});
    plan.fonts.clear();
    plan.slides.clear();
    for (size_t i = 0; i < std::size(cases); ++i) {
        plan.fonts.push_back(test::FontPlan{cases[i].font, 0});
        test::SlidePlan slide;
        slide.identifier = 256 + static_cast<uint32_t>(i);
        test::TextFramePlan text = TextOf("Quick brown fox", 28);
        text.charRuns[0].fontIndex = static_cast<int16_t>(i);
        text.rect = test::Rect{600, 600, 5000, 1400};
        slide.body = [text](test::StreamWriter& w) { test::TextBox(w, text); };
        plan.slides.push_back(slide);
    }
    Rendered out;
    Render(out, plan, {"--format", "pdf"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string page = std::to_string(i + 1);
        Result fonts = RunProgram("/usr/bin/pdffonts", {"-f", page, "-l", page, out.dir / "out/deck.pdf"});
        ASSERT_EQ(fonts.status, 0) << fonts.err;
        // The third line is the first font: "ABCDEF+LiberationSans  CID TrueType ...".
        std::istringstream lines(fonts.out);
        std::string line;
        for (int n = 0; n < 3; ++n) std::getline(lines, line);
        std::string name = line.substr(0, line.find(' '));
        name = name.substr(name.find('+') + 1);
        EXPECT_EQ(name, cases[i].face) << cases[i].font << "\n" << fonts.out;
    }
}

// A fontconfig configuration named by FONTCONFIG_FILE is used as it is: one
// that knows only the DejaVu faces draws Arial with DejaVu Sans.
TEST(Render, FontconfigFileInTheEnvironmentIsUsed) {
    const char* dejavu = "/usr/share/fonts/truetype/dejavu";
    if (!std::filesystem::is_directory(dejavu)) GTEST_SKIP() << dejavu << " is absent";
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) {
        test::TextFramePlan text = TextOf("Quick brown fox", 28);
        text.rect = test::Rect{600, 600, 5000, 1400};
        test::TextBox(w, text);
    }});
    plan.fonts = {test::FontPlan{"Arial", 0}};
    ScratchDir dir;
    std::string deck = dir.Write("deck.ppt", CompoundDeck(plan));
    std::string config = dir.Write("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + std::string(dejavu) +
                                                     "</dir><cachedir>" + (dir / "cache") + "</cachedir></fontconfig>\n");
    Result r = RunProgram("/bin/sh", {"-c", "FONTCONFIG_FILE='" + config + "' '" + PPT7_CLI + "' render '" + deck +
                                                "' -o '" + (dir / "out") + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    Result fonts = RunProgram("/usr/bin/pdffonts", {dir / "out/deck.pdf"});
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    EXPECT_NE(fonts.out.find("+DejaVuSans "), std::string::npos) << fonts.out;
    EXPECT_EQ(fonts.out.find("Liberation"), std::string::npos) << fonts.out;
}

// The renderer's fonts are the table's families and, of the system's
// others, those that hold characters these lack: a Japanese character in an
// Arial of the Shift-JIS set is drawn by a system font that holds it.
TEST(Render, ACharacterNoneOfTheTablesFacesHoldsIsDrawnByAFontThatHoldsIt) {
    Result holders = RunProgram("/usr/bin/fc-list", {":charset=3042", "family"});
    std::string others;  // "|" between the families of the fonts that hold U+3042, but the table's
    std::istringstream lines(holders.out);
    for (std::string line; std::getline(lines, line);) {
        std::string family = line.substr(0, line.find(','));
        family.erase(std::remove(family.begin(), family.end(), ' '), family.end());
        if (!family.empty() && family.rfind("DejaVu", 0) != 0 && family.rfind("Liberation", 0) != 0)
            others += "|" + family + "|";
    }
    if (others.empty()) GTEST_SKIP() << "no font outside the table's families holds U+3042";
    test::PresentationPlan plan = Deck({[](test::StreamWriter& w) {
        test::TextFramePlan text = TextOf("A \x82\xA0", 28);
        text.rect = test::Rect{600, 600, 5000, 1400};
        test::TextBox(w, text);
    }});
    plan.fonts = {test::FontPlan{"Arial", 128}};  // Windows' Shift-JIS set
    Rendered out;
    Render(out, plan);
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    Result fonts = RunProgram("/usr/bin/pdffonts", {out.dir / "out/deck.pdf"});
    ASSERT_EQ(fonts.status, 0) << fonts.err;
    bool drawn = false;
    std::istringstream listed(fonts.out);
    for (std::string line; std::getline(listed, line);) {
        size_t plus = line.find('+');
        if (plus == std::string::npos) continue;
        std::string name = line.substr(plus + 1, line.find_first_of(" -", plus) - plus - 1);
        drawn = drawn || others.find("|" + name + "|") != std::string::npos;
    }
    EXPECT_TRUE(drawn) << "fonts holding U+3042: " << holders.out << "\nfonts drawn:\n" << fonts.out;
}

TEST(Render, SvgFilesParseAsXml) {
    Rendered out;
    Render(out, TitledDeck(), {"--format", "svg"});
    ASSERT_EQ(out.run.status, 0) << out.run.err;
    EXPECT_EQ(out.dir.List("out"), (std::vector<std::string>{"deck-001.svg", "deck-002.svg", "deck-003.svg"}));
    Result parsed = RunProgram("/usr/bin/python3", {"-c",
                                                    "import sys, xml.dom.minidom\n"
                                                    "for f in sys.argv[1:]:\n"
                                                    "    d = xml.dom.minidom.parse(f)\n"
                                                    "    assert d.documentElement.tagName == 'svg', f\n"
                                                    "    print(d.documentElement.getAttribute('width'))\n",
                                                    out.dir / "out/deck-001.svg", out.dir / "out/deck-003.svg"});
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "720pt\n720pt\n");
}

TEST(Render, FailuresHaveTheirExitStatus) {
    ScratchDir dir;
    std::string deck = dir.Write("deck.ppt", CompoundDeck(TitledDeck()));
    EXPECT_EQ(Ppt7({"render", dir / "missing.ppt", "-o", dir / "out"}).status, 3);
    EXPECT_EQ(Ppt7({"render", deck, "-o", dir / "out", "--format", "gif"}).status, 2);
    EXPECT_EQ(Ppt7({"render", deck, "-o", dir / "out", "--dpi", "90", "--width", "300"}).status, 2);
    for (const char* dpi : {"nan", "-nan", "0", "-5", "inf", "1e6"})
        EXPECT_EQ(Ppt7({"render", deck, "-o", dir / "out", "--dpi", dpi}).status, 2) << dpi;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
    dir.Write("file", std::string("not a directory"));
    EXPECT_EQ(Ppt7({"render", deck, "-o", dir / "file"}).status, 8);
}

// batch --to renders each file: a PDF, or a directory of pictures or a
// viewer, named after the file, with a line of the manifest each.
TEST(Render, BatchRendersEveryFileAndWritesTheManifest) {
    ScratchDir dir;
    std::string one = dir.Write("one.ppt", CompoundDeck(TitledDeck()));
    std::string two = dir.Write("two.ppt", CompoundDeck(Deck({[](test::StreamWriter&) {}})));
    std::string broken = dir.Write("broken.ppt", std::string("not a presentation at all, not even close"));
    struct Case {
        const char* format;
        std::vector<std::string> oneFiles;  // what one.ppt becomes in the output directory
    };
    for (const Case& c : std::vector<Case>{{"pdf", {"one.pdf"}},
                                           {"png", {"one-001.png", "one-002.png", "one-003.png"}},
                                           {"svg", {"one-001.svg", "one-002.svg", "one-003.svg"}},
                                           {"html", {"index.html", "slides"}}}) {
        std::string out = dir / (std::string("out-") + c.format);
        Result r = Ppt7({"batch", "--to", c.format, "--out", out, "-j", "2", "--no-progress", one, two, broken});
        EXPECT_EQ(r.status, 10) << c.format << ": one file failed\n" << r.err;
        std::string onePath = std::string(c.format) == "pdf" ? out + "/one.pdf" : out + "/one";
        std::vector<std::string> made;
        if (std::string(c.format) == "pdf") {
            for (const std::string& name : dir.List("out-pdf"))
                if (name.rfind("one", 0) == 0) made.push_back(name);
        } else {
            made = dir.List(std::string("out-") + c.format + "/one");
        }
        EXPECT_EQ(made, c.oneFiles) << c.format;
        std::istringstream manifest(ReadFile(out + "/manifest.jsonl"));
        int ok = 0, failed = 0;
        for (std::string line; std::getline(manifest, line);) {
            nlohmann::json entry = ParseJson(line);
            if (entry["status"] == "ok") {
                ++ok;
                if (entry["file"] == one) {
                    EXPECT_EQ(entry["output"], onePath) << c.format;
                    EXPECT_EQ(entry["slides"], 3) << c.format;
                }
            } else {
                ++failed;
                EXPECT_EQ(entry["file"], broken);
            }
        }
        EXPECT_EQ(ok, 2) << c.format;
        EXPECT_EQ(failed, 1) << c.format;
    }
    Result pages = RunProgram("/usr/bin/pdfinfo", {dir / "out-pdf/one.pdf"});
    EXPECT_NE(pages.out.find("Pages:           3"), std::string::npos) << pages.out;
}

}  // namespace
}  // namespace ppt7::clitest
