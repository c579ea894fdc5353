// Palette bitmaps in a PDF, written by the renderer itself.
//
// cairo 1.16 writes every image of a PDF as 8-bit RGB compressed at zlib's
// default level, with no setting for either: a 256-colour screenshot becomes
// three times its bytes, and compressing them took a third of the time a
// deck of real slides took to draw. Here a palette bitmap is written as what
// it is, an indexed image of 1, 4 or 8 bits, compressed at a faster level:
// the pixels are the same, the file is smaller and drawn faster.
//
// cairo still places the picture. It draws a stand-in, an opaque image of
// 3 x 1 pixels whose colours name the picture; once the document is
// finished, each stand-in's object is replaced by the picture's and the
// cross-reference table is written again. A stand-in shows the picture
// exactly where cairo shows an image, because a PDF image fills the unit
// square whatever its number of pixels. Only files of the form this cairo
// writes are read back (one classic cross-reference table); with another
// cairo, Available() is false and pictures are cairo's own images.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace ppt7::render {

// A bitmap of palette indices.
struct PaletteImage {
    int width = 0, height = 0;
    int bits = 8;                  // of an index: 1, 4 or 8
    std::vector<uint8_t> palette;  // red, green, blue: 1 << bits entries
    std::vector<uint8_t> rows;     // top row first, each row in whole bytes, leftmost pixel in the high bits
};

class PdfPictures {
public:
    PdfPictures() = default;
    ~PdfPictures();
    PdfPictures(const PdfPictures&) = delete;
    PdfPictures& operator=(const PdfPictures&) = delete;

    // Whether the cairo in use writes PDFs of the form Replace reads.
    static bool Available();

    // A stand-in to draw (with CAIRO_OPERATOR_OVER) where the picture goes,
    // at the picture's size: scaled from 3 x 1 pixels to the picture's
    // frame. Owned here; its pixels are never shown.
    cairo_surface_t* Add(const PaletteImage& image);

    // Puts each picture in the place of its stand-ins in a finished PDF
    // (`pdf` is changed only when true). False when the file is not of the
    // form cairo writes, or a stand-in's object cannot be read.
    bool Replace(std::vector<uint8_t>& pdf) const;

private:
    struct Picture {
        cairo_surface_t* standIn;
        int width, height, bits;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> compressed;  // the rows, zlib
    };
    std::vector<Picture> pictures_;
};

}  // namespace ppt7::render
