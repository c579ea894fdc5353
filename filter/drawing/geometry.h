// The pending geometry that passes from the read loop to the shape drawing,
// the per-call drawing state of the read loop, and the measures of a shape's
// frame that the transforms and the form outlines are built from.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/atoms.h"
#include "ppt7/filter.h"

namespace ppt7 {

enum GeometryKind : int { GEOM_LINE = 0, GEOM_FORM = 1, GEOM_ARC = 2, GEOM_POLYGON = 3 };

// The arc as the arc atom gave it: its rectangle, and its start and end
// angles in tenths of a degree (whole degrees, each within one turn, either
// sign).
struct PendingArc {
    int32_t left, top, right, bottom;
    int32_t start, end;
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

// Both live on the read walk's stack, which a host may leave by longjmp.
static_assert(std::is_trivially_destructible_v<PendingGeometry> && std::is_trivially_destructible_v<DrawState>);

// The measures of a shape's frame, in 64 bits so that no product of stream
// values can overflow: w = R − L, h = B − T, aw = w × adjust / 21600,
// ah = h × adjust / 21600, cx = L + w / 2, cy = T + h / 2, every division
// truncating toward zero. Points built from them are saturated to 32 bits
// when they go out (ToCoord in items/draw_items.h).
struct FrameMeasures {
    int64_t left, top, right, bottom;
    int64_t w, h, aw, ah, cx, cy;
};

FrameMeasures MeasureFrame(const ShapeAtom& shape);

// value × adjust / 21600, truncated toward zero, for any 33-bit value and
// any 32-bit adjust.
int64_t ScaleByAdjust(int64_t value, uint32_t adjust);

}  // namespace ppt7
