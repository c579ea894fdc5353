// Shape drawing: pen, brush, turn and mirror transforms, outline, reset.
#pragma once

#include "drawing/geometry.h"
#include "interface/proc_block.h"

namespace ppt7 {

void DrawShape(ProcBlock* proc, const PendingGeometry* pending, DrawState* state);

}  // namespace ppt7
