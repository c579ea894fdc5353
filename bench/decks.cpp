// The generated decks of the benchmarks and the record count of a stream.
#include "decks.h"

#include "support/metafile_builder.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace ppt7::bench {
namespace {

using test::Bytes;
using test::StreamWriter;

constexpr uint32_t kContainer = 0xFFFF;

// Record types the filter skips whole, container or not.
bool AlwaysSkipped(uint32_t type) {
    return type == 3035 || type == 3037 || type == 4017 || type == 4026 || (type >= 4006 && type <= 4012);
}

// Document colours: scheme entries (high byte below the slide's eight
// colours) and explicit values (high byte 0xFF).
uint32_t Scheme(uint32_t index) { return index << 24; }
uint32_t Explicit(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// Bytes that differ from picture to picture, so that no two records match.
Bytes PictureBytes(uint32_t size, uint32_t seed) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : b) {
        x = x * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(x >> 24);
    }
    return b;
}

test::Rect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    return test::Rect{left, top, left + width, top + height};
}

Deck Finish(const test::PresentationPlan& layout, uint32_t slides) {
    Deck deck;
    deck.stream = test::BuildPresentation(layout);
    deck.slides = slides;
    deck.records = CountRecords(deck.stream);
    // A ruler entry always comes with its tab-stop entry (null when it has none).
    deck.indexEntries = layout.fonts.size() + layout.pictures.size() + 2 * layout.rulers.size();
    return deck;
}

// ----- Text ----------------------------------------------------------------

// The words the body texts are made of.
const char* const kWords[] = {"revenue", "growth",   "quarter", "market", "plan",    "north",
                              "west",    "projects", "budget",  "team",   "launch",  "review",
                              "figures", "customer", "service", "cost",   "targets", "region"};
constexpr size_t kWordCount = sizeof kWords / sizeof kWords[0];

// One paragraph of about `length` bytes; a tab after the first word of
// every third paragraph and a line break in every fifth.
std::string Paragraph(uint32_t seed, size_t length) {
    std::string p = kWords[seed % kWordCount];
    if (seed % 3 == 0) p += '\t';
    bool lineBreak = seed % 5 == 0;
    for (uint32_t k = seed + 1; p.size() < length; ++k) {
        const bool breakHere = lineBreak && p.size() > length / 2;
        if (breakHere) lineBreak = false;
        p += breakHere ? '\v' : ' ';
        p += kWords[k % kWordCount];
    }
    return p;
}

