// PptxLibrary: the package writer module (libppt7pptx.so), loaded at run
// time from beside the filter library (or from $PPT7_PPTX), as the renderer
// is: only pptx, batch --to pptx and the Python package's to_pptx load it
// (with libzip, libxml2 and libpng), not every run of the command.
#pragma once

#include <memory>
#include <string>

#include "ppt7/pptx/package_writer.h"

namespace ppt7::cli {

class PptxLibrary {
public:
    // Throws host::Error(FilterLoad) when the module cannot be loaded. Loaded
    // once a process (the module stays).
    static std::shared_ptr<const PptxLibrary> Load(const std::string& filterPath);
    // A writer of the package at `path`. Throws host::Error(Output) when
    // the path cannot be written.
    std::unique_ptr<pptx::PackageWriter> Create(const std::string& path, pptx::PictureBytes pictures) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    Ppt7CreatePackageWriterFn create_ = nullptr;
};

}  // namespace ppt7::cli
