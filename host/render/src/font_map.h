// Fonts: the families that draw a deck's fonts on this machine.
//
// The common Windows faces have metric-compatible free faces (fontconfig's
// own aliases map Arial, Times New Roman and Courier New to Liberation Sans,
// Serif and Mono; the table says so explicitly, so that the choice does not
// depend on the machine's aliases). Other faces keep their name first, so an
// installed copy is used, with a fallback of the same kind after it. Symbol
// fonts have their characters mapped to Unicode by the toolkit's text
// decoder, and are drawn from a face that has those characters.
#pragma once

#include <string>

namespace ppt7::render {

struct FontChoice {
    std::string families;  // a pango family list, "Liberation Sans,DejaVu Sans"
    bool heavy = false;    // the face is a black weight of its family (Arial Black)
};

FontChoice ChooseFont(const std::string& deckFont);

}  // namespace ppt7::render
