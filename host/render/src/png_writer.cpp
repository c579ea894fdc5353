// PNG files of drawn slides and of pictures in SVG: libpng, unfiltered rows,
// zlib level 3.
#include "png_writer.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace ppt7::render {

namespace {

constexpr int kLevel = 3;

// libpng requires that an error handler never returns. This one jumps back to the setjmp in
// WritePng, which frees the structs and returns false; the message text is dropped.
extern "C" void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
extern "C" void OnPngWarning(png_structp, png_const_charp) {}

// libpng calls this with each piece of encoded output. A C++ exception must not unwind through
// libpng's C frames, so a failed insert is caught and turned into a libpng error.
extern "C" void AppendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + length);
    } catch (...) {
        failed = true;
    }
    if (failed) png_error(png, "out of memory");  // after the handler: nothing of it is left behind
}

// The vector needs no flushing, but a null flush function would make libpng use its default, which
// treats the io pointer as a FILE*.
extern "C" void FlushPng(png_structp) {}

}  // namespace

bool WritePng(cairo_surface_t* surface, std::vector<uint8_t>& out) {
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return false;
    const bool alpha = format == CAIRO_FORMAT_ARGB32;
    const size_t channels = alpha ? 4 : 3;
    // Finishes pending drawing before the pixels are read directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (width <= 0 || height <= 0 || data == nullptr) return false;
    // Everything with a destructor is made before setjmp, so that libpng's
    // longjmp back here leaves none of it behind.
    std::vector<png_byte> row(static_cast<size_t>(width) * channels);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // Also the landing point for every later libpng error. png and info are not changed between
    // here and the jump, so their values are still defined when they are destroyed.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendPng, FlushPng);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, kLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, which may be larger than width * 4.
        const auto* pixels = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            // Pixels are native-endian 32-bit words, so shifts work on either byte order. RGB24
            // leaves the top byte undefined, hence the fixed 255.
            uint32_t p = pixels[x], a = alpha ? p >> 24 : 255;
            png_byte* to = row.data() + channels * static_cast<size_t>(x);
            for (int c = 0; c < 3; ++c) {
                uint32_t v = (p >> (16 - 8 * c)) & 0xFF;  // premultiplied in ARGB32
                // Undoes the premultiplication, rounding to nearest: v = 64 at a = 128 gives
                // (16320 + 64) / 128 = 128. Zero alpha would divide by zero, and min holds a
                // colour larger than its alpha to 255.
                to[c] = static_cast<png_byte>(a == 255 ? v : a == 0 ? 0 : std::min<uint32_t>(255, (v * 255 + a / 2) / a));
            }
            if (alpha) to[3] = static_cast<png_byte>(a);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace ppt7::render
