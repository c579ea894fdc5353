// Metafiles that hold only a bitmap: their records walked, the one copy of
// a bitmap (or of a mask and a bitmap) found and placed in the window, and
// its pixels decoded. Every length is checked against the bytes that hold it.
#include "ppt7/host/metafile_bitmap.h"

#include "ppt7/host/thumbnail.h"

namespace ppt7::host {

namespace {

using metafile_detail::U16;
using metafile_detail::U32;

int16_t S16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }

constexpr uint16_t kStretchDib = 0x0F43, kDibStretchBlt = 0x0B41;
constexpr uint16_t kSetWindowOrg = 0x020B, kSetWindowExt = 0x020C;
constexpr uint32_t kSourceCopy = 0x00CC0020, kSourcePaint = 0x00EE0086, kSourceAnd = 0x008800C6;

// Records that set up the drawing and draw nothing themselves.
bool SetsUp(uint16_t function) {
    switch (function) {
        case 0x0103:  // SetMapMode
        case kSetWindowOrg:
        case kSetWindowExt:
        case 0x020D:  // SetViewportOrg
        case 0x020E:  // SetViewportExt
        case 0x001E:  // SaveDC
        case 0x0127:  // RestoreDC
        case 0x0107:  // SetStretchBltMode
        case 0x0102:  // SetBkMode
        case 0x0201:  // SetBkColor
        case 0x0209:  // SetTextColor
        case 0x0104:  // SetROP2
        case 0x0106:  // SetPolyFillMode
        case 0x00F7:  // CreatePalette
        case 0x0234:  // SelectPalette
        case 0x0035:  // RealizePalette
            return true;
        default: return false;
    }
}

// A copy of a bitmap: its raster operation, source and destination
// rectangles, and the bitmap.
struct Copy {
    uint32_t rop = 0;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<uint8_t> dib;
    bool SamePlace(const Copy& o) const {
        return sourceX == o.sourceX && sourceY == o.sourceY && sourceWidth == o.sourceWidth &&
               sourceHeight == o.sourceHeight && x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::optional<Copy> CopyOf(uint16_t function, const uint8_t* record, size_t length) {
    const size_t offset = MetafileBitmapOffset(function);
    if ((function != kStretchDib && function != kDibStretchBlt) || offset + 40 > length) return std::nullopt;
    // StretchDIBits has a colour-usage word after the operation.
    const uint8_t* p = record + (function == kStretchDib ? 12 : 10);
    Copy c;
    c.rop = U32(record + 6);
    c.sourceHeight = S16(p), c.sourceWidth = S16(p + 2), c.sourceY = S16(p + 4), c.sourceX = S16(p + 6);
    c.height = S16(p + 8), c.width = S16(p + 10), c.y = S16(p + 12), c.x = S16(p + 14);
    c.dib.assign(record + offset, record + length);
    return c;
}

}  // namespace

size_t MetafileBitmapOffset(uint16_t function) {
    switch (function) {
        case kStretchDib: return 28;
        case kDibStretchBlt: return 26;
        case 0x0940: return 22;  // DIBBitBlt
        case 0x0D33: return 24;  // SetDIBitsToDevice
        default: return 0;
    }
}

std::optional<MetafileBitmap> OnlyBitmap(const uint8_t* data, size_t size) {
    std::vector<Copy> copies;
    bool others = false, haveExtent = false;
    int originX = 0, originY = 0, extentX = 0, extentY = 0;
    bool whole = ForEachMetafileRecord(data, size, [&](uint16_t function, const uint8_t* record, size_t length) {
        if (function == kSetWindowOrg && length >= 10) {
            originY = S16(record + 6), originX = S16(record + 8);
        } else if (function == kSetWindowExt && length >= 10) {
            extentY = S16(record + 6), extentX = S16(record + 8), haveExtent = true;
        } else if (std::optional<Copy> copy = CopyOf(function, record, length)) {
            copies.push_back(std::move(*copy));
        } else if (!SetsUp(function)) {
            others = true;
        }
        return !others && copies.size() <= 2;
    });
    if (!whole || others || !haveExtent || extentX <= 0 || extentY <= 0) return std::nullopt;
    MetafileBitmap out;
    const Copy* picture = nullptr;
    if (copies.size() == 1 && copies[0].rop == kSourceCopy) {
        picture = &copies[0];
    } else if (copies.size() == 2 && copies[0].rop == kSourcePaint && copies[1].rop == kSourceAnd &&
               copies[0].SamePlace(copies[1])) {
        picture = &copies[1];
        std::optional<Thumbnail> mask = DecodeBitmap(copies[0].dib, false);
        std::optional<Thumbnail> image = DecodeBitmap(copies[1].dib, false);
        if (!mask || !image || mask->width != image->width || mask->height != image->height) return std::nullopt;
        out.mask = std::move(copies[0].dib);
    } else {
        return std::nullopt;
    }
    std::optional<Thumbnail> decoded = DecodeBitmap(picture->dib, false);
    if (!decoded) return std::nullopt;
    // The whole bitmap, upright, inside the window.
    const Copy& c = *picture;
    if (c.sourceX != 0 || c.sourceY != 0 || c.sourceWidth != static_cast<int>(decoded->width) ||
        c.sourceHeight != static_cast<int>(decoded->height) || c.width <= 0 || c.height <= 0)
        return std::nullopt;
    const int64_t right = int64_t{originX} + extentX, bottom = int64_t{originY} + extentY;
    if (c.x < originX || c.y < originY || int64_t{c.x} + c.width > right || int64_t{c.y} + c.height > bottom)
        return std::nullopt;
    out.width = decoded->width, out.height = decoded->height;
    out.left = double(c.x - originX) / extentX;
    out.top = double(c.y - originY) / extentY;
    out.right = double(right - (int64_t{c.x} + c.width)) / extentX;
    out.bottom = double(bottom - (int64_t{c.y} + c.height)) / extentY;
    out.dib = std::move(copies[copies.size() - 1].dib);
    return out;
}

std::vector<uint8_t> BitmapPixels(const MetafileBitmap& bitmap) {
    std::optional<Thumbnail> image = DecodeBitmap(bitmap.dib);
    if (!image) return {};
    std::optional<Thumbnail> mask;
    if (!bitmap.mask.empty()) {
        mask = DecodeBitmap(bitmap.mask);
        if (!mask || mask->width != image->width || mask->height != image->height) return {};
    }
    const size_t count = size_t{image->width} * image->height;
    std::vector<uint8_t> rgba(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = image->rgb.data() + i * 3;
        rgba[i * 4] = c[0], rgba[i * 4 + 1] = c[1], rgba[i * 4 + 2] = c[2], rgba[i * 4 + 3] = 255;
        // Painted white by the mask, the bitmap shows; where the mask is
        // black, a white bitmap leaves what lies beneath.
        if (mask) {
            const uint8_t* m = mask->rgb.data() + i * 3;
            bool through = m[0] == 0 && m[1] == 0 && m[2] == 0 && c[0] == 255 && c[1] == 255 && c[2] == 255;
            if (through) rgba[i * 4 + 3] = 0;
        }
    }
    return rgba;
}

}  // namespace ppt7::host
