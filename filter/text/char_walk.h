// The walk over a text frame's characters: breaks, special characters,
// double-byte characters, the style runs as they change, and the generated
// fields (slide number, date) of the field modes.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"
#include "text/text_mode.h"

namespace ppt7 {

// Walks the `count` characters of the frame whose payload cursors the
// gathering opened (the text in the payload modes; one place for a field),
// with the ruler entry the paragraph indents come from.
void WalkText(TextMode mode, uint16_t count, const RulerAtom& ruler, ProcBlock* proc);

}  // namespace ppt7