test::TextFramePlan TextBox(uint32_t slide, uint32_t box) {
    test::TextFramePlan t;
    const bool title = box == 0;
    const uint32_t paragraphs = title ? 1 : 6;
    std::vector<size_t> lengths;
    for (uint32_t i = 0; i < paragraphs; ++i) {
        std::string p = title ? "Slide " + std::to_string(slide + 1) + ": " + Paragraph(slide, 30)
                              : Paragraph(slide * 31 + box * 7 + i, 56 + (i * 13) % 40);
        if (i + 1 < paragraphs) p += '\r';
        lengths.push_back(p.size());
        t.text += p;
    }
    // Character runs: a dozen over the body (one over a title), cycling
    // through sizes, style bits, fonts, colours and raised/lowered text.
    const uint32_t total = static_cast<uint32_t>(t.text.size());
    const uint32_t runs = title ? 1 : 12;
    uint32_t covered = 0;
    for (uint32_t r = 0; r < runs; ++r) {
        test::CharRunFields c;
        c.count = r + 1 == runs ? total - covered : total / runs;
        covered += c.count;
        c.fontIndex = static_cast<int16_t>(r % 3);
        c.fontRef = r % 7 == 6 ? -1 : 0;
        c.size = title ? 44 : 18 + (r % 4) * 2;
        c.styleBits = static_cast<uint16_t>(r % 5 == 1 ? 0x01 : r % 5 == 3 ? 0x12 : 0);
        c.colour = r % 2 ? Scheme(r % 8) : Explicit(0x203040u * (r + 1));
        c.charOffset = r % 9 == 4 ? 30 : r % 9 == 8 ? -25 : 0;
        t.charRuns.push_back(c);
    }
    // Paragraph runs: one a paragraph, bullets on most, three indent levels.
    for (uint32_t i = 0; i < paragraphs; ++i) {
        test::ParaRunFields p;
        p.count = static_cast<uint32_t>(lengths[i]);
        if (!title && i % 4 != 3) {
            p.bulletBits = static_cast<uint8_t>(1 | (i % 2 ? 1 << 2 : 0) | (i % 3 ? 1 << 4 : 0) | (1 << 6));
            p.bulletChar = 0x95;
            p.bulletFontIndex = 3;
            p.bulletFontRef = 2;
            p.bulletSize = 75;
            p.bulletColour = Scheme(2);
        }
        p.indentLevel = title ? 0 : i % 3;
        p.alignment = title ? 1 : i % 4;
        p.lineSpacing = i % 2 ? 100 : -20;
        p.spaceBefore = 20;
        p.spaceAfter = i % 3 ? 0 : -10;
        t.paraRuns.push_back(p);
    }
    t.textKind = title ? 0 : 1;
    t.rect = title ? Box(300, 200, 5000, 700) : Box(300, 1000 + (box - 1) * 800, 5000, 750);
    t.rulerIndex = box % 2;  // frames with and without tab stops, one after the other
    return t;
}

// A text box as the slides hold one: an object container with a
// placeholder, the box's shape and style (no line, no fill), and the text.
void TextObject(StreamWriter& w, uint32_t slide, uint32_t box) {
    w.Begin(3010);
    test::Placeholder(w, box == 0 ? 1 : 2);
    test::TextBox(w, TextBox(slide, box));
    w.End();
}

std::vector<test::FontPlan> Fonts() {
    return {test::FontPlan{"Arial", 0}, test::FontPlan{"Times New Roman", 0}, test::FontPlan{"Courier New", 0},
            test::FontPlan{"Wingdings", 2}};
}

std::vector<test::RulerPlan> TextRulers() {
    test::RulerPlan tabs;
    tabs.words = {0, 0, 288, 288, 576, 576, 864, 864, 1152, 1152, 0, 1, 4};
    tabs.tabs = {{576, 0}, {1152, 1}, {1728, 2}, {2304, 3}};
    test::RulerPlan plain;
    plain.words = {0, 288, 288, 576, 576, 864, 864, 1152, 1152, 1440, 0, 0, 0};
    return {tabs, plain};
}

// ----- Shapes --------------------------------------------------------------

// The fill of object i: every kind in turn, with the pattern, shade and
// picture parameters varied, and now and then no fill at all.
test::StyleFields ShapeStyle(uint32_t i) {
    static const uint32_t kShades[] = {0x01000002u, 0x01000301u, 0x00FE0006u, 0x00020105u, 0x01000007u};
    test::StyleFields s;
    s.lineNone = i % 11 == 10 ? 1 : 0;
    s.lineDash = static_cast<uint8_t>(i % 6);
    s.lineWidth = static_cast<uint8_t>(i % 11);
    s.lineColour = i % 2 ? Scheme(i % 8) : Explicit(0x102030u * i);
    s.fillNone = i % 13 == 12 ? 1 : 0;
    s.fillKind = static_cast<uint8_t>(1 + i % 6);
    switch (s.fillKind) {
        case 4: s.fillParam = i % 38; break;
        case 5: s.fillParam = kShades[i % 5]; break;
        case 6: s.fillParam = i % 2; break;  // one of the deck's two pictures
        default: s.fillParam = 0; break;
    }
    s.fillColour = i % 3 ? Scheme((i + 1) % 8) : Explicit(0x405060u + i);
    s.fillBackColour = Explicit(0xA0B0C0u - i);
    return s;
}

