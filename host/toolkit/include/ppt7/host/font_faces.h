// The faces that draw a deck's fonts where the Windows faces are not
// installed: one table for the renderer (which draws with them) and for
// `ppt7 info` (which says which fonts are drawn with a stand-in of other
// widths).
//
// Arial, Helvetica, Times New Roman and Courier New have free faces of the
// same widths (Liberation Sans, Serif and Mono). For the others no
// metric-compatible face is installed with the renderer's fonts, and the
// stand-in is the installed face whose widths come nearest, measured
// against the deck's own pictures of its text: the Arial Black title of the
// sample's first slide is 115 pixels wide in PowerPoint's thumbnail (160 x
// 120), 100 drawn with Liberation Sans Bold, 118 with DejaVu Sans Bold.
#pragma once

#include <string>

namespace ppt7::host {

struct FaceChoice {
    std::string families;  // a family list, "Liberation Sans,DejaVu Sans"; the first is the stand-in
    bool heavy = false;    // the face is a black weight of its family (Arial Black)
    bool sameWidths = true;  // the first family has the deck font's widths (or is the deck font itself)
    // The stand-in as people name it ("DejaVu Sans Bold"), for the fonts
    // whose widths differ; "" otherwise.
    std::string standIn;
};

// The faces for a deck font (any case); a font the table does not know is
// looked for by its own name first, with a face of Arial's widths (or a
// serif face for a serif name) after it.
FaceChoice ChooseFace(const std::string& deckFont);

// Every list of the table, and the lists of fonts it does not know, for the
// renderer's font configuration (the fallbacks after each family).
const char* const* FaceLists();

}  // namespace ppt7::host
