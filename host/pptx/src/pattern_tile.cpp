// Pattern tiles written with libpng.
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
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) throw std::bad_alloc();
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        throw std::bad_alloc();
    }
    png_byte rows[8][8 * 4];
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = (bits.rows[y] >> (7 - x)) & 1;
            png_byte* px = rows[y] + 4 * x;
            const host::Rgb c = !set ? fore : back.value_or(host::Rgb{});
            px[0] = c.r, px[1] = c.g, px[2] = c.b;
            px[3] = !set || back ? 255 : 0;
        }
    png_bytep pointers[8];
    for (int y = 0; y < 8; ++y) pointers[y] = rows[y];
    // libpng reports its faults by longjmp; nothing here has a destructor
    // to run between setjmp and the calls.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("a pattern tile could not be written");
    }
    png_set_write_fn(png, &out, Append, Flush);
    png_set_IHDR(png, info, 8, 8, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_pHYs(png, info, 3780, 3780, PNG_RESOLUTION_METER);  // 96 pixels an inch
    png_set_rows(png, info, pointers);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace ppt7::pptx
