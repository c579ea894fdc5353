// The outlines of the form shapes: single items (rectangle, rounded
// rectangle, ellipse), the point lists of forms 0 to 12 and 14, the cube's three
// edges and the balloon's path.
#include "drawing/form_shapes.h"

#include "core/host_calls.h"
#include "items/draw_items.h"

namespace ppt7 {
namespace {

// Appends points, each coordinate saturated to 32 bits.
struct PointSink {
    KxPoint* out;
    uint32_t count;
    void operator()(int64_t x, int64_t y) { out[count++] = KxPoint{ToCoord(x), ToCoord(y)}; }
};

// The arrows 9 and 10: a shaft of half-thickness d and a head of length aw
// (left and right) or ah (up and down).
void arrowPoints(uint32_t form, uint32_t orientation, const FrameMeasures& m, PointSink& p) {
    const int64_t L = m.left, T = m.top, R = m.right, B = m.bottom;
    const int64_t part = form == FORM_ARROW ? 4 : 8;
    const int64_t aw = m.aw, ah = m.ah;
    if (orientation == ORIENT_TURNED_90 || orientation == ORIENT_TURNED_270) {
        const int64_t d = m.w / part;
        const int64_t tipX = R - m.w / 2;
        if (orientation == ORIENT_TURNED_90) {  // pointing up
            p(R - d, B), p(L + d, B), p(L + d, B - ah), p(L, B - ah), p(tipX, T), p(R, B - ah), p(R - d, B - ah);
        } else {  // pointing down
            p(R - d, T), p(L + d, T), p(L + d, T + ah), p(L, T + ah), p(tipX, B), p(R, T + ah), p(R - d, T + ah);
        }
        return;
    }
    const int64_t d = m.h / part;
    if (orientation == ORIENT_MIRRORED) {  // pointing left
        p(R, T + d), p(R, B - d), p(R - aw, B - d), p(R - aw, B), p(L, m.cy), p(R - aw, T), p(R - aw, T + d);
    } else {  // pointing right: orientation 0, and every code without points of its own
        p(L, T + d), p(L, B - d), p(L + aw, B - d), p(L + aw, B), p(R, m.cy), p(L + aw, T), p(L + aw, T + d);
    }
}

void sealPoints(const FrameMeasures& m, PointSink& p) {
    const int64_t L = m.left, T = m.top, R = m.right, B = m.bottom;
    const int64_t w = m.w, h = m.h, cx = m.cx, cy = m.cy;
    const int64_t q3w = 3 * w / 10, q3h = 3 * h / 10;  // p and q of the seal
    p(cx, T), p(cx - w / 14, T + h / 7), p(L + 8 * w / 25, T + h / 20), p(L + q3w, T + h / 5);
    p(L + q3w / 2, T + q3h / 2), p(L + w / 5, T + q3h), p(L + w / 20, T + 8 * h / 25), p(L + w / 7, cy - h / 14);
    p(L, cy), p(L + w / 7, cy + h / 14), p(L + w / 20, B - 8 * h / 25), p(L + w / 5, B - q3h);
    p(L + q3w / 2, B - q3h / 2), p(L + q3w, B - h / 5), p(L + 8 * w / 25, B - h / 20), p(cx - w / 14, B - h / 7);
    p(cx, B), p(cx + w / 14, B - h / 7), p(R - 8 * w / 25, B - h / 20), p(R - q3w, B - h / 5);
    p(R - q3w / 2, B - q3h / 2), p(R - w / 5, B - q3h), p(R - w / 20, B - 8 * h / 25), p(R - w / 7, cy + h / 14);
    p(R, cy), p(R - w / 7, cy - h / 14), p(R - w / 20, T + 8 * h / 25), p(R - w / 5, T + q3h);
    p(R - q3w / 2, T + q3h / 2), p(R - q3w, T + h / 5), p(R - 8 * w / 25, T + h / 20), p(cx + w / 14, T + h / 7);
}

// Form 13: a path of a rounded body (a chain of seven Bézier segments, the
// last point repeated) and an open tail below it, drawn closed.
void emitBalloon(ProcBlock* proc, const FrameMeasures& m) {
    const int64_t L = m.left, T = m.top, R = m.right, B = m.bottom;
    const int64_t Bb = B - m.h / 5;
    const int64_t rx = m.w / 7, ry = m.h / 7;

    PathHeader header{};
    header.size = kPathHeaderSize;
    header.left = ToCoord(R);
    header.top = ToCoord(B);
    header.right = ToCoord(L);
    header.bottom = ToCoord(T);
    header.transformCount = 0;
    SoDrawObject(proc, KX_ITEM_PATH_BEGIN, kPathHeaderSize, &header);

    KxPoint points[23];
    PointSink p{points, 0};
    const int64_t rightMid = (R - rx + R) / 2, leftMid = (2 * L + rx) / 2;
    const int64_t bottomMid = (2 * Bb - ry) / 2, topMid = (2 * T + ry) / 2;
    p(R - rx, Bb), p(rightMid, Bb), p(R, bottomMid), p(R, Bb - ry);  // lower right corner
    p(R, Bb - ry), p(R, T + ry), p(R, T + ry);                       // right side
    p(R, topMid), p(rightMid, T), p(R - rx, T);                      // upper right corner
    p(R - rx, T), p(L + rx, T), p(L + rx, T);                        // top
    p(leftMid, T), p(L, topMid), p(L, T + ry);                       // upper left corner
    p(L, T + ry), p(L, Bb - ry), p(L, Bb - ry);                      // left side
    p(L, bottomMid), p(leftMid, Bb), p(L + rx, Bb);                  // lower left corner
    p(L + rx, Bb);                                                   // the last point again
    EmitPointList(proc, KX_POINTS_BEZIER, points, p.count);

    PointSink tail{points, 0};
    tail(L + m.w / 6, Bb), tail(L + m.aw, B), tail(L + m.w / 6 + m.w / 12, Bb);
    EmitPointList(proc, KX_POINTS_OPEN, points, tail.count);

    EmitPathEnd(proc, true);
}

}  // namespace

uint32_t FormPoints(uint32_t form, uint32_t orientation, uint8_t flip, const FrameMeasures& m, KxPoint* out) {
    const int64_t L = m.left, T = m.top, R = m.right, B = m.bottom;
    const int64_t w = m.w, h = m.h, aw = m.aw, ah = m.ah, cx = m.cx, cy = m.cy;
    PointSink p{out, 0};
    switch (form) {
        case FORM_DIAMOND: p(cx, T), p(R, cy), p(cx, B), p(L, cy); break;
        case FORM_TRIANGLE: p(L, B), p(flip != 0 ? R - aw : L + aw, T), p(R, B); break;
        case FORM_RIGHT_TRIANGLE: p(L, T), p(L, B), p(R, B); break;
        case FORM_PARALLELOGRAM: p(L + aw, T), p(R, T), p(R - aw, B), p(L, B); break;
        case FORM_TRAPEZOID: p(R, B), p(L, B), p(L + aw, T), p(R - aw, T); break;
        case FORM_HEXAGON: p(L + aw, T), p(R - aw, T), p(R, cy), p(R - aw, B), p(L + aw, B), p(L, cy); break;
        case FORM_OCTAGON:  // the vertical insets use aw as well
            p(R - aw, T), p(R, T + aw), p(R, B - aw), p(R - aw, B);
            p(L + aw, B), p(L, B - aw), p(L, T + aw), p(L + aw, T);
            break;
        case FORM_CROSS: {
            const int64_t d = aw < ah ? aw : ah;
            p(L + d, T), p(R - d, T), p(R - d, T + d), p(R, T + d), p(R, B - d), p(R - d, B - d);
            p(R - d, B), p(L + d, B), p(L + d, B - d), p(L, B - d), p(L, T + d), p(L + d, T + d);
            break;
        }
        case FORM_STAR:
            p(cx, T), p(L + 3 * w / 5, B - 5 * h / 8), p(R, B - 5 * h / 8), p(R - 3 * w / 10, B - 3 * h / 8);
            p(R - w / 6, B), p(cx, B - h / 4), p(L + w / 6, B), p(L + 3 * w / 10, B - 3 * h / 8);
            p(L, B - 5 * h / 8), p(L + 2 * w / 5, B - 5 * h / 8);
            break;
        case FORM_ARROW:
        case FORM_THIN_ARROW: arrowPoints(form, orientation, m, p); break;
        case FORM_PENTAGON_ARROW: p(L, T), p(L + aw, T), p(R, cy), p(L + aw, B), p(L, B); break;
        case FORM_CUBE:  // both insets use ah
            p(L + ah, T), p(R, T), p(R, B - ah), p(R - ah, B), p(L, B), p(L, T + ah);
            break;
        case FORM_SEAL: sealPoints(m, p); break;
        default: break;
    }
    return p.count;
}

void EmitFormOutline(ProcBlock* proc) {
    const ShapeAtom shape = proc->data.save.shapeAtom;
    const FrameMeasures m = MeasureFrame(shape);
    const uint32_t form = ShapeForm(shape.shapeKind);
    const int32_t L = ToCoord(m.left), T = ToCoord(m.top), R = ToCoord(m.right), B = ToCoord(m.bottom);
    switch (form) {
        case FORM_RECTANGLE: EmitValues4(proc, KX_ITEM_RECTANGLE, L, T, R, B); return;
        case FORM_ROUND_RECT:
            EmitValues6(proc, KX_ITEM_ROUND_RECT, L, T, R, B, ToCoord(2 * m.aw), ToCoord(2 * m.ah));
            return;
        case FORM_ELLIPSE: EmitValues4(proc, KX_ITEM_ELLIPSE, L, T, R, B); return;
        case FORM_BALLOON: emitBalloon(proc, m); return;
        default: break;
    }
    KxPoint points[kMaxFormPoints];
    const uint32_t count = FormPoints(form, ShapeOrientation(shape.shapeKind), shape.flip, m, points);
    if (count == 0) return;  // forms above 14 and below 4093 have no outline
    EmitPointList(proc, KX_POINTS_POLYGON, points, count);
    if (form == FORM_CUBE) {
        // Three edges, all from the front face's upper right corner.
        const int32_t x = ToCoord(m.right - m.ah), y = ToCoord(m.top + m.ah);
        EmitValues4(proc, KX_ITEM_LINE, x, y, L, y);
        EmitValues4(proc, KX_ITEM_LINE, x, y, x, B);
        EmitValues4(proc, KX_ITEM_LINE, x, y, R, T);
    }
}

}  // namespace ppt7
