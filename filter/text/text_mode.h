// The text modes of a text frame: what its text is.
#pragma once

namespace ppt7 {

// TEXT_OWN the container's text, TEXT_DATE a generated date, TEXT_STORED_DATE
// the stored date text, TEXT_SLIDE_NUMBER the slide number, TEXT_FOOTER the
// footer text; TEXT_NONE a frame that gets no text.
enum TextMode : int {
    TEXT_NONE = -1,
    TEXT_OWN = 0,
    TEXT_DATE = 1,
    TEXT_STORED_DATE = 2,
    TEXT_SLIDE_NUMBER = 3,
    TEXT_FOOTER = 4,
};

}  // namespace ppt7
