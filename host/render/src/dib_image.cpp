// Device-independent bitmaps read into cairo images.
#include "dib_image.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "byte_order.h"

namespace ppt7::render {

namespace {

// The value of a masked field as 8 bits.
uint32_t Field(uint32_t pixel, uint32_t mask) {
    // A mask of 0 has no set bit for the loop below to stop at, so a missing field gives 0 at
    // once.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1u) == 0) ++shift;
    // The field is scaled by its own largest value, so any width of mask fills 0 to 255: with mask
    // 0x7C00 the shift is 10 and top is 31, and a field of 16 becomes 16 * 255 / 31 = 131. The sum
    // is done in 64 bits because a wide mask times 255 would overflow 32.
    uint64_t top = mask >> shift, v = (pixel & mask) >> shift;
    return static_cast<uint32_t>(v * 255 / top);
}

// Where each sampled pixel of a stored bitmap goes: every `step`-th pixel of
// every `step`-th row, so that the image is at most kMaxDibSide a side.
struct Sampling {
    int64_t step = 1;
    int width = 0, height = 0;  // of the image made
};

// The step is the longer side over kMaxDibSide, rounded up: 10,000 x 3,000 gives step 3 and an
// image of 3,334 x 1,000. The sides round up too, so a thin bitmap keeps at least one pixel, and
// the last sampled pixel, (width - 1) * step, still lies inside the stored row.
Sampling Sample(const DibLayout& d) {
    Sampling s;
    int64_t side = std::max(d.width, d.height);
    s.step = (side + kMaxDibSide - 1) / kMaxDibSide;
    s.width = static_cast<int>((d.width + s.step - 1) / s.step);
    s.height = static_cast<int>((d.height + s.step - 1) / s.step);
    return s;
}

// The run-length encoded pixels of a DIB as palette indices of the sampled
// image (rows from the top); pixels the runs skip or never reach are 0.
std::vector<uint8_t> DecodeRunLength(const uint8_t* dib, size_t size, const DibLayout& d, const Sampling& s) {
    std::vector<uint8_t> out(static_cast<size_t>(s.width) * static_cast<size_t>(s.height), 0);
    const bool four = d.compression == 2;
    int64_t x = 0, y = 0;  // stored row y from the bottom (or the top)
    auto put = [&](int64_t px, uint8_t index) {
        if (px < 0 || px >= d.width || y >= d.height || px % s.step != 0 || y % s.step != 0) return;
        int64_t row = d.topDown ? y : d.height - 1 - y;
        if (row % s.step != 0) return;
        out[static_cast<size_t>(row / s.step) * static_cast<size_t>(s.width) + static_cast<size_t>(px / s.step)] =
            index;
    };
    // A run of n pixels from x: only the sampled ones are visited.
    auto run = [&](int64_t n, auto&& indexAt) {
        int64_t end = std::min(x + n, d.width);
        // The first multiple of the step at or after x: from x = 7 with step 3 it is 9.
        int64_t first = x % s.step == 0 ? x : x + (s.step - x % s.step);
        if (y < d.height && (d.topDown ? y : d.height - 1 - y) % s.step == 0)
            for (int64_t px = first; px < end; px += s.step) put(px, indexAt(px - x));
        // x moves by the whole run, even where it was clipped at the right edge; only an end of
        // row brings it back to 0.
        x += n;
    };
    size_t at = static_cast<size_t>(d.pixels);
    // Each pass takes at least two bytes, so damaged data cannot loop for ever. Running out of
    // bytes or rows keeps what was decoded so far.
    while (at + 2 <= size && y < d.height) {
        uint8_t count = dib[at], value = dib[at + 1];
        at += 2;
        if (count > 0) {
            // A 4-bit run alternates the two halves of its byte, high first: 5 pixels of 0x3A are
            // 3, 10, 3, 10, 3. The index counts from the start of the run, so skipped pixels do
            // not upset the alternation.
            run(count, [&](int64_t i) {
                return four ? static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F) : value;
            });
            continue;
        }
        if (value == 0) {  // end of the row
            x = 0, ++y;
        } else if (value == 1) {  // end of the bitmap
            break;
        } else if (value == 2) {  // a move right and up
            if (at + 2 > size) break;
            // The move may pass the last row; the loop's condition then ends the decoding.
            x += dib[at], y += dib[at + 1];
            at += 2;
        } else {  // `value` pixels as they are, padded to a word
            // Two 4-bit pixels share a byte: 5 pixels take 3 bytes, and the padding below moves on
            // by 4.
            size_t bytes = four ? (value + 1u) / 2 : value;
            if (at + bytes > size) break;
            const uint8_t* literal = dib + at;
            run(value, [&](int64_t i) {
                return four ? static_cast<uint8_t>(i % 2 == 0 ? literal[i / 2] >> 4 : literal[i / 2] & 0x0F)
                            : literal[i];
            });
            at += (bytes + 1) / 2 * 2;
        }
    }
    return out;
}

}  // namespace

