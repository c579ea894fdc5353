// ppt7 render and html on hostile decks: small built decks that once
// crashed the renderer, made it take gigabytes or minutes, wrote pages no
// viewer opens or let a picture pass for another. Each is drawn to every
// surface it reached, and must end with the status the manual gives and
// files of a size that follows the deck, not its numbers.
#include <cairo.h>

#include <climits>
#include <cstdint>
#include <functional>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
constexpr uint32_t kRectangleForm = 4093, kEllipseForm = 4095;

constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}
constexpr uint32_t kWhite = Explicit(255, 255, 255), kBlue = Explicit(0, 0, 200), kRed = Explicit(220, 0, 0);

test::StyleFields Pen(uint32_t colour, uint8_t dash, uint8_t width, bool filled = false) {
    test::StyleFields s;
    s.fillNone = filled ? 0 : 1;
    s.fillColour = kRed;
    s.lineColour = colour;
    s.lineDash = dash;  // 1: dotted, 2: dashed, 4: dash and dot
    s.lineWidth = width;
    return s;
}

void Form(test::StreamWriter& w, uint32_t form, test::Rect frame, const test::StyleFields& style) {
    test::ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    test::Shape(w, shape);
    test::Style(w, style);
}

void PolygonOf(test::StreamWriter& w, test::Rect first, test::Rect second,
               const std::vector<std::pair<int32_t, int32_t>>& points, const test::StyleFields& style) {
    test::Polygon(w, first, second, static_cast<uint32_t>(points.size()), true);
    test::Style(w, style);
    test::PolygonPointsRecord(w, points);
}

// `count` points that zigzag across the box (left, top) to (right, bottom):
// a polygon that crosses itself at almost every edge.
std::vector<std::pair<int32_t, int32_t>> Zigzag(int count, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    std::vector<std::pair<int32_t, int32_t>> points;
    uint32_t seed = 12345;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        int32_t x = left + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(right - left));
        seed = seed * 1103515245u + 12345u;
        int32_t y = top + static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(bottom - top));
        points.emplace_back(x, y);
    }
    return points;
}

// A 3 x 1 PNG whose pixels are these RGB bytes.
test::Bytes SmallPng(const std::vector<uint8_t>& rgb) {
    int width = static_cast<int>(rgb.size() / 3);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, 1);
    cairo_surface_flush(s);
    auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    for (int x = 0; x < width; ++x)
        row[x] = (uint32_t{rgb[3 * x]} << 16) | (uint32_t{rgb[3 * x + 1]} << 8) | rgb[3 * x + 2];
    cairo_surface_mark_dirty(s);
    return PngOf(s);
}

void Le16(test::Bytes& b, uint16_t v) { test::PutLE16(b, v); }
void Le32(test::Bytes& b, uint32_t v) { test::PutLE32(b, v); }

// A metafile of a window of 4 x 4 whose one bitmap record copies an 8-bit
// DIB of 4 x 4 pixels of palette colour 1, blue: a palette picture, which a
// PDF holds as its own indexed image.
test::Bytes BlueMetafile() {
    test::Bytes dib;
    Le32(dib, 40), Le32(dib, 4), Le32(dib, 4), Le16(dib, 1), Le16(dib, 8), Le32(dib, 0), Le32(dib, 16);
    Le32(dib, 2835), Le32(dib, 2835), Le32(dib, 0), Le32(dib, 0);
    for (int i = 0; i < 256; ++i) dib.insert(dib.end(), {static_cast<uint8_t>(i == 1 ? 200 : 0), 0, 0, 0});
    dib.insert(dib.end(), 16, 1);
    test::Bytes records;
    uint32_t words = static_cast<uint32_t>((6 + 22 + dib.size()) / 2);
    Le32(records, words), Le16(records, 0x0F43), Le32(records, 0x00CC0020), Le16(records, 0);
    for (uint16_t v : {4, 4, 0, 0, 4, 4, 0, 0}) Le16(records, v);
    records.insert(records.end(), dib.begin(), dib.end());
    test::Bytes wmf;
    uint32_t total = static_cast<uint32_t>((18 + 20 + records.size() + 6) / 2);
    Le16(wmf, 1), Le16(wmf, 9), Le16(wmf, 0x300), Le32(wmf, total), Le16(wmf, 0), Le32(wmf, words), Le16(wmf, 0);
    Le32(wmf, 5), Le16(wmf, 0x020B), Le16(wmf, 0), Le16(wmf, 0);
    Le32(wmf, 5), Le16(wmf, 0x020C), Le16(wmf, 4), Le16(wmf, 4);
    wmf.insert(wmf.end(), records.begin(), records.end());
    Le32(wmf, 3), Le16(wmf, 0);
    return wmf;
}

