// The text of slides: one paragraph a line, tabs as tabs, line breaks as
// newlines, a form feed between slides.
#pragma once

#include "output.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

class TextWriter final : public host::SlideHandler {
public:
    explicit TextWriter(Output& out) : out_(out) {}
    void OnSlide(const host::Slide& slide) override;

private:
    Output& out_;
    bool first_ = true;
};

}  // namespace ppt7::cli
