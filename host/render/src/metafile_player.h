// The renderer's own Windows metafile player: a metafile's records drawn
// with cairo (and its text with pango, through the renderer's font table)
// into an image of the size the picture takes on the page.
//
// The records presentations hold are played: the window and viewport
// (origin, extent, offsets and scales), SaveDC and RestoreDC, pens,
// brushes (solid, hatched, DIB patterns), fonts, selecting and deleting
// objects, moves and lines, polylines, polygons and poly-polygons (either
// fill mode), rectangles, round rectangles, ellipses, arcs, pies, chords,
// pixels, TextOut and ExtTextOut (alignment, background mode, opaque and
// clipped rectangles, character widths), the DIB records (StretchDIBits,
// DIBStretchBlt, DIBBitBlt, SetDIBitsToDevice) with any raster operation,
// pattern blits, IntersectClipRect and ExcludeClipRect, the binary raster
// operations of pens and brushes. A record of another function is skipped.
//
// The picture's box (the placeable header's, else the metafile's first
// window) fills the image; what is not drawn on is clear. A metafile whose
// raster operations read what lies beneath is drawn twice, on white paper
// and on black: what differs between the two is clear, as much as it
// differs.
//
// The work is bounded: records by the metafile's size, the points of its
// outlines and text by a budget, the pixels its records cover by a budget
// that follows the image's size; past a budget the rest of the records are
// not played (the image shows what was drawn).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace ppt7::render {

struct MetafileBudget {
    int64_t points = int64_t{1} << 20;  // of outlines, and 16 for each character of text
    double pixelsPerImagePixel = 32;    // pixels covered, as many times the image's own
};

struct PlayedMetafile {
    cairo_surface_t* surface = nullptr;  // ARGB32, owned by the caller; nullptr: not played
    bool cut = false;                    // a budget stopped it before its end
};

// Plays the metafile into an image of width x height pixels (1 to 4096
// each); nullptr and the reason in *why when the bytes are no metafile.
PlayedMetafile PlayMetafile(const uint8_t* data, size_t size, int width, int height, std::string* why,
                            const MetafileBudget& budget = {});

}  // namespace ppt7::render
