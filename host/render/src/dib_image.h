// Device-independent bitmaps, the bitmaps that metafiles wrap and that decks
// store on their own, read here straight into cairo images.
//
// Every form Windows wrote: an info header (40 bytes or more) or a core
// header (12), 1, 4, 8, 16, 24 or 32 bits a pixel, rows from the bottom or
// from the top, run-length encoded 4- and 8-bit rows, 16- and 32-bit pixels
// of masked fields. A palette count of 0 means the full palette (2, 16 or
// 256 entries). Every offset is checked against the bytes given; a bitmap
// larger than kMaxDibSide either way is read at a fraction of its pixels
// (every n-th pixel of every n-th row), so its cost follows what is drawn,
// not what its header claims.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

#include "pdf_pictures.h"

namespace ppt7::render {

constexpr int kMaxDibSide = 4096;  // pixels: larger bitmaps are read smaller

struct DibLayout {
    int64_t width = 0, height = 0;  // as stored (height made positive)
    unsigned bits = 0;
    uint32_t compression = 0;  // 0 rows, 1 RLE8, 2 RLE4, 3 masked fields
    bool topDown = false;
    uint32_t colours = 0;        // palette entries stored
    unsigned entryBytes = 4;     // of a palette entry: 4, or 3 after a core header
    uint64_t palette = 0;        // where the palette starts
    uint64_t pixels = 0;         // where the pixels start
    uint64_t rowBytes = 0;       // of an uncompressed row
    uint32_t masks[3] = {};      // red, green, blue of 16- and 32-bit pixels
};

// The layout of a DIB of `size` bytes, or false when it is damaged or of a
// form not read here (JPEG or PNG inside a DIB). Uncompressed rows lie
// inside the bytes; run-length rows are read as far as they go.
bool ReadDibLayout(const uint8_t* dib, size_t size, DibLayout* out);

// The pixels of the image SurfaceFromDib makes of a DIB of this layout.
int64_t DibImagePixels(const DibLayout& layout);

// The DIB as an opaque RGB image (CAIRO_FORMAT_RGB24), at most kMaxDibSide
// a side; nullptr when it cannot be read. The caller owns the image and
// checks its status.
cairo_surface_t* SurfaceFromDib(const uint8_t* dib, size_t size);

// An uncompressed DIB of a palette (1, 4 or 8 bits) of at most kMaxDibSide a
// side as a palette image, its palette given all 1 << bits entries (those
// past the stored ones black, as the RGB image shows them).
bool PaletteFromDib(const uint8_t* dib, size_t size, PaletteImage* out);

}  // namespace ppt7::render
