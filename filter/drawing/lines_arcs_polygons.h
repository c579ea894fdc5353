// Lines, arcs and polygons: the arc atom's preparation and the outlines.
#pragma once

#include "drawing/geometry.h"
#include "interface/proc_block.h"

namespace ppt7 {

// At an arc atom (arcAtom just decoded): the pending arc, the rotation and,
// for a turned arc, the frame of the arc as drawn.
void PrepareArc(ProcBlock* proc, PendingGeometry* pending);

void EmitLineOutline(ProcBlock* proc);
void EmitArcOutline(ProcBlock* proc, const PendingGeometry* pending);
// Reads on to the PolygonPoints record, emits the path and releases the points.
void EmitPolygonOutline(ProcBlock* proc);

}  // namespace ppt7
