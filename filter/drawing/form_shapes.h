// The outlines of the form shapes, from the shape's frame and adjust value.
#pragma once

#include "interface/proc_block.h"

namespace ppt7 {

void EmitFormOutline(ProcBlock* proc);

}  // namespace ppt7
