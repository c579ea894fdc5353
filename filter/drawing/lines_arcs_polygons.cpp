// Lines, arcs and polygons: the pending arc and the frame of a turned arc,
// and the outline items of the three kinds.
#include "drawing/lines_arcs_polygons.h"

#include "core/host_calls.h"
#include "drawing/trig.h"
#include "items/draw_items.h"
#include "records/record_reader.h"

namespace ppt7 {
namespace {

// An angle of the stream (1/16 degree) in tenths of a degree, whole
// degrees, reduced to one turn with the sign of the angle.
int32_t TenthsOfTurn(int64_t sixteenths) { return static_cast<int32_t>((sixteenths / 16) * 10 % 3600); }

// The point of the ellipse (half-axes rx, ry about cx, cy) at `angle`,
// y growing downwards. `root` is EllipseRoot(rx, ry, angle), not 0.
void EllipsePoint(int64_t cx, int64_t cy, int64_t rx, int64_t ry, int32_t angle, int64_t root, int64_t* x, int64_t* y) {
    *x = cx + (TrigLookup(TRIG_COSINE, angle) * rx / 10000) * ry / root;
    *y = cy - (TrigLookup(TRIG_SINE, angle) * rx / 10000) * ry / root;
}

int64_t Min3(int64_t a, int64_t b, int64_t c) { return a < b ? (a < c ? a : c) : (b < c ? b : c); }
int64_t Max3(int64_t a, int64_t b, int64_t c) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

int32_t Quadrant(int32_t tenths) { return tenths / -900; }

}  // namespace

bool TurnedArcFrame(const PendingArc& arc, int32_t sweep, int32_t frame[4]) {
    // 64 bits throughout: the half-axes of a rectangle of 32-bit sides fit
    // 31 bits, so every product below fits.
    const int64_t left = arc.left, top = arc.top, right = arc.right, bottom = arc.bottom;
    const int64_t rx = (left > right ? left - right : right - left) / 2;
    const int64_t ry = (top > bottom ? top - bottom : bottom - top) / 2;
    if (rx == 0 || ry == 0) return false;
    const int64_t cx = (left + right) / 2, cy = (bottom + top) / 2;
    const int32_t arx = static_cast<int32_t>(rx), ary = static_cast<int32_t>(ry);

    int64_t x0, y0, x1, y1;
    EllipsePoint(cx, cy, rx, ry, arc.start, EllipseRoot(arx, ary, arc.start), &x0, &y0);
    EllipsePoint(cx, cy, rx, ry, arc.end, EllipseRoot(arx, ary, arc.end), &x1, &y1);
    int32_t fLeft = ToCoord(Min3(x0, x1, cx)), fTop = ToCoord(Min3(y0, y1, cy));
    int32_t fRight = ToCoord(Max3(x0, x1, cx)), fBottom = ToCoord(Max3(y0, y1, cy));

    // The quadrant walk: from the start to the end in the arc's direction,
    // each axis direction reached takes in the rectangle's side there.
    int32_t a = arc.start < 0 ? arc.start + 3600 : arc.start;
    int32_t b = arc.end < 0 ? arc.end + 3600 : arc.end;
    if (sweep < 0) {
        const int32_t t = a;
        a = b;
        b = t;
    }
    while (Quadrant(a) != Quadrant(b)) {
        a += 900;
        if (a >= 3600)
            fRight = arc.right;
        else if (a >= 2700)
            fBottom = arc.bottom;
        else if (a >= 1800)
            fLeft = arc.left;
        else if (a >= 900)
            fTop = arc.top;
        if (a >= 3600) a %= 3600;
    }
    frame[0] = fLeft;
    frame[1] = fTop;
    frame[2] = fRight;
    frame[3] = fBottom;
    return true;
}

void PrepareArc(ProcBlock* proc, PendingGeometry* pending) {
    const ArcAtom atom = proc->data.atoms.arcAtom;
    ShapeAtom& shape = proc->data.save.shapeAtom;
    pending->kind = GEOM_ARC;
    pending->hasData = true;
    pending->arc = PendingArc{atom.left,
                              atom.top,
                              atom.right,
                              atom.bottom,
                              TenthsOfTurn(atom.startAngle),
                              TenthsOfTurn(static_cast<int64_t>(atom.startAngle) + atom.sweep)};
    shape.rotation = atom.rotation;
    if (atom.rotation == 0) return;
    // A rectangle without height or width keeps the ShapeAtom's frame.
    int32_t frame[4];
    if (!TurnedArcFrame(pending->arc, atom.sweep, frame)) return;
    shape.frameLeft = frame[0];
    shape.frameTop = frame[1];
    shape.frameRight = frame[2];
    shape.frameBottom = frame[3];
}

void EmitLineOutline(ProcBlock* proc) {
    const LineAtom line = proc->data.atoms.lineAtom;
    EmitValues4(proc, KX_ITEM_LINE, line.x1, line.y1, line.x2, line.y2);
}

void EmitArcOutline(ProcBlock* proc, const PendingGeometry* pending) {
    const int32_t sweep = proc->data.atoms.arcAtom.sweep;
    const PendingArc& arc = pending->arc;
    EmitValues6(proc, sweep >= 0 ? KX_ITEM_ARC : KX_ITEM_ARC_NEGATIVE, arc.left, arc.top, arc.right, arc.bottom,
                arc.start, arc.end);
}

void FitScale(int64_t numerator, int64_t denominator, int16_t* outNumerator, int16_t* outDenominator) {
    if (numerator < 1) numerator = 1;
    if (denominator < 1) denominator = 1;
    while (numerator > INT16_MAX || denominator > INT16_MAX) {
        numerator >>= 1;
        denominator >>= 1;
    }
    *outNumerator = static_cast<int16_t>(numerator < 1 ? 1 : numerator);
    *outDenominator = static_cast<int16_t>(denominator < 1 ? 1 : denominator);
}

void EmitPolygonOutline(ProcBlock* proc) {
    InstanceData& d = proc->data;
    // Decoding the record replaces (and frees) any block still held.
    for (;;) {
        const RecordInfo record = ReadRecord(proc, RM_SLIDE);
        ReleaseRecord(record);
        if (record.type == RT_POLYGON_POINTS) break;
    }

    const PolygonAtom polygon = d.atoms.polygonAtom;
    const int64_t firstLeft = polygon.first[0], firstTop = polygon.first[1];
    const int64_t secondLeft = polygon.second[0], secondTop = polygon.second[1];
    PathHeader header{};
    header.size = kPathHeaderSize;
    header.left = polygon.second[0];
    header.top = polygon.second[1];
    header.right = polygon.second[2];
    header.bottom = polygon.second[3];
    header.transformCount = 1;
    TransformEntry entry{};
    entry.flags = KX_TRANSFORM_OFFSET_SCALE;
    entry.originX = polygon.second[0];
    entry.originY = polygon.second[1];
    entry.offsetX = ToCoord(firstLeft - secondLeft);
    entry.offsetY = ToCoord(firstTop - secondTop);
    int16_t num = 0, den = 0;
    FitScale(polygon.second[2] - secondLeft, polygon.first[2] - firstLeft, &num, &den);
    entry.xScaleNum = num;
    entry.xScaleDen = den;
    FitScale(polygon.second[3] - secondTop, polygon.first[3] - firstTop, &num, &den);
    entry.yScaleNum = num;
    entry.yScaleDen = den;
    header.entry = entry;
    SoDrawObject(proc, KX_ITEM_PATH_BEGIN, kPathHeaderWithEntrySize, &header);

    // Only the points the record really gave are announced and sent.
    const MemHandle block = d.atoms.polygonPoints;
    const auto* points = static_cast<const KxPoint*>(MemLock(block));
    uint32_t count = points == nullptr ? 0 : d.atoms.polygonPointsHeld;
    if (count > polygon.pointCount) count = polygon.pointCount;
    if (count > MemSize(block) / sizeof(KxPoint)) count = MemSize(block) / sizeof(KxPoint);
    EmitPointList(proc, KX_POINTS_POLYGON, points, count);
    EmitPathEnd(proc, polygon.closed != 0);

    if (points != nullptr) MemUnlock(block);
    MemFree(block);
    d.atoms.polygonPoints = 0;
    d.atoms.polygonPointsHeld = 0;
}

}  // namespace ppt7
