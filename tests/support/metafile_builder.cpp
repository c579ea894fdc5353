// The metafile builder of the tests.
#include "support/metafile_builder.h"

namespace ppt7::test {

namespace {
// Feeds the object count that Record keeps for the header. Selecting is not creating, so Brush,
// which writes a create and a select record, adds one object.
bool CreatesObject(uint16_t function) {
    switch (function) {
        case 0x02FA:  // CreatePenIndirect
        case 0x02FB:  // CreateFontIndirect
        case 0x02FC:  // CreateBrushIndirect
        case 0x0142:  // DIBCreatePatternBrush
        case 0x01F9:  // CreatePatternBrush
        case 0x00F7:  // CreatePalette
        case 0x06FF:  // CreateRegion
            return true;
        default: return false;
    }
}
}  // namespace

MetafileBuilder& MetafileBuilder::Record(uint16_t function, std::initializer_list<int> words, const Bytes& tail) {
    return Record(function, std::vector<int>(words), tail);
}

// The size counts 16-bit words and includes the record's own three-word prefix (two for the size,
// one for the function). A single parameter and no tail gives 3 + 2 / 2 = 4.
MetafileBuilder& MetafileBuilder::Record(uint16_t function, const std::vector<int>& words, const Bytes& tail) {
    Bytes params;
    for (int w : words) PutLE16(params, static_cast<uint16_t>(w));
    params.insert(params.end(), tail.begin(), tail.end());
    // Pads before the size is taken, so that the next record starts on a word boundary; a 3-byte
    // tail alone becomes 4 bytes and the size 5.
    if (params.size() % 2 != 0) params.push_back(0);
    uint32_t size = static_cast<uint32_t>(3 + params.size() / 2);
    PutLE32(records_, size);
    PutLE16(records_, function);
    records_.insert(records_.end(), params.begin(), params.end());
    if (size > largest_) largest_ = size;
    if (CreatesObject(function)) ++objects_;
    return *this;
}

// Bypasses largest_ and objects_, so the header's maximum and object count ignore whatever is put
// in here; Build's total length does include it.
MetafileBuilder& MetafileBuilder::Raw(const Bytes& bytes) {
    records_.insert(records_.end(), bytes.begin(), bytes.end());
    return *this;
}

// Parameters are stored last argument first, hence y before x and height before width. The mapping
// mode comes first because window extents have no effect in the fixed-scale modes.
MetafileBuilder& MetafileBuilder::Window(int x, int y, int width, int height) {
    Record(0x0103, {8});  // SetMapMode MM_ANISOTROPIC
    Record(0x020B, {y, x});
    return Record(0x020C, {height, width});
}

// The colour goes low word first: 0x00FF8040 becomes 0x8040, 0x00FF. `index` is not worked out
// here; the caller must pass the object table slot the new brush will take, 0 for the first object
// created.
MetafileBuilder& MetafileBuilder::Brush(uint16_t style, uint32_t colour, uint16_t hatch, uint16_t index) {
    Record(0x02FC, {style, static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16), hatch});
    return Record(0x012D, {index});
}

// The width is stored as a point, so a zero y follows it.
MetafileBuilder& MetafileBuilder::Pen(uint16_t style, int width, uint32_t colour, uint16_t index) {
    Record(0x02FA, {style, width, 0, static_cast<int>(colour & 0xFFFF), static_cast<int>(colour >> 16)});
    return Record(0x012D, {index});
}

// The face is cut to 31 characters to leave room for its terminating zero in a 32-byte name. The
// escapement is written twice, the second time as the orientation.
MetafileBuilder& MetafileBuilder::Font(int height, int weight, const std::string& face, uint16_t index,
                                       int escapement) {
    Bytes tail = {0, 0, 0, 0, 0, 0, 0, 0};  // italic, underline, strike-out, ANSI, precisions, pitch
    for (char c : face.substr(0, 31)) tail.push_back(static_cast<uint8_t>(c));
    tail.push_back(0);
    Record(0x02FB, {height, 0, escapement, escapement, weight}, tail);
    return Record(0x012D, {index});
}

