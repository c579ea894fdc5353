// The pending geometry that passes from the read loop to the shape drawing,
// and the per-call drawing state of the read loop.
#pragma once

#include <cstdint>

#include "ppt7/filter.h"

namespace ppt7 {

enum GeometryKind : int { GEOM_LINE = 0, GEOM_FORM = 1, GEOM_ARC = 2, GEOM_POLYGON = 3 };

struct PendingArc {
    int32_t left, top, right, bottom;
    int32_t start, end;  // tenths of a degree
};

struct PendingGeometry {
    int kind;        // GeometryKind
    bool hasData;    // false until a geometry atom was read in this call
    PendingArc arc;  // for GEOM_ARC; lines, forms and polygons read their atoms
};

// What one KxStreamRead call carries from shape to shape.
struct DrawState {
    int resetFlag;  // 1 at the start of every call
    BrushInfo brush;
};

}  // namespace ppt7
