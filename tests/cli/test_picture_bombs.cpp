// Pictures that claim more than they hold: bitmaps of a few kilobytes whose
// headers say 20,000 x 20,000 pixels or more, animations of many frames, a
// page of many large pictures.
// Each deck is drawn to PNG with its address space limited (where no
// sanitizer needs its own), so a picture decoded whole would fail it.
#include <zlib.h>

#include "picture_deck.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;

const std::vector<std::string> kLimited = {"/usr/bin/prlimit", "--as=1000000000"};

std::vector<std::string> Limit() {
#ifdef PPT7_TEST_SANITIZED
    return {};  // the sanitizers map terabytes of shadow memory
#else
    return kLimited;
#endif
}

void BE32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PNG chunk with its CRC.
void Chunk(Bytes& png, const char* type, const Bytes& data) {
    BE32(png, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    BE32(png, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A grey PNG of 1 bit a pixel whose header says width x height, with the
// first rows' data only.
Bytes HugePng(uint32_t width, uint32_t height) {
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    BE32(header, width), BE32(header, height);
    header.insert(header.end(), {1, 0, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Bytes rows(16 * (1 + (width + 7) / 8), 0);
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes packed(size);
    compress(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
}

// A TIFF whose first image is width x height pixels of 1 bit, in one strip
// of a few bytes.
Bytes HugeTiff(uint32_t width, uint32_t height) {
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const uint16_t entries = 8;
    test::PutLE16(t, entries);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        test::PutLE16(t, tag), test::PutLE16(t, type), test::PutLE32(t, 1), test::PutLE32(t, value);
    };
    uint32_t strip = 8 + 2 + 12 * entries + 4;
    entry(256, 4, width), entry(257, 4, height), entry(258, 3, 1), entry(259, 3, 1), entry(262, 3, 0);
    entry(273, 4, strip), entry(278, 4, height), entry(279, 4, 64);
    test::PutLE32(t, 0);
    t.insert(t.end(), 64, 0xFF);
    return t;
}

// An 8-bit run-length encoded BMP of width x height whose runs end at once:
// every pixel is colour 0, which is red.
Bytes HugeRunLengthBmp(int32_t width, int32_t height) {
    Bytes pixels;
    for (int i = 0; i < 2000; ++i) pixels.insert(pixels.end(), {255, 0});  // runs of 255 pixels of colour 0
    pixels.insert(pixels.end(), {0, 1});  // the end of the bitmap
    Bytes dib = {40, 0, 0, 0};
    test::PutLE32(dib, static_cast<uint32_t>(width)), test::PutLE32(dib, static_cast<uint32_t>(height));
    test::PutLE16(dib, 1), test::PutLE16(dib, 8), test::PutLE32(dib, 1), test::PutLE32(dib, static_cast<uint32_t>(pixels.size()));
    test::PutLE32(dib, 0), test::PutLE32(dib, 0), test::PutLE32(dib, 2), test::PutLE32(dib, 0);
    dib.insert(dib.end(), {0, 0, 220, 0, 200, 0, 0, 0});  // red, blue
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    Bytes bmp = {'B', 'M'};
    test::PutLE32(bmp, static_cast<uint32_t>(14 + dib.size())), test::PutLE32(bmp, 0), test::PutLE32(bmp, 14 + 40 + 8);
    bmp.insert(bmp.end(), dib.begin(), dib.end());
    return bmp;
}

// A GIF of 1 x 1 pixel and `frames` frames: the first red, every other blue.
Bytes ManyFramesGif(int frames) {
    Bytes g = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0};
    g.insert(g.end(), {220, 0, 0, 0, 0, 200});  // the colour table: red, blue
    g.insert(g.end(), {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    for (int i = 0; i < frames; ++i) {
        g.insert(g.end(), {0x21, 0xF9, 4, 0, 1, 0, 0, 0});       // a delay of 1/100 s
        g.insert(g.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2});  // the image, code size 2
        // Clear, the colour, end of information, in codes of 3 bits.
        if (i == 0)
            g.insert(g.end(), {2, 0x44, 0x01, 0});
        else
            g.insert(g.end(), {2, 0x4C, 0x01, 0});
    }
    g.push_back(0x3B);
    return g;
}

TEST(PictureBombs, LargeClaimsAreReadSmallerOrRefusedByTheirHeaders) {
    const struct {
        const char* name;
        Bytes picture;
        bool drawn;  // else a placeholder and a warning that it is too large
        Rgb shown;
    } cases[] = {
        {"a run-length BMP of 20,000 x 20,000 is read at 4,096 a side", HugeRunLengthBmp(20000, 20000), true, {220, 0, 0}},
        {"a 1-bit PNG of 30,000 x 30,000 is refused", HugePng(30000, 30000), false, {}},
        {"a TIFF of 20,000 x 20,000 is refused", HugeTiff(20000, 20000), false, {}},
        {"a GIF of 20,000 frames shows its first", ManyFramesGif(20000), true, {220, 0, 0}},
    };
    std::vector<Bytes> pictures;
    for (const auto& c : cases) pictures.push_back(c.picture);
    ScratchDir dir;
    Result run = RenderPictureDeck(dir, pictures, Limit());
    ASSERT_EQ(run.status, 0) << run.err;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        std::string warning = "slide " + std::to_string(i + 1) + ": picture";
        size_t at = run.err.find(warning);
        PngImage png(SlidePng(dir, i + 1));
        ASSERT_TRUE(png.ok());
        if (cases[i].drawn) {
            EXPECT_EQ(at, std::string::npos) << run.err;
            EXPECT_TRUE(png.At(50, 50).Near(cases[i].shown)) << png.At(50, 50).Show();
        } else {
            ASSERT_NE(at, std::string::npos) << run.err;
            EXPECT_NE(run.err.find("too large", at), std::string::npos) << run.err;
        }
    }
}

// Five pictures of 4,096 x 4,096 pixels on one page: the page's budget
// takes four; the fifth is a placeholder with a warning. On the next page,
// which shows it alone, it is drawn.
TEST(PictureBombs, APageHasABudgetOfPixels) {
    std::vector<Bytes> pictures;
    for (int i = 0; i < 5; ++i) {
        Bytes bmp = HugeRunLengthBmp(4096, 4096);
        bmp[14 + 40 + 4 + 2] = static_cast<uint8_t>(i);  // pictures of their own: the second colour differs
        pictures.push_back(bmp);
    }
    pictures.push_back(pictures.back());
    ScratchDir dir;
    Result run = RenderPictureDeck(dir, pictures, Limit(), 5);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("slide 1: picture"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("pass 64 M pixels"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("slide 2: picture"), std::string::npos) << run.err;
    PngImage second(SlidePng(dir, 2));
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(second.At(50, 50).Near(Rgb{220, 0, 0})) << second.At(50, 50).Show();
}

}  // namespace
}  // namespace ppt7::clitest
