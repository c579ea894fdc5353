// Emission of the drawing items and attributes that several outlines share.
#include "items/draw_items.h"

#include "core/host_calls.h"

namespace ppt7 {

void EmitValues4(ProcBlock* proc, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t values[4] = {a, b, c, d};
    SoDrawObject(proc, code, kRectItemSize, values);
}

void EmitValues6(ProcBlock* proc, uint32_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
    const int32_t values[6] = {a, b, c, d, e, f};
    SoDrawObject(proc, code, kSixValueItemSize, values);
}

// With 300 points the items carry 128, 128 and 44 points, or 1024, 1024 and 352 bytes. The header
// gives the full 300 beforehand. `points` is not read when `count` is 0.
void EmitPointList(ProcBlock* proc, uint32_t listKind, const KxPoint* points, uint32_t count) {
    const PointListHeader header{listKind, count};
    SoDrawObject(proc, KX_ITEM_POINTS_BEGIN, sizeof header, &header);
    for (uint32_t sent = 0; sent < count;) {
        // The cap also keeps the byte size within the 16 bits that the call takes.
        uint32_t n = count - sent < kPointsPerItem ? count - sent : kPointsPerItem;
        SoDrawObject(proc, KX_ITEM_POINTS, static_cast<uint16_t>(n * sizeof(KxPoint)), points + sent);
        sent += n;
    }
    SoDrawObject(proc, KX_ITEM_POINTS_END, 0, nullptr);
}

void EmitPathEnd(ProcBlock* proc, bool closed) {
    SoDrawObject(proc, KX_ITEM_PATH_END, 0, nullptr);
    if (closed) {
        const uint32_t mode = DRAW_MODE_CLOSED;
        SoDrawObject(proc, KX_ITEM_PATH_DRAW, sizeof mode, &mode);
        return;
    }
    // The order is mode 2, then mode 1, the reverse of their numeric values.
    const uint32_t first = DRAW_MODE_OPEN_FIRST;
    SoDrawObject(proc, KX_ITEM_PATH_DRAW, sizeof first, &first);
    const uint32_t second = DRAW_MODE_OPEN_SECOND;
    SoDrawObject(proc, KX_ITEM_PATH_DRAW, sizeof second, &second);
}

// Writes `count` into the caller's list, whose first `count` entries must already be filled. Two
// entries send 84 bytes; later ones are left out.
void EmitTransformList(ProcBlock* proc, TransformList* list, uint32_t count) {
    list->count = count;
    SoDrawAttr(proc, KX_ATTR_TRANSFORM, TransformListSize(count), list);
}

void EmitResetTransform(ProcBlock* proc) {
    // Value initialisation zeroes the fields not set here, so the entry sent holds no stack
    // leftovers.
    TransformList list{};
    list.entries[0].flags = KX_TRANSFORM_RESET;
    EmitTransformList(proc, &list, 1);
}

}  // namespace ppt7
