// Shape drawing: pen, brush, turn and mirror transforms, outline, reset.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "drawing/geometry.h"

namespace ppt7 {

// Draws the object closed by the style atom just read: BuildFill's
// definitions, the pen (0x101) and brush (0x102), for form shapes and arcs
// the orientation and the transform (0x109), the outline of the pending
// geometry, the transform reset (when state->resetFlag is 1), and the
// background mode and raster operation taken back to 1 and 13.
// Leaves shapeRotated 1 when the shape is turned.
void DrawShape(ProcBlock* proc, const PendingGeometry* pending, DrawState* state);

// GDI pen style of a style atom's line: 5 (none) when lineNone is set or the
// dash code is above 4; else 0 solid, 2 dotted, 1 dashed, 3 dash-dot.
uint32_t PenStyle(uint8_t lineNone, uint8_t lineDash);

// Pen width of a width code; 2 for 0 and codes above 10.
uint32_t PenWidth(uint8_t lineWidth);

// The orientation step of a form shape or an arc, on shapeAtom's flip and
// rotation: the style's turn and flip for a shape with neither, else the
// change that the orientation code asks (the arrows 9 and 10 excepted, which
// draw their orientation themselves). May set shapeRotated.
void ApplyOrientation(ShapeAtom* shape, const StyleAtom& style, uint32_t* shapeRotated);

// The transform of a mirrored or turned shape about the centre of its frame:
// a mirror in x (flip 1), then a scale and a turn (rotation nonzero).
// Returns the entry count, 0 to 3.
uint32_t BuildShapeTransform(const ShapeAtom& shape, TransformList* list);

}  // namespace ppt7
