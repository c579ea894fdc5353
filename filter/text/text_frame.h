// Text frames: one text container of a slide or a master placeholder.
#pragma once

#include <cstdint>

#include "core/proc_block.h"

namespace ppt7 {

// Text modes: 0 the container's text, 1 a generated date, 2 the stored date
// text, 3 the slide number, 4 the footer text.
enum TextMode : int { TEXT_OWN = 0, TEXT_DATE = 1, TEXT_STORED_DATE = 2, TEXT_SLIDE_NUMBER = 3, TEXT_FOOTER = 4 };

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
void EmitTextFrame(int mode, ProcBlock* proc, uint32_t containerEnd);

// Frees the atom blocks and payload blocks a frame holds (frameFlags,
// frameAtom, cursors).
void ReleaseFrameBlocks(ProcBlock* proc);

}  // namespace ppt7
