// The outlines of the form shapes, from the shape's frame and adjust value.
//
// The shape form is shapeKind AND 0xFFF: 4093 rectangle, 4094 rounded
// rectangle, 4095 ellipse, 0 to 14 the outline forms; every other form
// has no outline. (Real decks show 4093 for every placeholder and text box
// and 4095 for ovals.) The points are those of the shape in its frame; turns
// and mirrors reach the host through the transform sent before.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "drawing/geometry.h"

namespace ppt7 {

enum FormKind : uint32_t {
    FORM_DIAMOND = 0,
    FORM_TRIANGLE = 1,
    FORM_RIGHT_TRIANGLE = 2,
    FORM_PARALLELOGRAM = 3,
    FORM_TRAPEZOID = 4,
    FORM_HEXAGON = 5,
    FORM_OCTAGON = 6,
    FORM_CROSS = 7,
    FORM_STAR = 8,
    FORM_ARROW = 9,
    FORM_THIN_ARROW = 10,
    FORM_PENTAGON_ARROW = 11,
    FORM_CUBE = 12,
    FORM_BALLOON = 13,
    FORM_SEAL = 14,
    FORM_RECTANGLE = 4093,
    FORM_ROUND_RECT = 4094,
    FORM_ELLIPSE = 4095,
};

// Orientation codes (shapeKind AND 0xF000), named by what the orientation
// step makes of a shape (turns as `rotation` counts them: a quarter turn is
// 1440 sixteenths of a degree, 270 is a quarter turn back). The arrows 9 and 10 draw 0 pointing right,
// ORIENT_TURNED_90 up, ORIENT_MIRRORED left and ORIENT_TURNED_270 down.
enum Orientation : uint32_t {
    ORIENT_NONE = 0,
    ORIENT_TURNED_90 = 0x1000,
    ORIENT_TURNED_180 = 0x2000,
    ORIENT_TURNED_180_MIRRORED = 0x3000,
    ORIENT_MIRRORED = 0x4000,
    ORIENT_TURNED_270_MIRRORED = 0x5000,
    ORIENT_MIRRORED_BOTH = 0x6000,  // drawn as a half turn
    ORIENT_TURNED_270 = 0x7000,
};

constexpr uint32_t ShapeForm(uint32_t shapeKind) { return shapeKind & 0xFFFu; }
constexpr uint32_t ShapeOrientation(uint32_t shapeKind) { return shapeKind & 0xF000u; }

// Room for the longest point list of a form (the seal's 32 points).
constexpr uint32_t kMaxFormPoints = 32;

// The points of the one polygon (list kind 2) of forms 0 to 12 and 14, in
// order, into `out` (room for kMaxFormPoints). `orientation` is read by the
// arrows 9 and 10 only (any code but 0x1000, 0x4000 and 0x7000 draws as 0),
// `flip` by form 1 only. Returns the count; 0 for every other form.
uint32_t FormPoints(uint32_t form, uint32_t orientation, uint8_t flip, const FrameMeasures& m, KxPoint* out);

// The outline items of the form shape in shapeAtom.
void EmitFormOutline(ProcBlock* proc);

}  // namespace ppt7
