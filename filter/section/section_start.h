// The section start walk (KxStreamSection).
#pragma once

#include "core/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

// Starts the next section of the open presentation: the section kind, with
// the first section the document properties of `file`'s property set, the
// palette, the background and the drawing header; leaves the state from which
// ReadSlide draws the slide. Damaged data raises the abort (core/abort.h).
void StartSection(HostFile* file, ProcBlock* proc);

// Frees the blocks the section start holds across host calls (the slide's
// own style, the property set's reader, whose file it closes).
void ReleaseSectionBlocks(ProcBlock* proc);

}  // namespace ppt7
