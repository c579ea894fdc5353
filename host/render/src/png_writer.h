// PNG files of drawn slides, and the PNGs an SVG holds its pictures in,
// written with libpng.
//
// cairo writes a PNG with libpng's defaults: every row filter tried and
// zlib's default level, which took five sixths of the time a deck took to
// draw as PNGs, and half of the time of its SVGs (a picture again in every
// file that shows it). Slides are flat colours, text and screenshots, which
// compress best unfiltered: here rows are not filtered and zlib works at
// level 3, which makes PPT95.ppt's slides a little smaller than cairo's, in
// a quarter of the time.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

namespace ppt7::render {

// Appends the PNG of an RGB24 or ARGB32 image surface (RGB, or RGB and
// alpha not premultiplied) to `out`. False when the surface is of another
// format or libpng fails (out is then incomplete).
bool WritePng(cairo_surface_t* surface, std::vector<uint8_t>& out);

}  // namespace ppt7::render
