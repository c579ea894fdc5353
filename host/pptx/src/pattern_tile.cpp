// Pattern tiles and other small pictures written with libpng.
#include "pattern_tile.h"

#include <png.h>

#include <stdexcept>

namespace ppt7::pptx {

namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

}  // namespace

std::string PatternTilePng(const host::PatternEvent& bits, const host::Rgb& fore, const std::optional<host::Rgb>& back) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = (bits.rows[y] >> (7 - x)) & 1;
            const host::Rgb c = !set ? fore : back.value_or(host::Rgb{});
            rgba.insert(rgba.end(), {c.r, c.g, c.b, static_cast<uint8_t>(!set || back ? 255 : 0)});
        }
    return PngBytes(8, 8, true, rgba);
}

std::string PngBytes(uint32_t width, uint32_t height, bool alpha, const std::vector<uint8_t>& pixels) {
    const size_t channels = alpha ? 4 : 3;
    if (width == 0 || height == 0 || width > 65536 || height > 65536 ||
        pixels.size() != size_t(width) * height * channels)
        throw std::runtime_error("a picture of no size or of the wrong number of pixels");
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    std::vector<png_bytep> pointers(height);
    for (uint32_t y = 0; y < height; ++y)
        pointers[y] = const_cast<png_bytep>(pixels.data() + size_t(y) * width * channels);
    // libpng reports its faults by longjmp; nothing here has a destructor
    // to run between setjmp and the calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("a picture could not be written as PNG");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);  // 96 pixels an inch
    // One filter and a quick deflate: libpng's trial of every filter on
    // every row, at its default level, costs several times the rest of a
    // package for the bitmaps of a deck (they are screenshots and drawings
    // of few colours, which pack well this way too).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_set_rows(png, info, pointers.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace ppt7::pptx