void PictureShape(test::StreamWriter& w, uint32_t index, test::Rect frame) {
    test::ShapeFields shape;
    shape.frame = frame;
    shape.pictureFlag = 1;
    test::Shape(w, shape);
    test::Style(w, test::StyleFields{});
    test::Crop(w, 0, 0, 0, 0);
    test::PictureRef(w, index);
}

test::PresentationPlan OneSlide(std::function<void(test::StreamWriter&)> body) {
    test::PresentationPlan plan;
    plan.mainMaster.style.fillColour = kWhite;
    plan.slides[0].body = std::move(body);
    return plan;
}

struct Drawn {
    ScratchDir dir;
    Result run;
    std::string prefix;  // of the files: PREFIX.pdf, PREFIX-001.svg
};

void Draw(Drawn& out, const test::PresentationPlan& plan, const std::string& format,
          const std::vector<std::string>& extra = {}) {
    std::string deck = out.dir.Write("deck.ppt", CompoundDeck(plan));
    std::vector<std::string> args = {"render", deck, "-o", out.dir / "out", "--format", format};
    args.insert(args.end(), extra.begin(), extra.end());
    out.run = Ppt7(args);
    out.prefix = out.dir / "out/deck";
}

std::string FileOf(const Drawn& d, const std::string& format) {
    return format == "pdf" ? d.prefix + ".pdf" : d.prefix + "-001." + format;
}

// The RGB of pixel (x, y) of a PPM file.
std::vector<int> PpmPixel(const std::string& ppm, int x, int y) {
    // "P6\nW H\n255\n"
    size_t a = ppm.find('\n'), b = ppm.find('\n', a + 1), c = ppm.find('\n', b + 1);
    int width = std::stoi(ppm.substr(a + 1));
    size_t at = c + 1 + 3 * (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x));
    return {static_cast<uint8_t>(ppm[at]), static_cast<uint8_t>(ppm[at + 1]), static_cast<uint8_t>(ppm[at + 2])};
}

