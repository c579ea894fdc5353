// The palette of a section and the mapping of document colours to host colours.
#pragma once

#include <cstdint>

#include "core/proc_block.h"

namespace ppt7 {

// Emits the slide's colour list, then the main and the second master's
// (either handle may be 0), and sets the palette bases and paletteLimit.
void EmitPalette(MemHandle mainColours, MemHandle secondColours, ProcBlock* proc);

// The host colour of a document colour under a colour mode (0 the slide's
// scheme, 1 the main master's, 2 the second master's).
uint32_t MapColour(uint32_t colour, uint32_t mode, const ProcBlock* proc);

}  // namespace ppt7
