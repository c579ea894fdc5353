// The text of slides: one paragraph a line, tabs as tabs, line breaks as
// newlines, a form feed between slides (or, with slide marks, a line
// "--- slide 3: Title ---" before each slide).
#pragma once

#include "output.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

// The text of one slide as `ppt7 text` writes it: a paragraph a line, each
// ended by a newline (line breaks inside a paragraph are newlines too).
std::string SlideText(const host::Slide& slide, bool withMaster = true);

class TextWriter final : public host::SlideHandler {
public:
    // `withMaster`: the texts drawn from the master (its date, slide-number
    // and footer placeholders and its own text boxes, repeated on every
    // slide that shows them) are written too.
    // `slideMarks`: a line "--- slide N: Title ---" before each slide, in
    // place of the form feeds.
    explicit TextWriter(Output& out, bool withMaster = true, bool slideMarks = false)
        : out_(out), withMaster_(withMaster), slideMarks_(slideMarks) {}
    void OnSlide(const host::Slide& slide) override;

private:
    Output& out_;
    bool withMaster_ = true;
    bool slideMarks_ = false;
    bool first_ = true;
};

}  // namespace ppt7::cli