// Decks a few kilobytes large whose numbers once made the renderer crash,
// or take gigabytes or seconds a shape: each drawn to PDF, SVG and PNG ends
// well, in files of a size that follows the deck.
TEST(HostileRender, OutlinesOfAnySizeCostTheirPageOnly) {
    auto huge = test::Rect{0, 0, 729, 1879048221};
    std::vector<std::pair<int32_t, int32_t>> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    struct Case {
        const char* name;
        std::function<void(test::StreamWriter&)> body;
        size_t largest;  // bytes any of the files may take
    };
    std::vector<Case> cases = {
        {"a dotted ellipse of 729 x 1,879,048,221 units",
         [=](test::StreamWriter& w) { Form(w, kEllipseForm, huge, Pen(kBlue, 1, 4)); }, 400000},
        {"a dash-dotted rectangle of INT32_MIN to INT32_MAX",
         [=](test::StreamWriter& w) { Form(w, kRectangleForm, {kMin, kMin, kMax, kMax}, Pen(kBlue, 4, 6)); },
         400000},
        {"a dotted polygon scaled by its path transform to 1,879,048,221 units",
         [=](test::StreamWriter& w) { PolygonOf(w, {0, 0, 100, 100}, huge, square, Pen(kBlue, 1, 4)); }, 400000},
        {"a dashed polygon of a wide pen scaled from one unit to INT32_MAX",
         [=](test::StreamWriter& w) {
             PolygonOf(w, {0, 0, 1, 1}, {0, 0, kMax, kMax}, {{0, 0}, {1, 0}, {1, 1}}, Pen(kBlue, 2, 6));
         },
         400000},
        {"four polygons of 16,000 points that cross themselves, filled and outlined",
         [](test::StreamWriter& w) {
             for (int i = 0; i < 4; ++i)
                 PolygonOf(w, {500, 500, 5000, 4000}, {500, 500, 5000, 4000}, Zigzag(16000, 500, 500, 5000, 4000),
                           Pen(kBlue, static_cast<uint8_t>(i), 4, true));
         },
         2000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PresentationPlan plan = OneSlide(c.body);
        for (const char* format : {"pdf", "svg", "png"}) {
            SCOPED_TRACE(format);
            Drawn d;
            Draw(d, plan, format, {"--dpi", "48"});
            ASSERT_EQ(d.run.status, 0) << d.run.err;
            std::string file = ReadFile(FileOf(d, format));
            EXPECT_GT(file.size(), 0u);
            EXPECT_LT(file.size(), c.largest);
        }
    }
}

// Pictures that spell what the PDF step once took for its own stand-ins (3
// x 1 pixels of its marker and a picture's number) beside a palette picture
// the PDF holds itself: each is drawn as the picture it is, where it is.
TEST(HostileRender, NoPictureOfADeckPassesForAStandIn) {
    const std::vector<uint8_t> mark = {0x70, 0x37, 0x21, 0x69, 0x6D, 0x67};
    struct Case {
        const char* name;
        std::vector<uint8_t> pixels;
    };
    auto marked = [&](std::vector<uint8_t> number) {
        std::vector<uint8_t> p = mark;
        p.insert(p.end(), number.begin(), number.end());
        return p;
    };
    std::vector<Case> cases = {
        {"the marker and the number of the deck's palette picture", marked({0, 0, 0})},
        {"the marker and a number past the pictures", marked({0, 0, 9})},
        {"the marker and the largest number", marked({0xFF, 0xFF, 0xFF})},
        {"the first pixel of a stand-in of eight", {0x70, 0x37, 0x21, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PresentationPlan plan = OneSlide([](test::StreamWriter& w) {
            PictureShape(w, 0, {600, 600, 2400, 2400});
            PictureShape(w, 1, {3000, 600, 4800, 2400});
        });
        plan.pictures = {BlueMetafile(), SmallPng(c.pixels)};
        Drawn d;
        Draw(d, plan, "pdf");
        ASSERT_EQ(d.run.status, 0) << d.run.err;
        std::string why;
        ASSERT_TRUE(CrossReferencesHold(ReadFile(d.prefix + ".pdf"), &why)) << why;
        Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "24", d.prefix + ".pdf", d.dir / "page"});
        ASSERT_EQ(raster.status, 0) << raster.err;
        std::string ppm = ReadFile(d.dir / "page-1.ppm");
        // At 24 pixels an inch a pixel is 24 units: the metafile is blue, the
        // PNG shows its own first pixel on its left.
        EXPECT_EQ(PpmPixel(ppm, 1500 / 24, 1500 / 24), (std::vector<int>{0, 0, 200}));
        int firstThird = (3000 + 1800 / static_cast<int>(c.pixels.size() / 3) / 2) / 24;
        EXPECT_EQ(PpmPixel(ppm, firstThird, 1500 / 24), (std::vector<int>{0x70, 0x37, 0x21}));
    }
}

// Frames far larger than any slide: a page no larger than viewers open
// (200 inches a side) in PDF and SVG, as PNG's is no larger than 8,192
// pixels a side, each with the same warning.
TEST(HostileRender, PagesOfHugeFramesAreClampedWithAWarning) {
    struct Case {
        const char* name;
        test::Rect frame;
    };
    std::vector<Case> cases = {
        {"a frame of INT32_MAX a side", {0, 0, kMax, kMax}},
        {"a frame of INT32_MIN to INT32_MAX", {kMin, kMin, kMax, kMax}},
        {"a frame wide and flat", {0, 0, kMax, 4320}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PresentationPlan plan = OneSlide([](test::StreamWriter& w) {
            Form(w, kRectangleForm, {0, 0, 5760, 4320}, Pen(kBlue, 0, 4, true));
        });
        plan.slides[0].frame.frame = c.frame;
        plan.mainMaster.frame.frame = c.frame;
        for (const char* format : {"pdf", "svg"}) {
            SCOPED_TRACE(format);
            Drawn d;
            Draw(d, plan, format);
            ASSERT_EQ(d.run.status, 0) << d.run.err;
            EXPECT_NE(d.run.err.find("slide 1: drawn at "), std::string::npos) << d.run.err;
            EXPECT_NE(d.run.err.find(" points, the largest a slide is drawn at"), std::string::npos) << d.run.err;
            double width = 0, height = 0;
            std::string file = ReadFile(FileOf(d, format));
            if (std::string(format) == "pdf") {
                Result info = RunProgram("/usr/bin/pdfinfo", {FileOf(d, format)});
                ASSERT_EQ(info.status, 0) << info.err;
                size_t at = info.out.find("Page size:");
                ASSERT_NE(at, std::string::npos) << info.out;
                std::sscanf(info.out.c_str() + at, "Page size: %lf x %lf", &width, &height);
            } else {
                size_t at = file.find("<svg");
                ASSERT_NE(at, std::string::npos);
                std::sscanf(file.c_str() + file.find("width=\"", at), "width=\"%lfpt\"", &width);
                std::sscanf(file.c_str() + file.find("height=\"", at), "height=\"%lfpt\"", &height);
            }
            EXPECT_GT(width, 0);
            EXPECT_GT(height, 0);
            EXPECT_LE(width, 14400);
            EXPECT_LE(height, 14400);
        }
    }
}

// Edges at the ends of int32_t's range, read by every command that reads
// pictures and frames: under the sanitizers a sum or a negation out of range
// stops the process.
TEST(HostileRender, EdgesAtTheEndsOfTheirRangeAreNoOverflow) {
    struct Case {
        const char* name;
        test::Rect slideFrame, picture;
    };
    std::vector<Case> cases = {
        {"a slide frame from INT32_MIN", {kMin, kMin, 0, 0}, {0, 0, 100, 100}},
        {"a picture from INT32_MIN to INT32_MAX", {0, 0, 5760, 4320}, {kMin, kMin, kMax, kMax}},
        {"a picture from INT32_MAX backwards", {0, 0, 5760, 4320}, {kMax, kMax, kMin, kMin}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PresentationPlan plan = OneSlide([&](test::StreamWriter& w) { PictureShape(w, 0, c.picture); });
        plan.pictures = {BlueMetafile()};
        plan.slides[0].frame.frame = c.slideFrame;
        plan.mainMaster.frame.frame = c.slideFrame;
        ScratchDir dir;
        std::string deck = dir.Write("deck.ppt", CompoundDeck(plan));
        for (std::vector<std::string> args : {std::vector<std::string>{"json", deck},
                                              {"render", deck, "-o", dir / "png", "--dpi", "12"},
                                              {"render", deck, "-o", dir / "pdf", "--format", "pdf"}}) {
            SCOPED_TRACE(args[0] + " " + args.back());
            Result run = Ppt7(args);
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
}

// The viewer's page title and a slide picture's alternative text hold text
// only: a line break in the deck's name is a space there, markup nowhere.
TEST(HostileRender, TheViewersTitleAndAlternativeTextsAreText) {
    test::PresentationPlan plan = OneSlide([](test::StreamWriter& w) {
        test::TextFramePlan t = TextOf("First line\rsecond <b>line</b>");
        test::TextBox(w, t);
    });
    ScratchDir dir;
    std::string deck = dir.Write("a\n<b>&.ppt", CompoundDeck(plan));
    Result run = Ppt7({"html", deck, "-o", dir / "site"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string html = ReadFile(dir / "site/index.html");
    size_t title = html.find("<title>"), end = html.find("</title>");
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(html.substr(title, end - title), "<title>a &lt;b&gt;&amp;.ppt");
    for (size_t at = html.find(" alt=\""); at != std::string::npos; at = html.find(" alt=\"", at + 1)) {
        std::string alt = html.substr(at, html.find('"', at + 6) - at);
        EXPECT_EQ(alt.find('<'), std::string::npos) << alt;
        EXPECT_EQ(alt.find('\n'), std::string::npos) << alt;
    }
    EXPECT_NE(html.find(" alt=\"Slide 1: First line second &lt;b&gt;line&lt;/b&gt;"), std::string::npos) << html;
}

}  // namespace
}  // namespace ppt7::clitest