MetafileBuilder& MetafileBuilder::Box(uint16_t function, int left, int top, int right, int bottom) {
    return Record(function, {bottom, right, top, left});
}

// The source size is taken from the arguments, not from the DIB's header, so the caller keeps the
// two in step. The DIB begins after eleven parameter words.
MetafileBuilder& MetafileBuilder::StretchDib(uint32_t rop, int x, int y, int width, int height, const Bytes& dib,
                                             int dibWidth, int dibHeight) {
    return Record(0x0F43,
                  {static_cast<int>(rop & 0xFFFF), static_cast<int>(rop >> 16), 0, dibHeight, dibWidth, 0, 0, height,
                   width, y, x},
                  dib);
}

MetafileBuilder& MetafileBuilder::TextOut(int x, int y, const std::string& text) {
    Bytes tail;
    PutLE16(tail, static_cast<uint16_t>(text.size()));
    for (char c : text) tail.push_back(static_cast<uint8_t>(c));
    // The coordinates must start on a word boundary, and Record's own padding would come only
    // after them. "abc" takes 2 + 3 bytes, then one zero; the stored count stays 3.
    if (tail.size() % 2 != 0) tail.push_back(0);
    PutLE16(tail, static_cast<uint16_t>(y));
    PutLE16(tail, static_cast<uint16_t>(x));
    return Record(0x0521, {}, tail);
}

// The total is in words and covers the 18-byte header and the 6-byte end record, so an empty
// builder gives 12. The end record is never added to records_, so more records may follow a Build.
Bytes MetafileBuilder::Build() const {
    Bytes out;
    uint32_t total = static_cast<uint32_t>((18 + records_.size() + 6) / 2);
    PutLE16(out, 1), PutLE16(out, 9), PutLE16(out, 0x300), PutLE32(out, total), PutLE16(out, objects_);
    PutLE32(out, largest_), PutLE16(out, 0);
    out.insert(out.end(), records_.begin(), records_.end());
    PutLE32(out, 3), PutLE16(out, 0);
    return out;
}

Bytes MetafileBuilder::BuildPlaceable(int left, int top, int right, int bottom, uint16_t inch) const {
    Bytes out;
    PutLE32(out, 0x9AC6CDD7u), PutLE16(out, 0);
    for (int v : {left, top, right, bottom}) PutLE16(out, static_cast<uint16_t>(v));
    PutLE16(out, inch), PutLE32(out, 0);
    // The checksum is the XOR of the ten words before it, so it is taken before being appended.
    // The box 0, 0, 576, 576 at 576 an inch gives 0x9AC6 ^ 0xCDD7 ^ 0x0240 = 0x5551.
    uint16_t sum = 0;
    for (size_t i = 0; i < out.size(); i += 2) sum ^= static_cast<uint16_t>(out[i] | (out[i + 1] << 8));
    PutLE16(out, sum);
    Bytes body = Build();
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Pixels start at 40 + 4 * palette.size(). Rows are copied unchanged, so the caller supplies any
// row padding.
Bytes MakeDib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette, const Bytes& pixels,
              uint32_t compression) {
    Bytes dib;
    PutLE32(dib, 40), PutLE32(dib, static_cast<uint32_t>(width)), PutLE32(dib, static_cast<uint32_t>(height));
    PutLE16(dib, 1), PutLE16(dib, bits), PutLE32(dib, compression), PutLE32(dib, static_cast<uint32_t>(pixels.size()));
    PutLE32(dib, 2835), PutLE32(dib, 2835), PutLE32(dib, static_cast<uint32_t>(palette.size())), PutLE32(dib, 0);
    // Blue is the high byte of a COLORREF: red, 0x0000FF, is written as 00 00 FF 00.
    for (uint32_t c : palette)
        dib.insert(dib.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), 0});
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    return dib;
}

}  // namespace ppt7::test
