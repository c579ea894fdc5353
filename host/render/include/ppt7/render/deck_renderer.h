// DeckRenderer: the slides of a presentation drawn as a person saw them in
// PowerPoint 95, into a PDF (one page a slide), or an SVG or PNG file a
// slide.
//
// The renderer lives in its own library, libppt7render.so, over cairo,
// pango and gdk-pixbuf (it plays Windows metafiles itself). Programs that render load it at run time
// (RenderLibrary in the command) and make a renderer through the one C entry
// point below, so that programs which only read text never load a graphics
// stack. The renderer draws from the toolkit's slide model: hand it the
// document properties, then each slide as the SlideAssembler completes it,
// then Finish.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/host/slide_model.h"

namespace ppt7::render {

enum class Format { Pdf, Svg, Png };

// Receives a file piece by piece as it is written: its name, the next bytes,
// and `last` (with no bytes) once it is whole. Returns false when the file
// cannot be written; the renderer then stops, and the pieces given are not
// a file to keep.
using PieceSink = std::function<bool(const std::string& name, const uint8_t* data, size_t size, bool last)>;

struct RenderSettings {
    Format format = Format::Png;
    // Output size: pixels per inch of the slide, or, when width is not 0, the
    // width of each picture in pixels (PNG; SVG and PDF are in points, and
    // draw metafile pictures at `dpi`).
    double dpi = 96;
    int width = 0;
    // Files are called NAME.pdf, or NAME-003.svg and NAME-003.png by slide.
    std::string name = "slides";
    // When set, a PDF goes here as its pages are drawn, so that it is never
    // held whole, instead of to the FileSink at the end.
    PieceSink pieces;
};

// The bytes of a picture the filter pointed at (empty when unreadable).
using PictureBytes = std::function<std::vector<uint8_t>(const host::PictureEvent&)>;
// Receives each finished file: its name (no directory) and its bytes.
// Returns false when the file cannot be written; the renderer then stops.
using FileSink = std::function<bool(const std::string& name, const std::vector<uint8_t>& bytes)>;
// Receives what could not be drawn as it should ("slide 3: ...").
using WarningSink = std::function<void(const std::string& message)>;

class DeckRenderer {
public:
    virtual ~DeckRenderer() = default;
    // The document properties: title, author, subject and keywords go into
    // the PDF's metadata.
    virtual void SetProperties(const std::vector<host::DocumentProperty>& properties) = 0;
    // Draws one slide (a PDF page, or a file of its own).
    virtual void AddSlide(const host::Slide& slide) = 0;
    // Writes what is still held (the PDF). False when a file could not be
    // written.
    virtual bool Finish() = 0;
    // A page in place of slide `number`, which could not be read: the slide's
    // number and `message` ("damaged data at byte 1096152") on a blank page
    // of the size of the slides, so that pages and files keep the slides'
    // numbers.
    virtual void AddLostSlide(int number, const std::string& message) = 0;
};

// The file name of slide `number` in SVG or PNG: NAME-003.png.
inline std::string SlideFileName(const RenderSettings& settings, int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return settings.name + "-" + digits + (settings.format == Format::Svg ? ".svg" : ".png");
}

}  // namespace ppt7::render

// The library's entry point, looked up by name with dlsym.
extern "C" {
using Ppt7CreateRendererFn = ppt7::render::DeckRenderer* (*)(const ppt7::render::RenderSettings& settings,
                                                             ppt7::render::PictureBytes pictures,
                                                             ppt7::render::FileSink files,
                                                             ppt7::render::WarningSink warnings);
ppt7::render::DeckRenderer* Ppt7CreateRenderer(const ppt7::render::RenderSettings& settings,
                                               ppt7::render::PictureBytes pictures, ppt7::render::FileSink files,
                                               ppt7::render::WarningSink warnings);
}
#define PPT7_RENDER_ENTRY "Ppt7CreateRenderer"
