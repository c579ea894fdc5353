// Damaged data: the abort that ends a walk.
//
// RaiseAbort marks the presentation as aborted, reports code 1 to the host's
// SoAbort and, when the host returns, ends the walk at once by throwing
// AbortSignal, which the entry points' guard (entry/guard.h) catches. From
// then on the presentation only reads as aborted: the entry points return -2
// without output. A host may also leave SoAbort by longjmp; every block a
// walk holds is reachable from the ProcBlock, so KxStreamClose still frees it.
//
// Nothing with a destructor lives on the stack of a walk, so both ways out
// are clean.
#pragma once

#include "core/proc_block.h"

namespace ppt7 {

struct AbortSignal {};

[[noreturn]] void RaiseAbort(ProcBlock* proc);

}  // namespace ppt7
