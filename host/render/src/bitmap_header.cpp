// The sizes bitmap files give in their headers.
#include "bitmap_header.h"

#include "byte_order.h"
#include "dib_image.h"

namespace ppt7::render {

namespace {

// Like BE32, this checks no bounds; callers make sure the bytes are there.
uint16_t BE16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
// Each byte is widened before its shift, as a high byte shifted by 24 would not fit a signed int.
// 00 00 01 2C gives 300.
uint32_t BE32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

// 24 bytes reach just past the height: 8 of signature, 4 of length, 4 of name, 4 for each side.
// Zero sides are passed on, and DecodeBitmapFile and DecodedPixels turn them away.
std::optional<BitmapHeader> Png(const uint8_t* d, size_t size) {
    // The signature, then IHDR: its length, its name, width and height.
    if (size < 24 || BE32(d + 12) != 0x49484452u) return std::nullopt;
    BitmapHeader h;
    h.width = BE32(d + 16), h.height = BE32(d + 20);
    return h;
}

// Walks from marker to marker until a frame header gives the size.
std::optional<BitmapHeader> Jpeg(const uint8_t* d, size_t size) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8) return std::nullopt;
    size_t at = 2;
    while (at + 4 <= size) {
        if (d[at] != 0xFF) return std::nullopt;
        uint8_t marker = d[at + 1];
        if (marker == 0xFF) {  // fill
            // Any number of FF bytes may stand before a marker; stepping by one makes the second
            // FF the start of the next try.
            ++at;
            continue;
        }
        size_t length = BE16(d + at + 2);
        // C4, C8 and CC lie within the range of frame markers but do not start a frame.
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // The last byte read is at + 9, the component count, after the marker, length,
            // precision, height and width.
            if (at + 10 > size || length < 8) return std::nullopt;
            BitmapHeader h;
            h.height = BE16(d + at + 5), h.width = BE16(d + at + 7), h.components = d[at + 9];
            return h;
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;  // no frame before the data
        // The length counts its own two bytes but not the marker's two: a segment at 2 with length
        // 16 leads to 20.
        at += 2 + length;
    }
    return std::nullopt;
}

// The blocks of a GIF as far as the end of its first image.
std::optional<BitmapHeader> Gif(const uint8_t* d, size_t size) {
    if (size < 13) return std::nullopt;
    BitmapHeader h;
    h.width = LE16(d + 6), h.height = LE16(d + 8);
    size_t at = 13;
    // The low three bits n stand for 2^(n+1) colours of 3 bytes: n = 7 gives 768 bytes, so the
    // blocks begin at 781.
    if (d[10] & 0x80) at += 3u << ((d[10] & 7) + 1);  // the global colour table
    // Each sub-block is a count and that many bytes, and a count of 0 ends the chain. True leaves
    // `at` just after that 0; false means the data ran out first.
    auto skipSubBlocks = [&]() {
        while (at < size) {
            uint8_t n = d[at];
            at += 1u + n;
            if (n == 0) return true;
        }
        return false;
    };
    while (at < size) {
        uint8_t block = d[at];
        if (block == 0x21) {  // an extension: its label, then sub-blocks
            at += 2;
            if (!skipSubBlocks()) return std::nullopt;
        } else if (block == 0x2C) {  // an image: its descriptor, colour table, code size, sub-blocks
            if (at + 10 > size) return std::nullopt;
            uint8_t flags = d[at + 9];
            int64_t right = int64_t{LE16(d + at + 1)} + LE16(d + at + 5);
            int64_t bottom = int64_t{LE16(d + at + 3)} + LE16(d + at + 7);
            // An image may reach beyond the screen the header gives: on a screen 100 wide, one at
            // 20 with width 120 makes the width 140.
            if (right > h.width) h.width = right;
            if (bottom > h.height) h.height = bottom;
            at += 10;
            if (flags & 0x80) at += 3u << ((flags & 7) + 1);
            at += 1;  // the code size
            if (!skipSubBlocks()) return std::nullopt;
            // DecodeBitmapFile cuts the file here and adds a trailer of its own.
            h.firstFrameEnd = at;
            return h;
        } else {  // the trailer, or damage, before any image
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The first image file directory's width and length.
std::optional<BitmapHeader> Tiff(const uint8_t* d, size_t size) {
    if (size < 8) return std::nullopt;
    bool little = d[0] == 'I';
    auto u16 = [&](size_t p) { return little ? LE16(d + p) : BE16(d + p); };
    auto u32 = [&](size_t p) { return little ? LE32(d + p) : BE32(d + p); };
    size_t ifd = u32(4);
    // `size` is at least 8, so size - 2 cannot wrap; the entry count then lies within the data and
    // after the 8-byte header.
    if (ifd > size - 2 || ifd < 8) return std::nullopt;
    size_t entries = u16(ifd);
    BitmapHeader h;
    for (size_t i = 0; i < entries; ++i) {
        size_t e = ifd + 2 + 12 * i;
        // A directory that runs past the data ends the search, and the sizes already found still
        // count.
        if (e + 12 > size) break;
        uint16_t tag = u16(e), type = u16(e + 2);
        // A short sits in the first two of the four value bytes. In a big-endian file 01 2C 00 00
        // is 300, but read as a long it would be 19660800.
        int64_t value = type == 3 ? u16(e + 8) : u32(e + 8);  // a short or a long
        if (tag == 256) h.width = value;
        if (tag == 257) h.height = value;
    }
    if (h.width == 0 || h.height == 0) return std::nullopt;
    return h;
}

std::optional<BitmapHeader> Dib(const uint8_t* d, size_t size) {
    DibLayout layout;
    if (!ReadDibLayout(d, size, &layout)) return std::nullopt;
    BitmapHeader h;
    h.width = layout.width, h.height = layout.height;
    return h;
}

}  // namespace

std::optional<BitmapHeader> ReadBitmapHeader(const std::string& type, const uint8_t* data, size_t size) {
    if (type == "png") return Png(data, size);
    if (type == "jpeg") return Jpeg(data, size);
    if (type == "gif") return Gif(data, size);
    if (type == "tiff") return Tiff(data, size);
    if (type == "dib") return Dib(data, size);
    // A BMP is a DIB behind a 14-byte file header, which DecodeBitmapFile skips too. The size test
    // keeps size - 14 from wrapping.
    if (type == "bmp" && size > 14) return Dib(data + 14, size - 14);
    return std::nullopt;
}

}  // namespace ppt7::render