void ShapeObjects(StreamWriter& w, uint32_t slide) {
    static const uint32_t kForms[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 4093, 4094, 4095};
    static const uint32_t kArrowTurns[] = {0, 0x1000, 0x4000, 0x7000};
    uint32_t i = slide * 7;
    w.Begin(3000);
    for (uint32_t f = 0; f < sizeof kForms / sizeof kForms[0]; ++f, ++i) {
        test::ShapeFields shape;
        shape.shapeKind = kForms[f] | ((kForms[f] == 9 || kForms[f] == 10) ? kArrowTurns[i % 4] : 0);
        shape.adjust = (i * 2400) % 21600;
        shape.flip = static_cast<uint8_t>(i % 2);
        shape.frame = Box(100 + static_cast<int32_t>(f) * 40, 200 + static_cast<int32_t>(f % 5) * 300, 1400, 900);
        shape.rotation = i % 3 == 0 ? static_cast<int32_t>((i * 15) % 360) * 16 : 0;
        w.Begin(3010);
        test::Shape(w, shape);
        test::Style(w, ShapeStyle(i));
        w.End();
    }
    // Lines, arcs and polygons, each after the shape atom of its bounds.
    for (uint32_t k = 0; k < 2; ++k, ++i) {
        test::ShapeFields bounds;
        bounds.frame = Box(200, 300 + static_cast<int32_t>(k) * 500, 3000, 1000);
        w.Begin(3010);
        test::Shape(w, bounds);
        test::Line(w, 200, 300, 3200, 1300 + static_cast<int32_t>(k) * 500);
        test::Style(w, ShapeStyle(i));
        w.End();

        bounds.rotation = k ? 45 * 16 : 0;
        w.Begin(3010);
        test::Shape(w, bounds);
        test::Arc(w, Box(400, 400, 2000, 1200), static_cast<int32_t>(k * 90 * 16),
                  -180 * 16 + static_cast<int32_t>(k) * 60 * 16, bounds.rotation);
        test::Style(w, ShapeStyle(i + 1));
        w.End();

        const uint32_t n = k ? 24 : 8;
        std::vector<std::pair<int32_t, int32_t>> points;
        for (uint32_t p = 0; p < n; ++p)
            points.emplace_back(500 + static_cast<int32_t>((p * 977) % 2500),
                                600 + static_cast<int32_t>((p * 541) % 1800));
        w.Begin(3010);
        test::Shape(w, bounds);
        test::Polygon(w, Box(500, 600, 2500, 1800), Box(500, 600, 2500, 1800), n, k == 0);
        test::Style(w, ShapeStyle(i + 2));
        test::PolygonPointsRecord(w, points);  // the points follow the style atom
        w.End();
    }
    w.End();
}

// ----- Pictures ------------------------------------------------------------

constexpr uint32_t kPictureBytes = 8192;

// A picture shape: no line, no fill, the picture cropped.
void PictureShape(StreamWriter& w, test::Rect frame, uint32_t picture, uint32_t left, uint32_t top, uint32_t right,
                  uint32_t bottom) {
    test::ShapeFields shape;
    shape.frame = frame;
    shape.pictureFlag = 1;
    w.Begin(3010);
    test::Shape(w, shape);
    test::StyleFields style;
    style.lineNone = 1;
    style.fillNone = 1;
    test::Style(w, style);
    test::Crop(w, left, top, right, bottom);
    test::PictureRef(w, picture);
    w.End();
}

void PictureObjects(StreamWriter& w, uint32_t slide, uint32_t pictures) {
    w.Begin(3000);
    for (uint32_t k = 0; k < 3; ++k)
        PictureShape(w, Box(300 + static_cast<int32_t>(k) * 1800, 800, 1600, 1200), (slide + k) % pictures, k * 500,
                     k * 250, 1000 - k * 300, 400);
    // A rectangle filled with the slide's own picture.
    test::ShapeFields frame;
    frame.frame = Box(300, 2400, 5000, 1500);
    test::StyleFields fill;
    fill.fillKind = 6;
    fill.fillParam = slide % pictures;
    w.Begin(3010);
    test::Shape(w, frame);
    test::Style(w, fill);
    w.End();
    w.End();
}

