// The picture decks of fuzz_render's seeds (render_seeds.h). PNG, JPEG, BMP
// and TIFF are written by gdk-pixbuf; the GIF, the DIB and the metafiles
// byte by byte.
#include "render_seeds.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "seed_decks.h"
#include "support/metafile_builder.h"

namespace ppt7::fuzz {

namespace {

using test::Bytes;
using test::MetafileBuilder;

// The red and green are the shades Saved paints by channel: 0xDC is 220 and 0xA0 is 160.
constexpr uint32_t kRed = 0x0000DC, kBlue = 0xC80000, kGreen = 0x00A000;  // COLORREF: blue in the high byte

// A 6 x 4 picture in gdk-pixbuf's `type`: red left, green right.
Bytes Saved(const char* type) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 6, 4);
    guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            // Rows are addressed by the rowstride, since gdk-pixbuf may pad a row beyond its 6 * 3
            // = 18 bytes; the pixel at x 3, y 1 starts at rowstride + 9.
            guchar* p = pixels + y * gdk_pixbuf_get_rowstride(pixbuf) + 3 * x;
            p[0] = x < 3 ? 220 : 0, p[1] = x < 3 ? 0 : 160, p[2] = 0;
        }
    gchar* buffer = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    // The closing nullptr ends the variadic list of save options. A format that cannot be written
    // ends the whole run, so no caller sees an empty picture.
    if (!gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr)) {
        std::fprintf(stderr, "make_seeds: gdk-pixbuf cannot write %s: %s\n", type, error->message);
        std::exit(1);
    }
    // The encoded bytes are copied out because the buffer is GLib's and has to be released with
    // g_free.
    Bytes bytes(buffer, buffer + size);
    g_free(buffer);
    g_object_unref(pixbuf);
    return bytes;
}

// A GIF of 2 x 2 pixels in two frames (an animation), each frame's pixels
// one LZW code of colour 1 after the clear code.
Bytes Gif() {
    Bytes gif = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0, 0xDC, 0, 0, 0, 0xA0, 0};
    for (int frame = 0; frame < 2; ++frame) {
        const Bytes control = {0x21, 0xF9, 4, 0, 10, 0, 0, 0};
        const Bytes image = {0x2C, 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 3, 0x8C, 0x2D, 0x05, 0};
        gif.insert(gif.end(), control.begin(), control.end());
        gif.insert(gif.end(), image.begin(), image.end());
    }
    gif.push_back(0x3B);
    return gif;
}

// Each of the 16 pixels is index 1, so the picture is plain kBlue. At 8 bits a row of 4 pixels
// takes 4 bytes, already the multiple of four that DIB rows need.
Bytes PaletteDib() { return test::MakeDib(4, 4, 8, {kRed, kBlue}, Bytes(16, 1)); }

Bytes MetafileWithBitmap() {
    MetafileBuilder m;
    m.Window(0, 0, 100, 100).StretchDib(0x00CC0020, 0, 0, 100, 100, PaletteDib(), 4, 4);
    return m.Build();
}

Bytes MetafileOfShapesAndText() {
    MetafileBuilder m;
    m.Window(0, 0, 100, 100).Pen(0, 2, kBlue, 0).Brush(0, kGreen, 0, 1);
    m.Box(0x041B, 5, 5, 45, 45).Box(0x0418, 55, 5, 95, 45);
    // The point count comes first, then x and y in turn: (10,90), (50,60), (90,90).
    m.Record(0x0324, {3, 10, 90, 50, 60, 90, 90});  // a polygon
    m.Font(20, 700, "Arial", 2).TextOut(10, 70, "Ab");
    return m.BuildPlaceable(0, 0, 100, 100);
}

// A slide showing every picture of the deck side by side.
test::PresentationPlan PictureDeck(const std::vector<Bytes>& pictures) {
    // The base deck's fonts and rulers stay, but its own pictures are replaced, so reference i on
    // the slide means pictures[i].
    test::PresentationPlan plan = seeds::BaseDeck();
    plan.pictures = pictures;
    const auto count = static_cast<uint32_t>(pictures.size());
    // The count is captured by value because the plan keeps this function and runs it after
    // PictureDeck has returned.
    plan.slides[0].body = [count](test::StreamWriter& w) {
        for (uint32_t i = 0; i < count; ++i) {
            test::ShapeFields shape;
            // Frames are 500 wide with gaps of 100: picture 0 spans 200 to 700, picture 7 spans
            // 4400 to 4900.
            const auto left = static_cast<int32_t>(200 + 600 * i);
            shape.frame = {left, 1200, left + 500, 1700};
            shape.pictureFlag = 1;
            test::Shape(w, shape);
            test::Style(w, test::StyleFields{});
            test::Crop(w, 0, 0, 0, 0);
            test::PictureRef(w, i);
        }
    };
    return plan;
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened is caught here too, as the stream is then already in its
    // failed state.
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace

int WriteRenderSeeds(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    // All eight pictures are made before the first deck is written, so a failing encoder leaves no
    // partial set of decks.
    const std::vector<std::pair<std::string, Bytes>> pictures = {
        {"wmf_bitmap", MetafileWithBitmap()}, {"wmf_shapes_text", MetafileOfShapesAndText()},
        {"dib", PaletteDib()},                {"png", Saved("png")},
        {"jpeg", Saved("jpeg")},              {"gif", Gif()},
        {"bmp", Saved("bmp")},                {"tiff", Saved("tiff")}};
    std::vector<Bytes> all;
    for (const auto& [name, bytes] : pictures) {
        Write(dir / ("picture_" + name + ".ppt"), test::BuildCompoundFile(seeds::BuildDeck(PictureDeck({bytes}))));
        all.push_back(bytes);
    }
    Write(dir / "picture_all.ppt", test::BuildCompoundFile(seeds::BuildDeck(PictureDeck(all))));
    return 0;
}

}  // namespace ppt7::fuzz
