// A small reader of the slides `ppt7 pptx` writes, for its tests: the
// shapes, pictures and text frames of a slide part turned back into the
// toolkit's slide model, so that the renderer can draw them and the pixels
// be set against those of the deck drawn directly.
#pragma once

#include <string>

#include "ppt7/host/slide_model.h"

namespace ppt7::clitest {

// The slide part `xml` as a Slide of size `frame` (the slide's size in deck
// units, its corner at 0, 0). Pictures come back with `dataPosition` the
// index of their media part in `media` (names of the package's parts, in
// the order first met); relationships are those of the slide's .rels part.
// With `drawnOnly` (a master's part), placeholders are left out: a master's
// placeholders are not drawn on its slides.
host::Slide ReadSlideBack(const std::string& xml, const std::string& rels, const host::Rect& frame,
                          std::vector<std::string>& media, bool drawnOnly = false);

}  // namespace ppt7::clitest
