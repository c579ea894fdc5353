// Damaged data: the abort that ends a walk, and the release of the blocks a
// walk holds.
//
// RaiseAbort marks the presentation as aborted, reports code 1 to the host's
// SoAbort and, when the host returns, ends the walk at once by throwing
// AbortSignal, which every entry point that walks the stream catches. From
// then on the presentation only reads as aborted: the entry points return -2
// without output. A host may also leave SoAbort by longjmp; every block a
// walk holds is reachable from the ProcBlock, so KxStreamClose still frees it.
//
// Nothing with a destructor lives on the stack of a walk, so both ways out
// are clean.
#pragma once

#include "interface/proc_block.h"

namespace ppt7 {

struct AbortSignal {};

[[noreturn]] void RaiseAbort(ProcBlock* proc);

// Frees the blocks a walk may hold (section style, frame atoms, payload
// cursors, polygon points, the property-set reader and its stream).
void ReleaseWalkBlocks(ProcBlock* proc);

}  // namespace ppt7
