// The pictures of slides for `ppt7 pictures`: each picture once, named by
// slide and index, written as a file that other programs open at the size
// of its frame on the slide; one line for each on standard output.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "ppt7/host/document.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

class PictureWriter final : public host::SlideHandler {
public:
    PictureWriter(const host::Document& document, std::string directory)
        : document_(document), directory_(std::move(directory)) {}
    void OnSlide(const host::Slide& slide) override;

private:
    const host::Document& document_;
    std::string directory_;
    std::set<uint32_t> written_;
};

}  // namespace ppt7::cli
