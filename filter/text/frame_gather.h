// Gathering a text frame: the children of one text container read until the
// six the frame needs are seen (flags, frame atom, ruler index, text,
// character runs, paragraph runs). While they are gathered their blocks live
// in the instance's text part, so that closing the presentation frees them
// when a host never lets the walk finish.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/atoms.h"
#include "core/proc_block.h"
#include "text/text_mode.h"

namespace ppt7 {

// What the gathering found: the two atoms (copied out, their blocks freed),
// the ruler's index and the characters of the text. The payload cursors of
// the text and the runs stay open in the text part.
struct Gathered {
    TextFlagsAtom flags;
    TextFrameAtom frame;
    uint32_t rulerIndex;
    uint16_t charCount;
};
static_assert(std::is_trivially_destructible_v<Gathered>, "a longjmp may skip it");

// Reads the container's children from the stream's position. False when the
// frame sends nothing: a child missing before `containerEnd`, an empty text,
// or memory that cannot be had; every block of the frame is then freed.
bool GatherFrame(TextMode mode, ProcBlock* proc, uint32_t containerEnd, Gathered& g);

// Frees the atom blocks and payload blocks a frame holds (frameFlags,
// frameAtom, cursors).
void ReleaseFrameBlocks(ProcBlock* proc);

}  // namespace ppt7