// ----- Screenshots ---------------------------------------------------------

// A metafile as real decks hold their screenshots: a window and one
// StretchDIBits record that copies an 8-bit DIB of 640 x 480 pixels with a
// palette of 64 colours over all of it. The picture looks like a window of
// its day: a title bar, flat panels, lines of dark "text" dots, different
// from seed to seed.
Bytes ScreenshotMetafile(uint32_t seed) {
    constexpr uint16_t kWidth = 640, kHeight = 480;
    Bytes dib;
    test::PutLE32(dib, 40), test::PutLE32(dib, kWidth), test::PutLE32(dib, kHeight), test::PutLE16(dib, 1);
    test::PutLE16(dib, 8), test::PutLE32(dib, 0), test::PutLE32(dib, uint32_t{kWidth} * kHeight);
    test::PutLE32(dib, 2835), test::PutLE32(dib, 2835), test::PutLE32(dib, 64), test::PutLE32(dib, 0);
    for (uint32_t i = 0; i < 64; ++i) {  // greys, then colours
        uint8_t v = static_cast<uint8_t>(i * 4);
        if (i < 32)
            dib.insert(dib.end(), {static_cast<uint8_t>(v * 2), static_cast<uint8_t>(v * 2), static_cast<uint8_t>(v * 2), 0});
        else
            dib.insert(dib.end(), {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(i * 91), static_cast<uint8_t>(i * 53), 0});
    }
    uint32_t x = seed * 2654435761u + 7;
    auto next = [&x] { return x = x * 1103515245u + 12345u, x >> 16; };
    const uint8_t panel = static_cast<uint8_t>(24 + seed % 8), bar = static_cast<uint8_t>(32 + seed % 32);
    for (int row = kHeight - 1; row >= 0; --row) {  // bottom row first
        for (int col = 0; col < kWidth; ++col) {
            uint8_t p = row < 24 ? bar : (col < 160 ? static_cast<uint8_t>(panel - 4) : panel);
            if (row >= 40 && row % 16 < 9 && col % 200 > 20 && next() % 3 == 0) p = static_cast<uint8_t>(next() % 6);
            dib.push_back(p);
        }
    }
    Bytes record;
    test::PutLE32(record, static_cast<uint32_t>((6 + 22 + dib.size()) / 2)), test::PutLE16(record, 0x0F43);
    test::PutLE32(record, 0x00CC0020), test::PutLE16(record, 0);  // SRCCOPY, DIB_RGB_COLORS
    for (uint16_t v : {kHeight, kWidth, uint16_t{0}, uint16_t{0}, kHeight, kWidth, uint16_t{0}, uint16_t{0}})
        test::PutLE16(record, v);  // source h, w, y, x; destination h, w, y, x
    record.insert(record.end(), dib.begin(), dib.end());
    Bytes window;  // SetWindowOrg 0, 0; SetWindowExt 640 x 480
    test::PutLE32(window, 5), test::PutLE16(window, 0x020B), test::PutLE16(window, 0), test::PutLE16(window, 0);
    test::PutLE32(window, 5), test::PutLE16(window, 0x020C), test::PutLE16(window, kHeight), test::PutLE16(window, kWidth);
    Bytes wmf;
    test::PutLE16(wmf, 1), test::PutLE16(wmf, 9), test::PutLE16(wmf, 0x300);
    test::PutLE32(wmf, static_cast<uint32_t>((18 + window.size() + record.size() + 6) / 2));
    test::PutLE16(wmf, 0), test::PutLE32(wmf, static_cast<uint32_t>(record.size() / 2)), test::PutLE16(wmf, 0);
    wmf.insert(wmf.end(), window.begin(), window.end());
    wmf.insert(wmf.end(), record.begin(), record.end());
    test::PutLE32(wmf, 3), test::PutLE16(wmf, 0);
    return wmf;
}

}  // namespace

