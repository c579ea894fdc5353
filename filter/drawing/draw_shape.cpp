// Shape drawing: one object of a slide or master, from the pen to the
// reset of the transform.
#include "drawing/draw_shape.h"

#include "core/host_calls.h"
#include "drawing/form_shapes.h"
#include "drawing/lines_arcs_polygons.h"
#include "fill/fill.h"
#include "items/draw_items.h"
#include "items/palette.h"

namespace ppt7 {
namespace {

constexpr int32_t kHalfTurn = 2880;     // 180 degrees in 1/16 degree
constexpr int32_t kQuarterTurn = 1440;  // 90 degrees

// Rotations are 32-bit values of the stream; sums wrap modulo 2^32 rather
// than overflow.
int32_t AddAngle(int32_t rotation, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(rotation) + static_cast<uint32_t>(delta));
}

// The index is the width code, so PenWidth's bound of 10 has to move with the length of this
// table. Widths do not rise with the code throughout: code 7 gives 16 again, as code 2 does.
constexpr uint32_t kPenWidths[11] = {2, 5, 16, 30, 45, 60, 75, 16, 30, 30, 45};

constexpr uint32_t kBkModeTransparent = 1, kBkModeOpaque = 2;
constexpr uint32_t kRopCopyPen = 13, kRopMaskPen = 9;

// The line ends of the object, before its outline, when it has any.
void SendLineEnds(ProcBlock* proc) {
    const LineEndsAtom atom = proc->data.lineEnds;
    if (atom.start == 0 && atom.end == 0) return;
    const LineEndsInfo ends{atom.start, atom.end};
    SoLineEnds(proc, &ends);
}

}  // namespace

uint32_t PenStyle(uint8_t lineNone, uint8_t lineDash) {
    // lineNone outranks the dash code: a solid line (dash code 0) with lineNone set still gives 5.
    if (lineNone != 0) return 5;
    switch (lineDash) {
        case 0: return 0;
        case 1: return 2;
        case 2:
        case 3: return 1;
        case 4: return 3;
        default: return 5;
    }
}

uint32_t PenWidth(uint8_t lineWidth) { return lineWidth <= 10 ? kPenWidths[lineWidth] : 2; }

// Works in two exclusive ways. A shape with no flip, rotation or orientation code takes the
// style's turn and flip; otherwise the style is ignored and the orientation code alone decides.
// With code 0 and a rotation of its own, the shape passes through unchanged.
void ApplyOrientation(ShapeAtom* shape, const StyleAtom& style, uint32_t* shapeRotated) {
    const uint8_t f = shape->flip;
    const int32_t r = shape->rotation;
    const uint32_t n = ShapeOrientation(shape->shapeKind);
    const uint32_t form = ShapeForm(shape->shapeKind);
    if (f == 0 && r == 0 && n == 0) {
        // The style turns a shape that is neither turned nor mirrored itself.
        if (style.styleRotation != 0) {
            shape->rotation = style.styleRotation;
            *shapeRotated = 1;
        }
        // A mirror in x plus a half turn equals a mirror in y, so the shape ends upside down
        // without a y mirror entry. A trapezoid with these two codes matches neither branch and
        // keeps its flip.
        if ((style.styleFlip == 3 || style.styleFlip == -2) && form != FORM_TRAPEZOID) {
            shape->flip = 1;
            shape->rotation = AddAngle(shape->rotation, kHalfTurn);
            *shapeRotated = 1;
        } else if (style.styleFlip == -1) {
            shape->rotation = AddAngle(shape->rotation, kHalfTurn);
            *shapeRotated = 1;
        }
        return;
    }
    // arrowPoints already picks its points by the orientation code, so turning here as well would
    // apply the orientation twice.
    if (form == FORM_ARROW || form == FORM_THIN_ARROW) return;
    // Toggles the mirror: a shape already flipped comes back to 0, since two mirrors cancel.
    const uint8_t mirrored = f == 0 ? 1 : 0;
    switch (n) {
        case ORIENT_TURNED_90:
            shape->rotation = AddAngle(r, kQuarterTurn);
            // Tests the rotation from before the quarter turn: 0 or 2880 clears the flip, while
            // 720 keeps it.
            if (r % kHalfTurn == 0) shape->flip = 0;
            break;
        case ORIENT_TURNED_180:
        case ORIENT_MIRRORED_BOTH: shape->rotation = AddAngle(r, kHalfTurn); break;
        case ORIENT_TURNED_180_MIRRORED:
            shape->rotation = AddAngle(r, kHalfTurn);
            shape->flip = mirrored;
            break;
        case ORIENT_MIRRORED: shape->flip = mirrored; break;
        case ORIENT_TURNED_270_MIRRORED:
            shape->rotation = AddAngle(r, -kQuarterTurn);
            shape->flip = mirrored;
            break;
        case ORIENT_TURNED_270: shape->rotation = AddAngle(r, -kQuarterTurn); break;
        default: break;
    }
}

