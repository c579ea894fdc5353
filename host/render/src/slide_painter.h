// SlidePainter: one slide of the slide model drawn onto a cairo context.
//
// Coordinates are the deck's own units (576 an inch, y growing down); the
// painter maps the slide's frame onto the page it is given. It draws the
// background, then every object in drawing order (the master's objects come
// first in the model, so they lie under the slide's own): shapes with their
// pens, brushes and transforms, pictures placed and cropped, and text frames
// (text_painter.h); on a PDF, a kept master's runs of objects are recorded once
// and painted from the recording. Picture fills are described once in a deck and named
// by tag afterwards, so one painter serves a whole deck.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "picture_decoder.h"
#include "ppt7/render/deck_renderer.h"
#include "text_painter.h"

namespace ppt7::render {

class SlidePainter {
public:
    // `rasterDpi`: the resolution metafiles are played at when the page is
    // not a bitmap (PDF, SVG).
    SlidePainter(PictureDecoder& pictures, WarningSink warnings, double rasterDpi)
        : pictures_(pictures), warnings_(std::move(warnings)), rasterDpi_(rasterDpi) {}
    ~SlidePainter();
    SlidePainter(const SlidePainter&) = delete;
    SlidePainter& operator=(const SlidePainter&) = delete;

    // A kept master (host::KeptMaster) is drawn once into recordings that
    // every slide showing it paints (a PDF writes each as one form, used by
    // every page); its fields are drawn on each slide. Off: drawn object by
    // object on every slide.
    void DrawMastersOnce(bool once) { mastersOnce_ = once; }

    // Draws `slide` so that its frame fills (0, 0)-(width, height) of the
    // context's user space.
    void Paint(cairo_t* cr, const host::Slide& slide, double width, double height);

private:
    void PaintBackground(cairo_t* cr, const host::Slide& slide);
    void PaintShape(cairo_t* cr, const host::Shape& shape, const host::Slide& slide);
    void PaintPicture(cairo_t* cr, const host::Picture& picture, const host::Slide& slide);
    // Fills the current path with a brush; `box` is the filled area in the
    // user space in effect (where gradients and picture fills are laid out).
    void FillWith(cairo_t* cr, const host::Brush& brush, const std::optional<host::Rgb>& second, bool opaque,
                  uint32_t rop, const host::Slide& slide);
    // Paints a picture into the rectangle (x, y, w, h) of the user space,
    // showing the part of it between the crop fractions.
    void DrawImage(cairo_t* cr, const host::PictureEvent& picture, double x, double y, double w, double h,
                   double cropLeft, double cropTop, double cropRight, double cropBottom, int slideNumber);
    void Warn(int slideNumber, const std::string& message);
    void PaintObject(cairo_t* cr, const host::SlideObject& object, const host::Slide& slide);
    // The kept master's objects from `first` to before `end`, recorded once
    // (in deck units, over the slide's frame) and painted; a run of one
    // object is drawn as it is.
    void PaintRecorded(cairo_t* cr, const host::Slide& slide, size_t first, size_t end);

    PictureDecoder& pictures_;
    WarningSink warnings_;
    double rasterDpi_;
    std::map<uint32_t, host::PictureEvent> fills_;  // picture fills by tag, for the whole deck
    std::set<uint32_t> unreadable_;                 // pictures already reported, by data position
    TextPainter text_{warnings_};                   // one pango context for the deck
    bool mastersOnce_ = false;
    // The recordings of kept masters' runs of objects, by master, first
    // object and the slide's frame (the masters held while their recordings
    // are).
    struct Recording {
        std::shared_ptr<const host::KeptMaster> master;
        cairo_surface_t* surface = nullptr;
    };
    using RecordingKey = std::tuple<const host::KeptMaster*, size_t, int32_t, int32_t, int32_t, int32_t>;
    std::map<RecordingKey, Recording> recordings_;
};

// The transform list of a shape as one matrix: each entry acts on the points
// after the ones before it.
cairo_matrix_t TransformMatrix(const std::vector<host::Transform>& entries);

}  // namespace ppt7::render