// Checks the header first, then places the masks, palette and pixels one after another. `out` is
// written only on success, and the readers below index the bytes without further checks on the
// strength of these.
bool ReadDibLayout(const uint8_t* dib, size_t size, DibLayout* out) {
    if (size < 12) return false;
    DibLayout d;
    uint32_t header = LE32(dib);
    uint32_t used = 0;
    if (header == 12) {  // the core header: width, height, planes, bits as words
        d.width = LE16(dib + 4), d.height = LE16(dib + 6);
        if (LE16(dib + 8) != 1) return false;
        d.bits = LE16(dib + 10);
        d.entryBytes = 3;
    } else {
        if (header < 40 || header > size) return false;
        d.width = static_cast<int32_t>(LE32(dib + 4));
        // Held in 64 bits so that the most negative 32-bit height can be negated.
        int64_t height = static_cast<int32_t>(LE32(dib + 8));
        if (LE16(dib + 12) != 1) return false;
        d.bits = LE16(dib + 14);
        d.compression = LE32(dib + 16);
        used = LE32(dib + 32);
        d.topDown = height < 0;
        d.height = d.topDown ? -height : height;
    }
    if (d.width <= 0 || d.height <= 0) return false;
    switch (d.bits) {
        case 1:
        case 4:
        case 8:
        case 24: break;
        case 16:
        case 32: break;
        default: return false;
    }
    bool runLength = (d.compression == 1 && d.bits == 8) || (d.compression == 2 && d.bits == 4);
    bool masked = d.compression == 3 && (d.bits == 16 || d.bits == 32);
    if (d.compression != 0 && !runLength && !masked) return false;
    if (runLength && d.topDown) return false;  // Windows has no top-down run-length bitmaps
    uint64_t at = header;
    if (masked) {
        // The masks follow a 40-byte header; longer headers hold them inside.
        if (header == 40) {
            if (size < 52) return false;
            at = 52;
        } else if (header < 52) {
            return false;
        }
        // Offset 40 serves both cases: right after a 40-byte header, or inside a longer one.
        for (int i = 0; i < 3; ++i) d.masks[i] = LE32(dib + 40 + 4 * i);
    } else if (d.bits == 16) {
        d.masks[0] = 0x7C00, d.masks[1] = 0x03E0, d.masks[2] = 0x001F;
    } else if (d.bits == 32) {
        d.masks[0] = 0xFF0000, d.masks[1] = 0xFF00, d.masks[2] = 0xFF;
    }
    if (d.bits <= 8) {
        uint32_t full = 1u << d.bits;
        // Keeps the stored entries within the tables of 1 << bits colours that the readers fill.
        if (used > full) return false;
        d.colours = used != 0 ? used : full;
    } else {
        if (used > 4096) return false;
        d.colours = 0;
    }
    d.palette = at;
    // A palette count with more bits a pixel is a palette kept for
    // displays of fewer colours, stored but not used.
    d.pixels = at + uint64_t{d.entryBytes} * (d.bits <= 8 ? d.colours : used);
    // For a 40-byte header, 8 bits and a count of 0, the pixels start at 40 + 4 * 256 = 1064.
    if (d.pixels > size) return false;
    // Stored rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, so 32 bytes.
    d.rowBytes = (static_cast<uint64_t>(d.width) * d.bits + 31) / 32 * 4;
    if (!runLength && d.pixels + d.rowBytes * static_cast<uint64_t>(d.height) > size) return false;
    *out = d;
    return true;
}

int64_t DibImagePixels(const DibLayout& layout) {
    Sampling s = Sample(layout);
    return int64_t{s.width} * s.height;
}

