// The bitmap of a Windows metafile that draws nothing else: a picture
// pasted into PowerPoint 95 is kept as a metafile whose one drawing record
// copies a bitmap (or a mask and a bitmap, for a picture with transparent
// parts) onto the metafile's window. OnlyBitmap finds such a bitmap and
// where it lies in the window, so that programs which draw bitmaps but not
// metafiles can be given the bitmap itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace ppt7::host {

// Calls `record(function, record, size)` for each record of a metafile (its
// placeable header passed over), up to the end record; stops when it
// returns false. False when a record's size does not fit the bytes.
template <typename Visit>
bool ForEachMetafileRecord(const uint8_t* data, size_t size, Visit&& record);

// Where the bitmap begins in the records that carry one, from the record's
// start: StretchDIBits, DIBStretchBlt, DIBBitBlt, SetDIBitsToDevice; 0 for
// other records.
size_t MetafileBitmapOffset(uint16_t function);

struct MetafileBitmap {
    // The bitmaps as the file holds them: header, colours, bits.
    std::vector<uint8_t> dib;
    // The mask (1 bit a pixel) that makes the bitmap's parts transparent
    // where it is black, empty for an opaque bitmap.
    std::vector<uint8_t> mask;
    uint32_t width = 0, height = 0;
    // Where the bitmap lies in the window, as parts of the window's width
    // and height left free on each side (0 when it reaches the edge).
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The bitmap of a metafile that holds only a bitmap: a StretchDIBits or
// DIBStretchBlt copying a whole bitmap, upright, inside the window (or a
// mask painted in and the bitmap masked onto it, of the same size and
// place); besides it only records that set up the drawing (map mode,
// window, saved state, stretch mode, colours, palette). Nullopt for any
// other metafile, and for bitmaps the toolkit cannot decode.
std::optional<MetafileBitmap> OnlyBitmap(const uint8_t* data, size_t size);

// RGBA pixels, top row first, of a metafile bitmap: the bitmap's colours,
// transparent where the mask is black and the bitmap white. Empty when the
// bitmaps cannot be decoded.
std::vector<uint8_t> BitmapPixels(const MetafileBitmap& bitmap);

// ----- what lies below ------------------------------------------------------

namespace metafile_detail {
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
}  // namespace metafile_detail

template <typename Visit>
bool ForEachMetafileRecord(const uint8_t* data, size_t size, Visit&& record) {
    using metafile_detail::U16;
    using metafile_detail::U32;
    // A placeable header (from other programs) before the metafile's own.
    if (size >= 22 && U32(data) == 0x9AC6CDD7u) {
        data += 22;
        size -= 22;
    }
    if (size < 18) return false;
    size_t at = size_t{U16(data + 2)} * 2;  // the header's size, in 16-bit words
    if (at < 18) return false;
    while (at + 6 <= size) {
        uint64_t length = uint64_t{U32(data + at)} * 2;
        uint16_t function = U16(data + at + 4);
        if (length < 6 || length > size - at) return false;
        if (function == 0) return true;  // the end record
        if (!record(function, data + at, static_cast<size_t>(length))) return true;
        at += static_cast<size_t>(length);
    }
    return true;
}

}  // namespace ppt7::host