test::PresentationPlan TextHeavyLayout(uint32_t slides) {
    test::PresentationPlan layout;
    layout.fonts = Fonts();
    layout.rulers = TextRulers();
    layout.slides.resize(slides);
    for (uint32_t s = 0; s < slides; ++s) {
        layout.slides[s].identifier = 256 + s;
        layout.slides[s].body = [s](StreamWriter& w) {
            w.Begin(3000);
            for (uint32_t box = 0; box < 5; ++box) TextObject(w, s, box);
            w.End();
        };
    }
    return layout;
}

Deck TextHeavyDeck(uint32_t slides) { return Finish(TextHeavyLayout(slides), slides); }

Deck ShapeHeavyDeck(uint32_t slides) {
    test::PresentationPlan layout;
    layout.pictures = {PictureBytes(1024, 1), PictureBytes(1024, 2)};
    layout.slides.resize(slides);
    for (uint32_t s = 0; s < slides; ++s) {
        layout.slides[s].identifier = 256 + s;
        layout.slides[s].body = [s](StreamWriter& w) { ShapeObjects(w, s); };
    }
    return Finish(layout, slides);
}

Deck PictureHeavyDeck(uint32_t slides) {
    test::PresentationPlan layout;
    const uint32_t pictures = std::max<uint32_t>(slides, 1);
    layout.pictures.reserve(pictures);
    for (uint32_t p = 0; p < pictures; ++p) layout.pictures.push_back(PictureBytes(kPictureBytes, p));
    layout.slides.resize(slides);
    for (uint32_t s = 0; s < slides; ++s) {
        layout.slides[s].identifier = 256 + s;
        layout.slides[s].body = [s, pictures](StreamWriter& w) { PictureObjects(w, s, pictures); };
    }
    return Finish(layout, slides);
}

Deck ScreenshotDeck(uint32_t slides) {
    test::PresentationPlan layout;
    layout.pictures.reserve(slides);
    for (uint32_t p = 0; p < slides; ++p) layout.pictures.push_back(ScreenshotMetafile(p));
    layout.slides.resize(slides);
    for (uint32_t s = 0; s < slides; ++s) {
        layout.slides[s].identifier = 256 + s;
        layout.slides[s].body = [s](StreamWriter& w) {
            w.Begin(3000);
            PictureShape(w, Box(480, 600, 4800, 3600), s, 0, 0, 0, 0);
            w.End();
        };
    }
    return Finish(layout, slides);
}

// A logo as real decks' masters hold it: a 1-bit mask ORed and an 8-bit
// image ANDed onto the page, 400 x 48 pixels stretched over 5,184 x 242
// units of a window of 5,193 x 251 from x = -887, the bitmaps from -888.
Bytes LogoMetafile() {
    constexpr int kWidth = 400, kHeight = 48;
    Bytes mask, image;
    for (int row = 0; row < kHeight; ++row) {
        for (int col = 0; col < kWidth / 8; ++col) mask.push_back(row % 12 < 6 ? 0x0F : 0xF0);
        for (int col = 0; col < kWidth; ++col) image.push_back(static_cast<uint8_t>((row * 7 + col) % 32));
    }
    std::vector<uint32_t> greys;
    for (uint32_t i = 0; i < 32; ++i) greys.push_back(0x010101u * (i * 8));
    test::MetafileBuilder m;
    m.Window(-887, 0, 5193, 251);
    m.StretchDib(0x00EE0086, -888, 0, 5184, 242, test::MakeDib(kWidth, kHeight, 1, {0, 0xFFFFFF}, mask), kWidth, kHeight);
    m.StretchDib(0x008800C6, -888, 0, 5184, 242, test::MakeDib(kWidth, kHeight, 8, greys, image), kWidth, kHeight);
    return m.Build();
}

