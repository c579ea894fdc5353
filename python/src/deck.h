// Deck: one presentation read whole into memory for the Python module, and
// what the ppt7 command would write of it (text, JSON, info, pictures),
// written by the command's own writers so that the two agree byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "conversion.h"
#include "ppt7/host/document.h"
#include "ppt7/host/document_properties.h"
#include "ppt7/host/error.h"
#include "ppt7/host/picture_type.h"
#include "ppt7/host/slide_model.h"
#include "pptx_library.h"
#include "render_library.h"

namespace ppt7::python {

// A picture of the deck, once per position in the stream, named as
// `ppt7 pictures` names its file.
struct PictureEntry {
    std::string name;  // "slide003-1.png"
    std::string type;  // "png", "wmf", ... or "unknown"
    int slide = 0;
    uint32_t position = 0, length = 0;
    host::PictureSize size;  // of its frame where it is first shown
};

class Deck {
public:
    // Reads the whole document, as the commands read it. Errors of the file
    // and its container are thrown as host::Error. Damaged data (and a file
    // that fails while it is read) is in error(), with what was read: the
    // slides before the damage when it stopped the reading, or every slide
    // but the lost ones (stats().lost) when the reading went past it.
    static std::unique_ptr<Deck> Read(std::unique_ptr<host::Document> document, const cli::ConversionOptions& options);

    const std::string& name() const { return document_->name(); }
    bool compound() const { return document_->compound(); }
    const std::vector<host::Slide>& slides() const { return slides_; }
    const std::vector<host::DocumentProperty>& properties() const { return properties_; }
    const std::vector<host::PropertySet>& propertySets() const { return propertySets_; }
    const std::vector<host::FontUse>& fonts() const { return stats_.fonts; }
    const cli::ConversionStats& stats() const { return stats_; }
    const std::optional<host::Error>& error() const { return error_; }
    // The error stopped the reading (else the reading went past the damage).
    bool stopped() const { return stopped_; }
    const std::vector<std::string>& warnings() const { return document_->warnings(); }

    // `ppt7 text`; without the master's texts, `ppt7 text --no-master`.
    std::string Text(bool withMaster = true) const;
    std::string Json() const;      // `ppt7 json` on standard output
    std::string InfoJson() const;  // `ppt7 info --json`; throws error() when nothing was opened
    std::string SlideText(size_t i, bool withMaster = true) const;  // one slide's text, without a form feed
    std::string SlideJson(size_t i) const;                          // one element of the JSON's "slides"
    std::string MasterJson(size_t i) const;                         // the kept master slide i shows, or "null"

    // The slides numbered in `numbers` (all when empty) drawn by the
    // renderer: each file's name and bytes (one PDF, or a file a slide), and
    // what could not be drawn as it should into `warnings`.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Render(const cli::RenderLibrary& library,
                                                                     const render::RenderSettings& settings,
                                                                     const std::vector<int>& numbers,
                                                                     std::vector<std::string>& warnings) const;

    // The slides read written as an Office Open XML package at `path` by the
    // package writer module, as `ppt7 pptx` writes it. Throws
    // host::Error(Output).
    void WritePptx(const cli::PptxLibrary& library, const std::string& path) const;

    std::vector<PictureEntry> Pictures() const;
    // The bytes of the picture's file (a bitmap gets its file header).
    std::vector<uint8_t> PictureFile(const PictureEntry& picture) const;

private:
    explicit Deck(std::unique_ptr<host::Document> document) : document_(std::move(document)) {}
    struct Recorder;

    std::unique_ptr<host::Document> document_;
    mutable std::mutex documentLock_;  // the Document reads through one file
    bool propertiesSeen_ = false;
    std::vector<host::DocumentProperty> properties_;
    std::vector<host::PropertySet> propertySets_;
    std::vector<host::Slide> slides_;
    cli::ConversionStats stats_;
    std::optional<host::Error> error_;
    bool stopped_ = false;
};

}  // namespace ppt7::python
