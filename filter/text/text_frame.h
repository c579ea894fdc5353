// Text frames: one text container of a slide or a master placeholder.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "text/text_mode.h"

namespace ppt7 {

// Emits the frame whose children begin at the stream's position and end at
// `containerEnd`. Leaves the stream anywhere; the caller moves it to the
// container's end.
//
// Nothing at all is sent, and no turned frame is left open (shapeRotated 0),
// when the first text record is empty, when one of the six children the
// frame needs is missing before `containerEnd`, or when memory for an atom
// or a payload block cannot be had. While the children are gathered the
// blocks live in the ProcBlock (frameFlags, frameAtom, cursors), so that
// closing the presentation frees them if the walk is left early.
void EmitTextFrame(TextMode mode, ProcBlock* proc, uint32_t containerEnd);

}  // namespace ppt7
