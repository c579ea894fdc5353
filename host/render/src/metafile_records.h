// The records of a Windows metafile, read one by one with every size
// checked: the placeable header when there is one, the metafile header,
// then records of a size in 16-bit words, a function and parameters.
//
// A record's parameters are read through MetafileRecord, whose accessors
// give 0 past the record's end, so that a record too short for what its
// function takes never reads another's bytes (players check Has() where a
// short record must not be drawn). Reading stops at the end record, at a
// record shorter than its own header, or at one that runs past the end of
// the bytes. Every record is at least 6 bytes, so the records of a
// metafile are at most a sixth of its size in number.
//
// EMF would be read by a reader of its own beside this one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ppt7::render {

struct MetafileRecord {
    uint16_t function = 0;
    const uint8_t* params = nullptr;  // the parameters, after size and function
    size_t size = 0;                  // of the parameters, in bytes

    bool Has(size_t words) const { return words * 2 <= size; }
    // The 16-bit parameter `i` (a word index), signed or not; 0 past the end.
    int16_t S16(size_t i) const { return static_cast<int16_t>(U16(i)); }
    uint16_t U16(size_t i) const {
        return Has(i + 1) ? static_cast<uint16_t>(params[2 * i] | (params[2 * i + 1] << 8)) : 0;
    }
    // The 32-bit parameter made of words `i` and `i + 1`, the low word first.
    uint32_t U32(size_t i) const { return static_cast<uint32_t>(U16(i)) | (static_cast<uint32_t>(U16(i + 1)) << 16); }
    // The bytes from word `i` to the record's end (nullptr and 0 past it).
    const uint8_t* Bytes(size_t i, size_t* length) const {
        if (!Has(i)) {
            *length = 0;
            return nullptr;
        }
        *length = size - 2 * i;
        return params + 2 * i;
    }
};

struct MetafileHeader {
    bool placeable = false;
    int16_t left = 0, top = 0, right = 0, bottom = 0;  // the placeable header's box
    uint16_t inch = 0;                                  // its units an inch
    uint16_t objects = 0;                               // the object table's size
};

class MetafileReader {
public:
    MetafileReader(const uint8_t* data, size_t size);
    // False when the bytes have no metafile header.
    bool ok() const { return ok_; }
    const MetafileHeader& header() const { return header_; }
    // The next record, or false at the end (or where the records break off).
    bool Next(MetafileRecord* record);
    // Back to the first record.
    void Rewind() { at_ = first_; }

private:
    const uint8_t* data_;
    size_t size_, first_ = 0, at_ = 0;
    bool ok_ = false;
    MetafileHeader header_;
};

// The functions of the records played (META_* of Windows).
namespace wmf {
constexpr uint16_t kEof = 0x0000, kSaveDC = 0x001E, kRealizePalette = 0x0035, kSetBkMode = 0x0102,
                   kSetMapMode = 0x0103, kSetRop2 = 0x0104, kSetPolyFillMode = 0x0106, kSetStretchBltMode = 0x0107,
                   kSetTextCharExtra = 0x0108, kRestoreDC = 0x0127, kSelectClipRegion = 0x012C,
                   kSelectObject = 0x012D, kSetTextAlign = 0x012E, kDibCreatePatternBrush = 0x0142,
                   kDeleteObject = 0x01F0, kCreatePatternBrush = 0x01F9, kSetBkColor = 0x0201,
                   kSetTextColor = 0x0209, kSetTextJustification = 0x020A, kSetWindowOrg = 0x020B,
                   kSetWindowExt = 0x020C, kSetViewportOrg = 0x020D, kSetViewportExt = 0x020E,
                   kOffsetWindowOrg = 0x020F, kOffsetViewportOrg = 0x0211, kLineTo = 0x0213, kMoveTo = 0x0214,
                   kOffsetClipRegion = 0x0220, kSelectPalette = 0x0234, kCreatePalette = 0x00F7,
                   kCreatePenIndirect = 0x02FA, kCreateFontIndirect = 0x02FB, kCreateBrushIndirect = 0x02FC,
                   kPolygon = 0x0324, kPolyline = 0x0325, kScaleWindowExt = 0x0410, kScaleViewportExt = 0x0412,
                   kExcludeClipRect = 0x0415, kIntersectClipRect = 0x0416, kEllipse = 0x0418,
                   kRectangle = 0x041B, kSetPixel = 0x041F, kTextOut = 0x0521, kPolyPolygon = 0x0538,
                   kRoundRect = 0x061C, kPatBlt = 0x061D, kCreateRegion = 0x06FF, kArc = 0x0817, kPie = 0x081A,
                   kChord = 0x0830, kBitBlt = 0x0922, kDibBitBlt = 0x0940, kExtTextOut = 0x0A32,
                   kStretchBlt = 0x0B23, kDibStretchBlt = 0x0B41, kSetDibToDevice = 0x0D33,
                   kStretchDib = 0x0F43;
}  // namespace wmf

}  // namespace ppt7::render
