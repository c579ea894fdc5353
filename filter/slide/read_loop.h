// The slide read walk (KxStreamRead).
#pragma once

#include "core/proc_block.h"

namespace ppt7 {

// Reads records and turns them into host output until the host answers a
// break with a nonzero value, or the section or the slide list ends (the
// section break, the end break). Damaged data raises the abort
// (core/abort.h).
void ReadSlide(ProcBlock* proc);

}  // namespace ppt7
