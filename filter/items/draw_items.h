// The drawing vocabulary shared by the outlines and the shape drawing: sizes
// of the item and attribute data, coordinates as the host receives them,
// point lists (0x307, 0x313 items of at most 128 points, 0x308), path
// headers, draw modes and transform lists. The codes themselves and the
// structures (PenInfo, TransformEntry, TransformList, PointListHeader,
// PathHeader, KxPoint) are those of ppt7/filter.h.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

constexpr uint32_t kPointsPerItem = 128;  // 1024 bytes per 0x313 item
constexpr uint16_t kPathHeaderSize = 24;  // without a transform entry; also its first field
constexpr uint16_t kPathHeaderWithEntrySize = 64;
constexpr uint16_t kRectItemSize = 16;      // 0x303, 0x305, 0x309: four values
constexpr uint16_t kSixValueItemSize = 24;  // 0x310, 0x314, 0x320

// Draw modes of item 0x30d.
enum DrawMode : uint32_t { DRAW_MODE_OPEN_SECOND = 1, DRAW_MODE_OPEN_FIRST = 2, DRAW_MODE_CLOSED = 3 };

// Size of a TransformList of `count` entries: 4 + 40 × count.
constexpr uint16_t TransformListSize(uint32_t count) {
    return static_cast<uint16_t>(4 + sizeof(TransformEntry) * count);
}

// A coordinate worked out in 64 bits, as the host receives it: saturated to
// the 32-bit signed range. Values of well-formed presentations never reach
// the bounds; damaged ones get the nearest value instead of a wrapped one.
constexpr int32_t ToCoord(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Items of four or six 32-bit values (rectangles, lines, ellipses, arcs).
void EmitValues4(ProcBlock* proc, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d);
void EmitValues6(ProcBlock* proc, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f);

// 0x307 with the list kind and count, the points in 0x313 items of at most
// 128 points (none when `count` is 0), then 0x308.
void EmitPointList(ProcBlock* proc, uint32_t listKind, const KxPoint* points, uint32_t count);

// 0x30b, then 0x30d with each mode: the closed path draws once with mode 3,
// an open one with mode 2 and then mode 1.
void EmitPathEnd(ProcBlock* proc, bool closed);

// Attribute 0x109 with the first `count` entries of `list` (count 1 to 3).
void EmitTransformList(ProcBlock* proc, TransformList* list, uint32_t count);

// Attribute 0x109 with one entry of flags 0x01 and all else 0.
void EmitResetTransform(ProcBlock* proc);

}  // namespace ppt7
