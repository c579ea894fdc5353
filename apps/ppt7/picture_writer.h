// The pictures of slides for `ppt7 pictures`: each picture once, named by
// the first slide of the deck that shows it and its index there (the same
// name whatever slides are asked for), written as a file that other
// programs open at the size of its frame on the slide; one line for each on
// standard output: the path, the type, the file's size and, when the file
// has a header the deck has not, the size in the deck.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "ppt7/host/document.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

class PictureWriter final : public host::SlideHandler {
public:
    // Hand it every slide of the deck: the pictures of the slides that
    // `selected` accepts are written.
    PictureWriter(const host::Document& document, std::string directory, std::function<bool(int)> selected)
        : document_(document), directory_(std::move(directory)), selected_(std::move(selected)) {}
    void OnSlide(const host::Slide& slide) override;

private:
    const host::Document& document_;
    std::string directory_;
    std::function<bool(int)> selected_;
    std::map<uint32_t, std::string> names_;  // by position in the stream: the name of its first slide
    std::set<uint32_t> written_;
};

}  // namespace ppt7::cli