Deck LogoMasterDeck(uint32_t slides) {
    test::PresentationPlan layout = TextHeavyLayout(slides);
    layout.pictures.push_back(LogoMetafile());
    const uint32_t logo = static_cast<uint32_t>(layout.pictures.size() - 1);
    layout.mainMaster.body = [logo](StreamWriter& w) {
        test::ShapeFields shape;
        shape.frame = Box(100, 1100, 5600, 260);
        shape.pictureFlag = 1;
        test::Shape(w, shape);
        test::Style(w, test::StyleFields{});
        test::Crop(w, 0, 0, 0, 0);
        test::PictureRef(w, logo);
    };
    for (test::SlidePlan& slide : layout.slides) slide.showMasterObjects = true;
    return Finish(layout, slides);
}

Deck IndexDeck(uint32_t entries) {
    test::PresentationPlan layout;
    const uint32_t fonts = std::min<uint32_t>(255, std::max<uint32_t>(1, entries / 16));
    const uint32_t rulers = entries / 4;  // each with its tab stops: two entries
    const uint32_t pictures = entries > fonts + 2 * rulers ? entries - fonts - 2 * rulers : 0;
    layout.fonts.clear();
    for (uint32_t f = 0; f < fonts; ++f)
        layout.fonts.push_back(test::FontPlan{"Font " + std::to_string(f), 0, f % 16 == 15});
    layout.rulers.assign(rulers, test::RulerPlan{});
    for (uint32_t r = 0; r < rulers; ++r) {
        if (r % 32 == 31) {
            layout.rulers[r].reserved = true;
        } else {
            layout.rulers[r].words[12] = 1;
            layout.rulers[r].tabs = {{576 + r % 1000, r % 4}};
        }
    }
    layout.pictures.assign(pictures, Bytes(16, 0x5A));
    return Finish(layout, 1);
}

Deck DeckByName(const std::string& name, uint32_t slides) {
    if (name == "text") return TextHeavyDeck(slides);
    if (name == "shape") return ShapeHeavyDeck(slides);
    if (name == "picture") return PictureHeavyDeck(slides);
    if (name == "screenshot") return ScreenshotDeck(slides);
    if (name == "logo") return LogoMasterDeck(slides);
    // The hostile decks: `slides` frames of 65,535 paragraph marks on one
    // slide; a master of `slides` objects shown by `slides` slides.
    if (name == "marks") return Deck{test::ParagraphMarkFlood(slides, 65535), 1, 0, 0};
    if (name == "master") return Deck{test::MasterReplay(slides, slides), slides, 0, 0};
    return Deck{};
}

uint64_t CountRecords(const Bytes& stream) {
    const bool little = !stream.empty() && stream[0] == 3;
    auto word = [&](size_t at) -> uint32_t {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) {
            uint32_t b = stream[at + k];
            v |= little ? b << (8 * k) : b << (8 * (3 - k));
        }
        return v;
    };
    // Walks the tree level by level: the record at `pos`, its children
    // before `end`. Containers of always-skipped types are not walked into.
    uint64_t count = 0;
    std::vector<size_t> ends{stream.size()};
    size_t pos = 0;
    while (!ends.empty()) {
        if (pos + 16 > ends.back()) {
            pos = ends.back();
            ends.pop_back();
            continue;
        }
        const uint32_t type = word(pos), kind = word(pos + 4), length = word(pos + 8);
        ++count;
        const size_t body = pos + 16;
        const size_t end = std::min<size_t>(body + length, ends.back());
        if (kind == kContainer && !AlwaysSkipped(type)) {
            ends.push_back(end);
            pos = body;
        } else {
            pos = end;
        }
    }
    return count;
}

}  // namespace ppt7::bench
