// Fills: the brush of a style atom, with pattern bitmaps and shadings.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"

namespace ppt7 {

constexpr int kPatternCount = 38;

// Brush styles, as the host knows them (0, 1 and 3 as in GDI).
enum BrushStyle : uint32_t {
    BRUSH_SOLID = 0,
    BRUSH_NONE = 1,
    BRUSH_PATTERN = 3,
    BRUSH_SHADED = 6,
    BRUSH_PLAIN = 7,
    BRUSH_PICTURE = 8,
};

// The fill kinds of a style atom (fillKind); any other kind leaves the brush
// style as the caller had it.
enum FillKind : uint8_t {
    FILL_SOLID = 1,
    FILL_PLAIN = 2,
    FILL_OVERLAY = 3,  // pattern 6 masked over what lies beneath
    FILL_PATTERN = 4,  // pattern fillParam
    FILL_SHADED = 5,
    FILL_PICTURE = 6,        // picture fillParam as a fill
    FILL_PICTURE_SHAPE = 7,  // a picture shape of its own
};

// What a fill is built for: a shape's brush, or the background of the
// section start's drawing header.
enum FillTarget : int { FILL_FOR_SHAPE = 0, FILL_FOR_BACKGROUND = 1 };
extern const uint8_t FillPatterns[kPatternCount][8];

// Fills `brush` from the fill part of `style` and sends the definitions it
// refers to. FILL_FOR_BACKGROUND: the section start's background (no background
// attributes; `position` is where a picture shape's records lie). Returns a
// document colour for the caller's background, or 0.
uint32_t BuildFill(BrushInfo* brush, const StyleAtom* style, FillTarget target, uint32_t position, ProcBlock* proc);

// A shading: defines it with SoGradientFill and hands back the id and the
// two colours (document colours).
void ShadeFill(const StyleAtom* style, ProcBlock* proc, uint32_t* id, uint32_t* first, uint32_t* second);

// A colour component (0 to 255) lightened (negative level) or darkened.
int32_t ShadeComponent(int32_t component, int8_t level);

}  // namespace ppt7
