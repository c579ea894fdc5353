// PackageWriter: a presentation written as an Office Open XML package (.pptx)
// that current presentation programs open and edit: shapes as shapes, text
// as text with its formatting, masters as slide masters.
//
// The writer lives in its own library, libppt7pptx.so, over libzip, libxml2
// and libpng. Programs that write packages load it at run time (PptxLibrary
// in the command) and make a writer through the one C entry point below, so
// that programs which only read text never load those libraries. Hand the
// writer the property sets and the document properties, then each slide as
// the SlideAssembler completes it (it is a SlideHandler), then Finish. Each
// slide's XML is made as the slide arrives and kept in a spill file, and the
// pictures are read from the deck only when the package is written, so the
// memory a deck costs does not grow with its slides. Nothing is thrown out of
// the library: a failure is kept and told by Finish.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ppt7/host/document_properties.h"
#include "ppt7/host/slide_assembler.h"
#include "ppt7/host/slide_model.h"

namespace ppt7::pptx {

// The bytes of a picture the filter pointed at (empty when unreadable).
using PictureBytes = std::function<std::vector<uint8_t>(const host::PictureEvent&)>;

class PackageWriter : public host::SlideHandler {
public:
    ~PackageWriter() override = default;
    // The property sets of the file (dates, counts, company, the
    // thumbnail): what the filter's text properties do not say. Before
    // Finish.
    virtual void SetPropertySets(const std::vector<host::PropertySet>& sets) = 0;
    // Writes the package; false, with the reason in *why, when it cannot be
    // written (then, or by an earlier slide): nothing is left at the path
    // then.
    virtual bool Finish(std::string* why) = 0;
};

}  // namespace ppt7::pptx

// The library's entry point, looked up by name with dlsym. The package goes
// to `path` when Finish succeeds (written beside it, then renamed: an
// existing file is replaced only by a whole package). Null, with the reason
// in *why, when the path cannot be written.
extern "C" {
using Ppt7CreatePackageWriterFn = ppt7::pptx::PackageWriter* (*)(const std::string& path,
                                                                 ppt7::pptx::PictureBytes pictures, std::string* why);
ppt7::pptx::PackageWriter* Ppt7CreatePackageWriter(const std::string& path, ppt7::pptx::PictureBytes pictures,
                                                   std::string* why);
}
#define PPT7_PPTX_ENTRY "Ppt7CreatePackageWriter"
