// Lines, arcs and polygons: the arc atom's preparation and the outlines of
// the three geometry kinds that have atoms of their own.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "drawing/geometry.h"

namespace ppt7 {

// At an arc atom (arcAtom just decoded): the pending arc (kind, rectangle,
// start and end in tenths of a degree), shapeAtom's rotation := the arc's
// and, for a turned arc, shapeAtom's frame := the bounds of the arc as drawn
// (TurnedArcFrame), which give the transform its centre.
void PrepareArc(ProcBlock* proc, PendingGeometry* pending);

// The bounds of a turned arc: its end points, the centre of its rectangle,
// and the rectangle's sides at each axis direction that the arc reaches or
// passes (the quadrant walk), as left, top, right, bottom. A rectangle whose
// half-width or half-height is 0 has no ellipse to divide by: the function
// returns false and leaves `frame` as it was.
bool TurnedArcFrame(const PendingArc& arc, int32_t sweep, int32_t frame[4]);

// Item 0x305 with lineAtom's end points.
void EmitLineOutline(ProcBlock* proc);

// Item 0x314 (arcAtom's sweep 0 or more) or 0x320 (negative sweep) with the
// pending arc's rectangle, start and end.
void EmitArcOutline(ProcBlock* proc, const PendingGeometry* pending);

// Reads on to the PolygonPoints record (releasing the blocks of the records
// passed over), emits the path with the 0x3C transform from the first
// rectangle to the second, the points the block holds, and the draw modes;
// then releases the point block.
void EmitPolygonOutline(ProcBlock* proc);

// A numerator and denominator that fit the signed 16-bit scale pairs: each
// below 1 counts as 1; while either is above 32767 both are shifted right
// together, which keeps their ratio; neither ends below 1.
void FitScale(int64_t numerator, int64_t denominator, int16_t* outNumerator, int16_t* outDenominator);

}  // namespace ppt7