cairo_surface_t* SurfaceFromDib(const uint8_t* dib, size_t size) {
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d)) return nullptr;
    // Entries not stored stay 0, which draws black; with 256 of them, any 8-bit index has an
    // entry.
    uint32_t palette[256] = {};
    for (uint32_t i = 0; i < d.colours && i < 256; ++i) {
        const uint8_t* e = dib + d.palette + uint64_t{d.entryBytes} * i;
        palette[i] = 0xFF000000u | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
    Sampling s = Sample(d);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, s.width, s.height);
    // A failed surface is handed back as it is, for the caller to find by its status, and its
    // pixels are not touched.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    // cairo needs a flush before its pixels are written directly, and to be told afterwards that
    // they changed.
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint8_t> indices;
    // Runs have no fixed row length, so a row cannot be found by its offset; the whole bitmap is
    // decoded beforehand.
    if (d.compression == 1 || d.compression == 2) indices = DecodeRunLength(dib, size, d, s);
    const unsigned bits = d.bits;
    const unsigned mask = bits <= 8 ? (1u << bits) - 1 : 0, perByte = bits <= 8 ? 8 / bits : 1;
    for (int y = 0; y < s.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * static_cast<size_t>(stride));
        // These indices are already sampled and in order from the top, so neither step nor row
        // order applies again.
        if (!indices.empty()) {
            const uint8_t* in = indices.data() + static_cast<size_t>(y) * static_cast<size_t>(s.width);
            for (int x = 0; x < s.width; ++x) row[x] = palette[in[x]];
            continue;
        }
        // `top` counts stored rows from the top of the picture; in a bottom-up bitmap of 3,000
        // rows, row 0 is read from stored row 2,999.
        int64_t top = y * s.step;
        const uint8_t* in = dib + d.pixels + d.rowBytes * static_cast<uint64_t>(d.topDown ? top : d.height - 1 - top);
        for (int x = 0; x < s.width; ++x) {
            uint64_t px = static_cast<uint64_t>(x) * static_cast<uint64_t>(s.step);
            switch (bits) {
                case 24: {
                    const uint8_t* p = in + 3 * px;
                    row[x] = 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
                    break;
                }
                case 16:
                case 32: {
                    uint32_t v = bits == 16 ? LE16(in + 2 * px) : LE32(in + 4 * px);
                    row[x] = 0xFF000000u | (Field(v, d.masks[0]) << 16) | (Field(v, d.masks[1]) << 8) |
                             Field(v, d.masks[2]);
                    break;
                }
                case 8: row[x] = palette[in[px]]; break;  // past the palette: black, as 0
                default: {
                    // The leftmost pixel is in the highest bits: at 4 bits, pixel 5 is in byte 2
                    // with shift 8 - 4 * 2 = 0, the low half.
                    unsigned shift = 8 - bits * (1 + static_cast<unsigned>(px % perByte));
                    row[x] = palette[(in[px / perByte] >> shift) & mask];
                    break;
                }
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// Copies the packed indices without expanding them. Nothing is sampled here, which is why larger
// bitmaps are refused.
bool PaletteFromDib(const uint8_t* dib, size_t size, PaletteImage* out) {
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d) || d.bits > 8 || d.compression != 0 || d.width > kMaxDibSide ||
        d.height > kMaxDibSide)
        return false;
    PaletteImage image;
    image.width = static_cast<int>(d.width), image.height = static_cast<int>(d.height);
    image.bits = static_cast<int>(d.bits);
    image.palette.assign(3u << d.bits, 0);
    for (uint32_t i = 0; i < d.colours; ++i) {
        const uint8_t* e = dib + d.palette + uint64_t{d.entryBytes} * i;
        // DIB entries are stored blue, green, red; the palette image takes red first.
        image.palette[3 * i] = e[2], image.palette[3 * i + 1] = e[1], image.palette[3 * i + 2] = e[0];
    }
    // Rows are padded only to a whole byte here: 10 pixels of 1 bit take 2 bytes, against 4 in the
    // DIB, so each row is copied on its own, the top one first.
    size_t rowBytes = (static_cast<size_t>(d.width) * d.bits + 7) / 8;
    image.rows.resize(rowBytes * static_cast<size_t>(d.height));
    for (int64_t y = 0; y < d.height; ++y)
        std::memcpy(image.rows.data() + rowBytes * static_cast<size_t>(y),
                    dib + d.pixels + d.rowBytes * static_cast<uint64_t>(d.topDown ? y : d.height - 1 - y), rowBytes);
    *out = std::move(image);
    return true;
}

}  // namespace ppt7::render
