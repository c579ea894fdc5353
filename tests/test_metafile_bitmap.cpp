// Metafiles that hold only a bitmap, as the toolkit finds them: the copy of
// a whole bitmap (or of a mask and a bitmap) inside the window, and nothing
// else drawn; every other metafile, and every damaged one, is left alone.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ppt7/host/metafile_bitmap.h"
#include "support/metafile_builder.h"

namespace ppt7 {
namespace {

constexpr uint32_t kCopy = 0x00CC0020, kPaint = 0x00EE0086, kAnd = 0x008800C6, kInvert = 0x00660046;

// A 4 x 2 bitmap of 24 bits a pixel, top row red, bottom row blue.
test::Bytes Dib(uint32_t compression = 0) {
    test::Bytes rows(24, 0);  // blue, green, red a pixel, the bottom row first
    for (size_t i = 0; i < 4; ++i) rows[i * 3] = 255, rows[12 + i * 3 + 2] = 255;
    return test::MakeDib(4, 2, 24, {}, rows, compression);
}
test::Bytes Mask(int width = 4) {
    // White (shown) but for the bottom row's first pixel.
    return test::MakeDib(width, 2, 1, {0x000000, 0xFFFFFF}, {0x70, 0, 0, 0, 0xF0, 0, 0, 0});
}

// DIBStretchBlt of a whole 4 x 2 bitmap.
void Blt(test::MetafileBuilder& m, uint32_t rop, int x, int y, int w, int h, const test::Bytes& dib, int sw = 4) {
    m.Record(0x0B41, {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), 2, sw, 0, 0, h, w, y, x}, dib);
}

TEST(MetafileBitmap, OnlyAWholeUprightBitmapInsideTheWindowIsFound) {
    struct Case {
        const char* what;
        test::Bytes metafile;
        bool found;
        double left = 0, top = 0, right = 0, bottom = 0;
        bool masked = false;
    };
    auto with = [](auto&& body) {
        test::MetafileBuilder m;
        m.Window(0, 0, 200, 100).Record(0x001E, {}).Record(0x0107, {4});
        body(m);
        return m.Build();
    };
    std::vector<Case> cases = {
        {"a StretchDIBits inside its window",
         with([](auto& m) { m.StretchDib(kCopy, 20, 10, 160, 80, Dib(), 4, 2); }), true, 0.1, 0.1, 0.1, 0.1},
        {"a DIBStretchBlt over the whole window", with([](auto& m) { Blt(m, kCopy, 0, 0, 200, 100, Dib()); }), true},
        {"a mask painted in and the bitmap masked onto it",
         with([](auto& m) {
             Blt(m, kPaint, 0, 0, 200, 100, Mask());
             Blt(m, kAnd, 0, 0, 200, 100, Dib());
         }),
         true, 0, 0, 0, 0, true},
        {"behind a placeable header", [] {
             test::MetafileBuilder m;
             m.Window(0, 0, 200, 100).StretchDib(kCopy, 0, 0, 200, 100, Dib(), 4, 2);
             return m.BuildPlaceable(0, 0, 200, 100);
         }(), true},
        {"the bitmap and a rectangle", with([](auto& m) {
             Blt(m, kCopy, 0, 0, 200, 100, Dib());
             m.Box(0x041B, 10, 10, 50, 50);
         }), false},
        {"two bitmaps copied", with([](auto& m) {
             Blt(m, kCopy, 0, 0, 100, 100, Dib());
             Blt(m, kCopy, 100, 0, 100, 100, Dib());
         }), false},
        {"a raster operation that mixes", with([](auto& m) { Blt(m, kInvert, 0, 0, 200, 100, Dib()); }), false},
        {"the mask after the bitmap", with([](auto& m) {
             Blt(m, kAnd, 0, 0, 200, 100, Dib());
             Blt(m, kPaint, 0, 0, 200, 100, Mask());
         }), false},
        {"a mask of another size", with([](auto& m) {
             Blt(m, kPaint, 0, 0, 200, 100, Mask(8), 8);
             Blt(m, kAnd, 0, 0, 200, 100, Dib());
         }), false},
        {"reaching out of the window", with([](auto& m) { Blt(m, kCopy, 20, 0, 200, 100, Dib()); }), false},
        {"mirrored", with([](auto& m) { Blt(m, kCopy, 200, 0, -200, 100, Dib()); }), false},
        {"part of the bitmap", with([](auto& m) { Blt(m, kCopy, 0, 0, 200, 100, Dib(), 3); }), false},
        {"a compressed bitmap", with([](auto& m) { Blt(m, kCopy, 0, 0, 200, 100, Dib(1)); }), false},
        {"no window", [] {
             test::MetafileBuilder m;
             Blt(m, kCopy, 0, 0, 200, 100, Dib());
             return m.Build();
         }(), false},
        {"a record longer than the file", [&] {
             test::Bytes b = with([](auto& m) { Blt(m, kCopy, 0, 0, 200, 100, Dib()); });
             b.resize(b.size() - 20);
             return b;
         }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<host::MetafileBitmap> got = host::OnlyBitmap(c.metafile.data(), c.metafile.size());
        ASSERT_EQ(got.has_value(), c.found);
        if (!got) continue;
        EXPECT_EQ(got->width, 4u);
        EXPECT_EQ(got->height, 2u);
        EXPECT_DOUBLE_EQ(got->left, c.left);
        EXPECT_DOUBLE_EQ(got->top, c.top);
        EXPECT_DOUBLE_EQ(got->right, c.right);
        EXPECT_DOUBLE_EQ(got->bottom, c.bottom);
        EXPECT_EQ(!got->mask.empty(), c.masked);
        // Top row red, bottom row blue; the mask clears only white pixels.
        std::vector<uint8_t> rgba = host::BitmapPixels(*got);
        ASSERT_EQ(rgba.size(), 4u * 2 * 4);
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(std::vector<uint8_t>(rgba.begin() + 16, rgba.begin() + 20), (std::vector<uint8_t>{0, 0, 255, 255}));
    }
}

}  // namespace
}  // namespace ppt7
