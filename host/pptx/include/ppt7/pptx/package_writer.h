// PackageWriter: a presentation written as an Office Open XML package (.pptx)
// that current presentation programs open and edit: shapes as shapes, text
// as text with its formatting, masters as slide masters.
//
// Hand it the document properties, then each slide as the SlideAssembler
// completes it (it is a SlideHandler), then Finish. Each slide's XML is made
// as the slide arrives and kept in a spill file beside nothing in memory, and
// the pictures are read from the deck only when the package is written, so
// the memory a deck costs does not grow with its slides.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/host/document_properties.h"
#include "ppt7/host/slide_assembler.h"
#include "ppt7/host/slide_model.h"

namespace ppt7::pptx {

// The bytes of a picture the filter pointed at (empty when unreadable).
using PictureBytes = std::function<std::vector<uint8_t>(const host::PictureEvent&)>;

class PackageWriter final : public host::SlideHandler {
public:
    // The package goes to `path` when Finish succeeds (written beside it,
    // then renamed: an existing file is replaced only by a whole package).
    PackageWriter(std::string path, PictureBytes pictures);
    ~PackageWriter() override;
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;

    // The property sets of the file (dates, counts, company): what the
    // filter's text properties do not say. Before Finish.
    void SetPropertySets(const std::vector<host::PropertySet>& sets);
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override;
    void OnSlide(const host::Slide& slide) override;
    // Writes the package. Throws host::Error(Output) when it cannot be
    // written; nothing is left at the path then.
    void Finish();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ppt7::pptx