uint32_t BuildShapeTransform(const ShapeAtom& shape, TransformList* list) {
    const FrameMeasures m = MeasureFrame(shape);
    const int32_t cx = ToCoord(m.cx), cy = ToCoord(m.cy);
    uint32_t count = 0;
    // Takes the next slot and clears it, so a caller sets only the fields its flags need. Each
    // entry gets the frame's centre as origin, which keeps the shape in place when mirrored or
    // turned.
    auto next = [&]() -> TransformEntry& {
        TransformEntry& e = list->entries[count++];
        e = TransformEntry{};
        e.originX = cx;
        e.originY = cy;
        return e;
    };
    if (shape.flip == 1) {
        TransformEntry& mirror = next();
        mirror.flags = KX_TRANSFORM_SCALE_X;
        mirror.xScaleNum = 1;
        // A ratio of 1 to -1 keeps the size and reverses x.
        mirror.xScaleDen = -1;
    }
    if (shape.rotation != 0) {
        TransformEntry& scale = next();
        scale.flags = KX_TRANSFORM_SCALE_XY;
        scale.xScaleNum = scale.xScaleDen = scale.yScaleNum = scale.yScaleDen = 1;
        TransformEntry& turn = next();
        // Copies the origin and the 1:1 ratios, leaving only the flags and angle to differ.
        turn = scale;
        turn.flags = KX_TRANSFORM_TURN;
        // Sixteenths of a degree become tenths, cut to whole degrees and to one turn with the sign
        // kept: 1450 gives 90 degrees, so 900; 7200 gives 4500, so 900. Dividing first keeps the
        // product within 32 bits.
        turn.angle = (shape.rotation / 16) * 10 % 3600;
    }
    list->count = count;
    return count;
}

void DrawShape(ProcBlock* proc, const PendingGeometry* pending, DrawState* state) {
    InstanceData& d = proc->data;
    d.save.shapeRotated = 0;

    const StyleAtom style = d.atoms.styleAtom;
    PenInfo pen{};
    pen.style = PenStyle(style.lineNone, style.lineDash);
    pen.colour = MapColour(style.lineColour, d.save.colourMode, proc);
    pen.width = pen.width2 = PenWidth(style.lineWidth);

    // BuildFill has to run before the brush is sent, because it fills in state->brush.
    BuildFill(&state->brush, &style, FILL_FOR_SHAPE, 0, proc);
    SoDrawAttr(proc, KX_ATTR_PEN, sizeof pen, &pen);
    SoDrawAttr(proc, KX_ATTR_BRUSH, sizeof state->brush, &state->brush);

    ShapeAtom shape = d.save.shapeAtom;
    if (shape.rotation != 0) d.save.shapeRotated = 1;

    if (pending->kind == GEOM_LINE || pending->kind == GEOM_POLYGON) {
        // Lines and polygons get neither a transform of their own nor a reset.
        state->resetFlag = 0;
        SendLineEnds(proc);
        if (pending->kind == GEOM_LINE)
            EmitLineOutline(proc);
        else
            EmitPolygonOutline(proc);
    } else {
        uint32_t rotated = d.save.shapeRotated;
        ApplyOrientation(&shape, style, &rotated);
        d.save.shapeRotated = rotated;
        // Must precede the outline: EmitFormOutline reads shapeAtom again, and the triangle places
        // its apex by the flip.
        d.save.shapeAtom = shape;  // flip and rotation stay changed for the text frame
        TransformList list;
        const uint32_t count = BuildShapeTransform(shape, &list);
        if (count != 0) EmitTransformList(proc, &list, count);
        SendLineEnds(proc);
        if (pending->kind == GEOM_ARC)
            EmitArcOutline(proc, pending);
        else
            EmitFormOutline(proc);
    }

    // The flag skips one reset only: a line or polygon clears it above, and the else branch sets
    // it again for the next shape. Forms and arcs leave it alone, so the reset goes out even when
    // no transform was sent.
    if (state->resetFlag == 1)
        EmitResetTransform(proc);
    else
        state->resetFlag = 1;

    // These values outlast the shape in d.draw, so they are taken back after the outline has used
    // them. Nothing is sent when the value is not the one tested for.
    if (d.draw.bkModeValue == kBkModeOpaque) {
        d.draw.bkModeValue = kBkModeTransparent;
        SoDrawAttrValue(proc, KX_ATTR_BK_MODE, d.draw.bkModeValue);
    }
    if (d.draw.ropValue == kRopMaskPen) {
        d.draw.ropValue = kRopCopyPen;
        SoDrawAttrValue(proc, KX_ATTR_ROP, d.draw.ropValue);
    }
}

}  // namespace ppt7
