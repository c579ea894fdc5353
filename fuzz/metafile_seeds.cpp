// The seeds of fuzz_metafile.
#include "metafile_seeds.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/metafile_builder.h"

namespace ppt7::fuzz {

namespace {

using test::Bytes;
using test::MetafileBuilder;

// Makes a 4 by 4 bitmap at any depth the seeds ask for, from 1 to 32 bits a pixel. Only depths up
// to 8 bits get a palette; above that the pixels hold their colours themselves and the palette
// stays empty.
Bytes SolidDib(int bits) {
    std::vector<uint32_t> palette;
    if (bits <= 8) palette = {0x0000DC, 0xC80000};
    // DIB rows are padded to whole 32-bit words, so the bits are rounded up before they become
    // bytes: at 1 bit, (4 + 31) / 32 * 4 gives 4 bytes a row; at 24 bits, (96 + 31) / 32 * 4 gives
    // 12.
    size_t rowBytes = (static_cast<size_t>(4) * static_cast<size_t>(bits) + 31) / 32 * 4;
    return test::MakeDib(4, 4, static_cast<uint16_t>(bits), palette, Bytes(rowBytes * 4, 0x11));
}

Bytes RunLengthDib() {
    // These 18 bytes are an encoded stream, not padded rows: plain 8-bit pixels of this size would
    // take 16. Changing one byte can shift the meaning of those after it.
    Bytes pixels = {4, 1, 0, 0, 0, 2, 1, 1, 0, 3, 0, 1, 2, 0, 0, 0, 0, 1};
    return test::MakeDib(4, 4, 8, {0x0000DC, 0xC80000, 0x00A000}, pixels, 1);
}

void Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Each drawing is a function that only appends records to the builder it is given, so the same one
// serves for its own files and again for the combined one. Six drawings in two forms and the
// combined file make 13 files.
int WriteMetafileSeeds(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    std::vector<std::pair<std::string, std::function<void(MetafileBuilder&)>>> seeds = {
        {"shapes", [](MetafileBuilder& m) {
             m.Pen(0, 3, 0xC80000, 0).Brush(0, 0x0000DC, 0, 1);
             m.Box(0x041B, 10, 10, 40, 40).Box(0x0418, 50, 10, 90, 40);
             m.Record(0x061C, {10, 10, 90, 40, 50, 10});
             m.Record(0x081A, {0, 50, 50, 100, 100, 100, 0, 0}).Record(0x0830, {50, 0, 100, 50, 100, 100, 0, 0});
             m.Record(0x0817, {0, 50, 50, 100, 90, 90, 10, 10});
         }},
        {"lines", [](MetafileBuilder& m) {
             m.Pen(1, 0, 0, 0).Record(0x0214, {10, 10}).Record(0x0213, {90, 90});
             // The polygon's first word is its point count: 4, then four coordinate pairs.
             m.Pen(0x2200, 5, 0xA000, 1).Record(0x0325, {4, 10, 90, 50, 10, 90, 90, 10, 90});
             m.Record(0x0106, {2}).Record(0x0324, {3, 10, 10, 90, 10, 50, 90});
             // Two polygons of 3 points each, then their six pairs in one run.
             m.Record(0x0538, {2, 3, 3, 10, 10, 50, 10, 30, 50, 50, 50, 90, 50, 70, 90});
             m.Record(0x041F, {0xFF, 0, 5, 5});
         }},
        {"brushes", [](MetafileBuilder& m) {
             m.Record(0x0102, {2}).Record(0x0201, {0xFF, 0}).Brush(2, 0xC80000, 5, 0).Box(0x041B, 0, 0, 50, 50);
             // These four bytes stand ahead of the bitmap in the same data block.
             Bytes brush = {5, 0, 0, 0};
             Bytes dib = SolidDib(1);
             brush.insert(brush.end(), dib.begin(), dib.end());
             m.Record(0x0142, {}, brush).Record(0x012D, {1}).Box(0x041B, 50, 50, 100, 100);
             m.Record(0x01F0, {0}).Brush(1, 0, 0, 0).Record(0x0104, {7}).Box(0x0418, 0, 0, 100, 100);
         }},
        {"text", [](MetafileBuilder& m) {
             m.Font(-20, 700, "Arial", 0).Record(0x0209, {0xDC, 0}).Record(0x012E, {24}).TextOut(10, 50, "Text");
             m.Font(30, 400, "Symbol", 1, 450).Record(0x012E, {6}).TextOut(50, 20, "abc");
             // The count 5 covers the letters of "Hello", packed two to a word with the first in
             // the low byte, and the five advances of 10 at the end.
             m.Record(0x0A32, {80, 10, 5, 6, 0, 60, 100, 100, 'H' | 'e' << 8, 'l' | 'l' << 8, 'o', 10, 10, 10, 10, 10});
         }},
        {"state", [](MetafileBuilder& m) {
             m.Brush(0, 0xDC, 0, 0).Record(0x001E, {}).Record(0x0416, {50, 50, 0, 0}).Record(0x0415, {30, 30, 20, 20});
             m.Record(0x020D, {10, 10}).Record(0x020E, {50, 50}).Record(0x0410, {2, 1, 2, 1});
             m.Box(0x041B, 0, 0, 100, 100).Record(0x0127, {-1}).Record(0x020F, {5, 5}).Box(0x041B, 0, 0, 20, 20);
             m.Record(0x012C, {0}).Record(0x0220, {3, 3}).Record(0x0103, {7});
         }},
        {"bitmaps", [](MetafileBuilder& m) {
             m.StretchDib(0x00CC0020, 0, 0, 50, 50, SolidDib(8), 4, 4);
             m.StretchDib(0x008800C6, 50, 0, 50, 50, SolidDib(24), 4, 4);
             m.StretchDib(0x00660046, 0, 50, -50, 50, SolidDib(4), 4, 4);
             m.StretchDib(0x00EE0086, 50, 50, 50, -50, RunLengthDib(), 4, 4);
             Bytes dib = SolidDib(32);
             // Raw records take the raster operation as two words, low word first: 0x00CC0020
             // above becomes 0x0020, 0x00CC here.
             m.Record(0x0940, {0x0020, 0x00CC, 0, 0, 4, 4, 10, 10}, dib);
             m.Record(0x0B41, {0x0086, 0x00EE, 4, 4, 0, 0, 20, 20, 30, 30}, SolidDib(16));
             m.Record(0x0D33, {0, 4, 0, 0, 0, 4, 4, 60, 60}, SolidDib(1));
             m.Record(0x061D, {0x0021, 0x00F0, 10, 10, 5, 5}).Record(0x0940, {0x0009, 0x0055, 0, 0, 0, 20, 20, 0, 0});
         }},
    };
    for (const auto& [name, draw] : seeds) {
        MetafileBuilder m;
        m.Window(0, 0, 100, 100);
        draw(m);
        Write(dir / name, m.Build());
        Write(dir / (name + "_placeable"), m.BuildPlaceable(0, 0, 100, 100));
    }
    // One builder takes all drawings in list order, so whatever state one leaves behind carries
    // into the next, which the separate files cannot show.
    MetafileBuilder all;
    all.Window(-10, -10, 120, 120);
    for (const auto& [name, draw] : seeds) draw(all);
    Write(dir / "all", all.Build());
    return 0;
}

}  // namespace ppt7::fuzz
