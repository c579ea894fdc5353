// The text of slides: one paragraph a line, tabs as tabs, line breaks as
// newlines, a form feed between slides.
#pragma once

#include "output.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

class TextWriter final : public host::SlideHandler {
public:
    // `withMaster`: the texts drawn from the master (its date, slide-number
    // and footer placeholders and its own text boxes, repeated on every
    // slide that shows them) are written too.
    explicit TextWriter(Output& out, bool withMaster = true) : out_(out), withMaster_(withMaster) {}
    void OnSlide(const host::Slide& slide) override;

private:
    Output& out_;
    bool withMaster_ = true;
    bool first_ = true;
};

}  // namespace ppt7::cli
