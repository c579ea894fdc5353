// A Windows metafile built record by record, for the tests of the
// renderer's metafile player and the seeds of its fuzz target: the
// metafile header, the records given (each a function and its 16-bit
// parameters, then bytes such as a DIB), the end record. The header's
// object count and largest record follow the records.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::test {

class MetafileBuilder {
public:
    // A record of `function` with these parameters (each a 16-bit word;
    // negative values in two's complement) and `tail` after them.
    MetafileBuilder& Record(uint16_t function, std::initializer_list<int> words, const Bytes& tail = {});
    MetafileBuilder& Record(uint16_t function, const std::vector<int>& words, const Bytes& tail = {});
    // Raw bytes as they are (a record of a size that lies, say).
    MetafileBuilder& Raw(const Bytes& bytes);

    // MM_ANISOTROPIC, then the window's origin and extent.
    MetafileBuilder& Window(int x, int y, int width, int height);
    // CreateBrushIndirect (style, COLORREF, hatch), CreatePenIndirect
    // (style, width, COLORREF), each followed by SelectObject of `index`.
    MetafileBuilder& Brush(uint16_t style, uint32_t colour, uint16_t hatch, uint16_t index);
    MetafileBuilder& Pen(uint16_t style, int width, uint32_t colour, uint16_t index);
    // CreateFontIndirect (height, weight, face) and SelectObject of `index`.
    MetafileBuilder& Font(int height, int weight, const std::string& face, uint16_t index, int escapement = 0);
    // A box record (Rectangle, Ellipse, ...) of left, top, right, bottom.
    MetafileBuilder& Box(uint16_t function, int left, int top, int right, int bottom);
    // StretchDIBits of a DIB onto a destination rectangle, the whole DIB.
    MetafileBuilder& StretchDib(uint32_t rop, int x, int y, int width, int height, const Bytes& dib, int dibWidth,
                                int dibHeight);
    // TextOut of `text` at (x, y).
    MetafileBuilder& TextOut(int x, int y, const std::string& text);

    // The metafile (with a placeable header of this box when `placeable`).
    Bytes Build() const;
    Bytes BuildPlaceable(int left, int top, int right, int bottom, uint16_t inch = 576) const;

private:
    Bytes records_;
    uint32_t largest_ = 3;
    uint16_t objects_ = 0;
};

// An info-header DIB: `width` x `height` (negative: top row first),
// `bits` a pixel, `compression`, a palette of COLORREF-ordered BGR entries
// (written as B, G, R, 0), and the pixel bytes as stored.
Bytes MakeDib(int32_t width, int32_t height, uint16_t bits, const std::vector<uint32_t>& palette, const Bytes& pixels,
              uint32_t compression = 0);

}  // namespace ppt7::test
