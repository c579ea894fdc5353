// Bitmap files (PNG, JPEG, GIF, TIFF, BMP, DIB) decoded into cairo images,
// within a budget of pixels.
//
// Each file's size is read from its header first (bitmap_header.h). BMPs
// and DIBs are read by the renderer itself (dib_image.h), at most
// kMaxDibSide a side whatever their header claims. The others go to
// gdk-pixbuf, to the loader of their own type only: a JPEG is scaled while
// it loads (gdk-pixbuf's size-prepared), the other loaders decode every
// pixel first, so a file that claims more than kMaxDecodedPixels is not
// decoded at all. A GIF is cut after its first frame (an animation shows
// its first). What a loader leaves unwritten (a damaged or cut file) is
// clear, never the heap's old contents.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ppt7::render {

constexpr int kMaxBitmapSide = 4096;                            // pixels: larger bitmaps are decoded smaller
constexpr int64_t kMaxDecodedPixels = int64_t{6144} * 6144;     // a file that decodes whole may claim
constexpr int64_t kMaxScaledPixels = int64_t{32768} * 32768;    // a JPEG, which is scaled while it loads

// The bitmap as an image (which the caller owns and checks the status of),
// or nullptr and the reason in *why. `type` is the picture sniffing's name.
cairo_surface_t* DecodeBitmapFile(const std::string& type, const std::vector<uint8_t>& bytes, std::string* why);

// The pixels an image of this type and header size costs to decode: its own
// for the loaders that decode whole, those of the size it is scaled to for
// the ones read smaller. -1 when the header cannot be read.
int64_t DecodedPixels(const std::string& type, const std::vector<uint8_t>& bytes);

}  // namespace ppt7::render
