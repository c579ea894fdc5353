// The thumbnail of a deck: its bitmap found in the clipboard metafile of
// property 17, and decoded. Every length is checked against the bytes that
// hold it.
#include "ppt7/host/thumbnail.h"

#include <cstring>
#include <string>

#include "ppt7/host/metafile_bitmap.h"

namespace ppt7::host {

namespace {

// Finds the preview bitmap of a deck and decodes it to RGB bytes, top row first. ReadThumbnail
// picks the property, and ThumbnailFromClip branches on the format code in its first four bytes; a
// metafile passes through FirstBitmap before both routes meet in DecodeBitmap. Numbers are
// assembled byte by byte as little-endian, so the data needs no alignment. A failed step gives an
// empty optional, not a partial picture.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }
int32_t S32(const uint8_t* p) {
    int32_t v;
    uint32_t u = U32(p);
    std::memcpy(&v, &u, sizeof v);
    return v;
}

constexpr uint32_t kFormatMetafile = 3, kFormatDib = 8;  // CF_METAFILEPICT, CF_DIB
constexpr uint32_t kLargestSide = 4096;

// The first bitmap a metafile draws.
std::optional<std::vector<uint8_t>> FirstBitmap(const uint8_t* data, size_t size) {
    std::optional<std::vector<uint8_t>> found;
    bool whole = ForEachMetafileRecord(data, size, [&](uint16_t function, const uint8_t* record, size_t length) {
        size_t offset = MetafileBitmapOffset(function);
        // Offset 0 means the record carries no bitmap. A record too short for a 40-byte header is
        // passed over as well, and the walk goes on.
        if (offset == 0 || offset + 40 > length) return true;
        // The copy runs to the end of the record, so bytes may trail the pixels; DecodeBitmap
        // accepts a surplus.
        found.emplace(record + offset, record + length);
        return false;
    });
    return whole ? found : std::nullopt;
}

}  // namespace

std::optional<Thumbnail> DecodeBitmap(std::vector<uint8_t> dib, bool pixels) {
    const size_t size = dib.size();
    if (size < 12) return std::nullopt;
    const uint8_t* h = dib.data();
    const uint32_t headerSize = U32(h);
    int64_t width = 0, height = 0;
    uint32_t bits = 0, compression = 0, used = 0;
    size_t entry = 4;  // bytes of a colour of the table
    // The 12-byte header has 16-bit sides and three-byte palette colours; the longer ones have
    // 32-bit sides and four-byte colours.
    if (headerSize == 12) {
        width = U16(h + 4);
        height = static_cast<int16_t>(U16(h + 6));
        bits = U16(h + 10);
        entry = 3;
    } else if (headerSize >= 40 && headerSize <= size) {
        width = S32(h + 4);
        height = S32(h + 8);
        bits = U16(h + 14);
        compression = U32(h + 16);
        used = U32(h + 32);
    } else {
        return std::nullopt;
    }
    const bool topDown = height < 0;
    // The height is held in 64 bits, so negating even -2147483648 does not overflow.
    if (topDown) height = -height;
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return std::nullopt;
    if (compression != 0) return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return std::nullopt;
    // With 8 bits, a used count of 16 gives 16 colours, while 0 or 300 gives the full 256. Above 8
    // bits the count only tells how many table bytes to skip before the pixels.
    uint64_t colours = bits <= 8 ? (used != 0 && used < (1u << bits) ? used : (1u << bits)) : used;
    if (colours > 256) return std::nullopt;
    const uint64_t table = headerSize + colours * entry;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 * 4 = 16
    // bytes.
    const uint64_t stride = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    // The table is compared first, so that size - table cannot wrap below zero.
    if (table > size || stride * static_cast<uint64_t>(height) > size - table) return std::nullopt;

    Thumbnail out;
    out.width = static_cast<uint32_t>(width);
    out.height = static_cast<uint32_t>(height);
    if (pixels) out.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    const uint8_t* palette = h + headerSize;
    for (uint32_t row = 0; pixels && row < out.height; ++row) {
        // A positive height means the bottom row is stored first, so output row 0 comes from the
        // last stored row.
        const uint8_t* line = h + table + stride * (topDown ? row : out.height - 1 - row);
        uint8_t* to = out.rgb.data() + static_cast<size_t>(row) * out.width * 3;
        for (uint32_t x = 0; x < out.width; ++x, to += 3) {
            uint8_t r = 0, g = 0, b = 0;
            if (bits <= 8) {
                const uint32_t bitAt = x * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0, both within byte 0.
                const uint32_t index = (line[bitAt / 8] >> (8 - bits - bitAt % 8)) & ((1u << bits) - 1);
                // An index past the table leaves the pixel black instead of reading pixel data as
                // a colour.
                if (index < colours) {
                    const uint8_t* c = palette + index * entry;
                    b = c[0], g = c[1], r = c[2];
                }
            } else if (bits == 16) {  // five bits each, red highest
                const uint16_t v = U16(line + x * 2);
                r = static_cast<uint8_t>((v >> 10 & 31) * 255 / 31);
                g = static_cast<uint8_t>((v >> 5 & 31) * 255 / 31);
                b = static_cast<uint8_t>((v & 31) * 255 / 31);
            } else {
                const uint8_t* c = line + size_t{x} * (bits / 8);
                b = c[0], g = c[1], r = c[2];
            }
            to[0] = r, to[1] = g, to[2] = b;
        }
    }
    out.dib = std::move(dib);
    return out;
}

std::optional<Thumbnail> ThumbnailFromClip(const std::vector<uint8_t>& clip, bool pixels) {
    if (clip.size() < 4) return std::nullopt;
    const uint32_t format = U32(clip.data());
    if (format == kFormatDib) return DecodeBitmap(std::vector<uint8_t>(clip.begin() + 4, clip.end()), pixels);
    // The metafile after its picture header (mapping mode, extents, handle).
    if (format != kFormatMetafile || clip.size() < 12) return std::nullopt;
    std::optional<std::vector<uint8_t>> bitmap = FirstBitmap(clip.data() + 12, clip.size() - 12);
    if (!bitmap) return std::nullopt;
    return DecodeBitmap(std::move(*bitmap), pixels);
}

// The first matching item settles the result; if it does not decode, later sets are not tried.
std::optional<Thumbnail> ReadThumbnail(const std::vector<PropertySet>& sets) {
    for (const PropertySet& set : sets) {
        if (set.key != "summaryInformation") continue;
        for (const PropertyItem& item : set.items)
            if (item.key == "thumbnail" && item.kind == PropertyItem::Kind::Bytes) return ThumbnailFromClip(item.data);
    }
    return std::nullopt;
}

}  // namespace ppt7::host
