// TextPainter: the text frames of one slide laid out with pango.
//
// Each paragraph is a pango layout as wide as its frame less its indent,
// wrapping at word boundaries; the painter stacks their lines itself so
// that the deck's line spacing (in 240ths of a line or in units) and its
// space before and after paragraphs hold. Runs carry their font (through
// the font table of font_map.h), size, weight, slant, underline, shadow,
// colour and raised or lowered position; a bullet is drawn at the first
// indent on the first line. A frame anchors its text at the top, the middle
// or the bottom by its flags, and a turned or vertical frame turns about
// the centre of its shape.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ppt7/host/slide_model.h"
#include "ppt7/render/deck_renderer.h"

namespace ppt7::render {

class TextPainter {
public:
    // `warnings` hears, once per deck for each, the fonts drawn with a face
    // of other widths (lines break elsewhere than in PowerPoint).
    explicit TextPainter(WarningSink warnings = {}) : warnings_(std::move(warnings)) {}
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // Draws `frame` on `cr`. Every call of one painter draws on the same kind
    // of surface (a deck's pages): its pango context, made at the first call,
    // serves them all, so that fonts and their metrics are looked up once a
    // deck rather than once a slide.
    void Paint(cairo_t* cr, const host::TextFrame& frame);

    // A bullet's mark laid out, with its width and the height of its baseline.
    struct Mark {
        PangoLayout* layout = nullptr;
        double width = 0, ascent = 0;
    };

private:
    // The mark of a bullet: laid out once for every paragraph that shows it
    // (a deck has a few kinds of bullet, on every slide).
    const Mark& BulletMark(const std::string& text, const std::string& font, uint32_t sizeEighths,
                           const host::Rgb& colour);
    // Draws the runs of a line run by run: with `shadowed`, those ranges
    // only, grey (a shadow); with `outlines`, as filled outlines.
    void PaintRuns(PangoLayout* layout, PangoLayoutLine* line, const std::vector<std::pair<size_t, size_t>>* shadowed,
                   bool outlines, double x, double y);

    // Says once that a font is drawn with a stand-in of other widths.
    void NoteFace(const std::string& font);

    WarningSink warnings_;
    std::set<std::string> noted_;  // fonts already looked at
    cairo_t* cr_ = nullptr;
    double scale_ = 1;  // device units of a deck unit, in the frame being drawn
    PangoContext* context_ = nullptr;
    std::map<std::string, Mark> marks_;
};

}  // namespace ppt7::render
