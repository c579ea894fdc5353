// Fonts: the families that draw a deck's fonts on this machine.
//
// The table of stand-ins is the toolkit's (ppt7/host/font_faces.h): the
// common Windows faces have metric-compatible free faces (Arial, Times New
// Roman and Courier New: Liberation Sans, Serif and Mono; the table says so
// explicitly, so that the choice does not depend on the machine's aliases),
// the others the installed face of the nearest widths. Other faces keep
// their name first, so an installed copy is used, with a fallback of the
// same kind after it. Symbol fonts have their characters mapped to Unicode
// by the toolkit's text decoder, and are drawn from a face that has those
// characters.
//
// Fonts are looked up through a fontconfig configuration of the renderer's
// own: the font directories and caches of the system's default
// configuration, without its substitution rules (the table below is the
// substitution). The system's rules, a few hundred of them, cost more than
// the rest of a lookup, and fontconfig runs them again for every face and
// size of a deck; they would also make the faces drawn depend on the
// machine. It is made fontconfig's current configuration in the process.
// A configuration named by FONTCONFIG_FILE or FONTCONFIG_PATH is used as it
// is.
#pragma once

#include <fontconfig/fontconfig.h>
#include <pango/pango.h>

#include <string>

namespace ppt7::render {

struct FontChoice {
    std::string families;  // a pango family list, "Liberation Sans,DejaVu Sans"
    bool heavy = false;    // the face is a black weight of its family (Arial Black)
};

FontChoice ChooseFont(const std::string& deckFont);

// The face that draws a deck's font, bold or italic, as a pango description
// without a size (the caller frees it). A face of the table is described as
// pango describes the face fontconfig finds for its list (one family, its
// own weight and width), so that pango's font metrics, which it looks up by
// the face's own description, find the font set already loaded; the
// configuration's rules give it the rest of its list as fallbacks.
PangoFontDescription* FaceDescription(const std::string& deckFont, bool bold, bool italic);

// The configuration fonts are looked up in (made once, shared by every
// thread; fontconfig's current configuration when the environment names
// one). Never null.
FcConfig* RenderFontConfig();

// The pango font map of the calling thread, over RenderFontConfig(): its
// caches of font sets and metrics serve every deck the thread draws.
PangoFontMap* RenderFontMap();

}  // namespace ppt7::render
