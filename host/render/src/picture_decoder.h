// Pictures: the bytes a picture shape or picture fill points at, decoded into
// cairo images, each once per deck.
//
// For a PDF, bitmaps of a palette are kept as such and drawn as stand-ins
// (pdf_pictures.h): the PDF holds them as indexed images.
//
// Bitmaps go through the bitmap decoder (bitmap_decoder.h: the renderer's
// own DIB reader, gdk-pixbuf for PNG, JPEG, GIF and TIFF), within a budget
// of pixels each; Windows metafiles that wrap bitmaps only are composed from
// them, every other one is played by the renderer's metafile player
// (metafile_player.h) into an image of the size the slide gives it. The
// pictures first decoded for one page share a budget of pixels
// (kPagePixels): past it a picture is not drawn on that page.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "pdf_pictures.h"
#include "ppt7/render/deck_renderer.h"

namespace ppt7::render {

class PictureDecoder {
public:
    // With `pdf`, palette bitmaps are drawn as its stand-ins. With `svg`,
    // each image carries its PNG, made once, for every SVG that shows it.
    explicit PictureDecoder(PictureBytes bytes, PdfPictures* pdf = nullptr, bool svg = false)
        : bytes_(std::move(bytes)), pdf_(pdf), svg_(svg) {}
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // A decoded picture: its image (owned by the decoder, nullptr when it
    // cannot be decoded) and the part of the picture it covers, as fractions
    // of the picture's width and height (a metafile's bitmap may fill only
    // part of its window; the rest is clear).
    struct Image {
        cairo_surface_t* surface = nullptr;
        double left = 0, top = 0, right = 1, bottom = 1;
        int width = 0, height = 0;  // the picture's pixels (not a stand-in's)
        const char* partial = nullptr;  // why the image shows only part of the picture
    };

    // The picture as an image, or one without a surface and the reason in
    // *why. `pixelWidth` and `pixelHeight` are the size a metafile is played
    // at; bitmaps keep their own. Each image is tagged with an identifier of
    // its own, so that a PDF holds it once however many pages show it.
    // With a PdfPictures, a palette bitmap's image is a stand-in for the
    // PDF's own picture: it is drawn with CAIRO_OPERATOR_OVER, scaled from
    // its own size to the picture's frame, as every picture is.
    Image Get(const host::PictureEvent& picture, int pixelWidth, int pixelHeight, std::string* why);

    // A new page: its pictures have the page's budget of pixels to decode.
    void BeginPage() { pagePixels_ = 0; }
    static constexpr int64_t kPagePixels = int64_t{64} << 20;

private:
    struct Entry {
        Image image;  // for a palette bitmap: its place and size, no surface
        std::string why;
        std::optional<PaletteImage> palette;  // its indices until the PDF has them
        Image standIn;                        // owned by pdf_
    };
    void Tag(Entry& entry);
    bool Afford(int64_t pixels, std::string* why);
    int64_t pagePixels_ = 0;
    PictureBytes bytes_;
    PdfPictures* pdf_;
    bool svg_;
    int images_ = 0;  // images made, for their identifiers
    // By data position and length; a metafile that is played, not composed
    // from its bitmaps, also by its play size (an entry of 0 x 0 without an
    // image says it is one of those).
    std::map<std::tuple<uint32_t, uint32_t, int, int>, Entry> cache_;
};

}  // namespace ppt7::render
