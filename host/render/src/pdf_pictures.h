// Palette bitmaps in a PDF, written by the renderer itself, as the PDF goes.
//
// cairo 1.16 writes every image of a PDF as 8-bit RGB compressed at zlib's
// default level, with no setting for either: a 256-colour screenshot becomes
// three times its bytes, and compressing them took a third of the time a
// deck of real slides took to draw. Here a palette bitmap is written as what
// it is, an indexed image of 1, 4 or 8 bits, run-length coded and
// compressed at a fast level: the pixels are the same, the file is smaller
// and drawn faster.
//
// cairo still places the picture. It draws a stand-in, an opaque image of
// 8 x 1 pixels that holds a token made at random for this document (which no
// deck can know, so no picture of a deck passes for a stand-in) and the
// picture's number. Everything cairo writes passes through Write on its way
// to the file: each stand-in's object is replaced by the picture's as it
// goes by (cairo writes a page's images when it finishes the page), and
// Finish writes the cross-reference table again at the end. So the file is
// never held whole, and a picture's compressed indices are let go of soon
// after they are written: the memory of a PDF does not follow its slide
// count.
//
// A stand-in shows the picture exactly where cairo shows an image, because a
// PDF image fills the unit square whatever its number of pixels. cairo
// writes a second object for a picture drawn smoothed on one page and sharp
// on another: the indices of the pictures last written are kept for it, up
// to a limit; past it, that object is a form that draws the first. Only
// files of the form this cairo writes are read (one classic cross-reference
// table); with another cairo, Available() is false and pictures are cairo's
// own images.
#pragma once

#include <cairo.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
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
    // Receives the file's bytes in order; false when they cannot be written.
    using Sink = std::function<bool(const uint8_t* data, size_t size)>;

    // The compressed indices of pictures written are kept, up to
    // `keptLimit` bytes, for another drawing of them.
    explicit PdfPictures(Sink sink, size_t keptLimit = size_t{8} << 20);
    ~PdfPictures();
    PdfPictures(const PdfPictures&) = delete;
    PdfPictures& operator=(const PdfPictures&) = delete;

    // Whether the cairo in use writes PDFs of the form read here.
    static bool Available();

    // A stand-in to draw (with CAIRO_OPERATOR_OVER) where the picture goes,
    // at the picture's size: scaled from its 8 x 1 pixels to the picture's
    // frame. Owned here; its pixels are never shown. Null when the picture
    // cannot be held.
    cairo_surface_t* Add(const PaletteImage& image);

    // cairo's write function, with this object as its closure.
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length);

    // To be called before the document is finished: what cairo writes from
    // then on (its fonts, page tree and cross-reference table) is held until
    // Finish.
    void BeginEnd();

    // Writes what is held, the table's offsets moved by what the pictures
    // changed. False when the file was not of the form cairo writes, a
    // stand-in was not as it was drawn, or the sink refused bytes; the sink
    // has then been given a file that is not to be kept.
    bool Finish();

private:
    struct Picture {
        cairo_surface_t* standIn;
        int width, height, bits;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> compressed;  // the rows, run-length coded, then zlib
        long object = -1;                 // the number of the first image object written for it
        bool released = false;            // written, and its rows let go of
    };
    struct Change {
        size_t from, to;  // where cairo wrote the stand-in's object
        long moved;       // what the output gained over cairo's bytes, up to `to`
    };

    bool Take(const unsigned char* data, size_t length);
    // Decides about the bytes held back; false on a failure. With `all`, the
    // input has ended and nothing is waited for.
    bool Scan(bool all);
    // What the object `self` starting at `head` of the held bytes is: 0 not
    // a stand-in, 1 waiting for more bytes, 2 a stand-in replaced (the held
    // bytes then start after it), -1 a failure.
    int StandIn(size_t head, uint32_t self, bool all);
    // The same for the object of a replaced stand-in's length.
    int LengthObject(size_t head, bool all);
    // Puts `text` in the place of the `length` held bytes from `head`: 2,
    // or -1 when the sink refused it.
    int Replace(size_t head, size_t length, const std::string& text);
    bool Emit(const char* data, size_t size);
    bool Flush();  // hands out_ on
    bool Pass(size_t count);  // emits the first `count` held bytes as they are
    size_t Moved(size_t cairoOffset) const;

    Sink sink_;
    std::array<uint8_t, 16> token_{};
    std::vector<Picture> pictures_;
    size_t keptLimit_;
    std::deque<size_t> kept_;  // pictures written whose rows are kept, oldest first
    size_t keptBytes_ = 0;
    std::string held_;      // bytes from cairo not decided about yet
    size_t heldAt_ = 0;     // cairo's offset of held_[0]
    size_t scanned_ = 0;    // held_ before this holds no object's head
    size_t written_ = 0;    // bytes emitted
    std::string out_;       // emitted, not handed on yet
    std::vector<Change> changes_;
    // Where cairo wrote each object's head ("N 0 obj"), and its number.
    std::vector<std::pair<size_t, uint32_t>> heads_;
    long lengthObject_ = -1;  // the number of the last stand-in's length object, still to come
    size_t lengthValue_ = 0;  // the length it is given
    bool ending_ = false;
    size_t endAt_ = 0;      // bytes emitted before the end began
    std::string end_;       // the end of the file, held
    bool failed_ = false;
};

}  // namespace ppt7::render
