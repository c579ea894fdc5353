// Support of the picture tests: a deck of one picture a slide, each shown
// in the same frame on grey paper, drawn to PNG at 96 pixels an inch, and
// the PNGs read back pixel by pixel.
//
// The frame is 1,200 units square from (1200, 1200): pixels 200 to 400
// both ways; a picture whose window is 100 units square has 2 pixels a
// unit, so its point (u, v) lies at pixel (200 + 2u, 200 + 2v).
#pragma once

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli_support.h"

namespace ppt7::clitest {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool Near(const Rgb& o, int tolerance = 40) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
    std::string Show() const {
        return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
    }
};

constexpr Rgb kPaper{128, 128, 128};  // the slides' grey

// A PNG read back with cairo.
class PngImage {
public:
    explicit PngImage(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngImage() { cairo_surface_destroy(surface_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }
    Rgb Pixel(int px, int py) const {
        cairo_surface_flush(surface_);
        const unsigned char* row = cairo_image_surface_get_data(surface_) + py * cairo_image_surface_get_stride(surface_);
        uint32_t v = reinterpret_cast<const uint32_t*>(row)[px];
        return Rgb{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
    }
    // The picture's point (u, v) of a window of 100 units.
    Rgb At(double u, double v) const { return Pixel(200 + static_cast<int>(2 * u), 200 + static_cast<int>(2 * v)); }
    // The part of the pixels of the picture's square [u, u + w) x [v, v + h)
    // near `colour`.
    double Share(double u, double v, double w, double h, const Rgb& colour) const {
        int near = 0, all = 0;
        for (int y = 200 + static_cast<int>(2 * v); y < 200 + static_cast<int>(2 * (v + h)); ++y)
            for (int x = 200 + static_cast<int>(2 * u); x < 200 + static_cast<int>(2 * (u + w)); ++x, ++all)
                near += Pixel(x, y).Near(colour) ? 1 : 0;
        return all == 0 ? 0 : double(near) / all;
    }

private:
    cairo_surface_t* surface_;
};

// A deck of a slide for each `perSlide` pictures, all in the frame above,
// on grey paper.
test::PresentationPlan PictureDeck(const std::vector<test::Bytes>& pictures, size_t perSlide = 1);

// The deck drawn to PNG (96 pixels an inch) in `dir`/out, and the result;
// with a `command`, through it (prlimit and its options, say).
Result RenderPictureDeck(const ScratchDir& dir, const std::vector<test::Bytes>& pictures,
                         const std::vector<std::string>& command = {}, size_t perSlide = 1);

// The PNG of slide `n` (from 1) of RenderPictureDeck.
std::string SlidePng(const ScratchDir& dir, size_t n);

}  // namespace ppt7::clitest
