// Fills: the brush of a style atom, with pattern bitmaps and shadings.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"

namespace ppt7 {

constexpr int kPatternCount = 38;
extern const uint8_t FillPatterns[kPatternCount][8];

// Fills `brush` from the fill part of `style` and sends the definitions it
// refers to. headerMode 1: the section start's background (no background
// attributes; `position` is where a picture shape's records lie). Returns a
// document colour for the caller's background, or 0.
uint32_t BuildFill(BrushInfo* brush, const StyleAtom* style, int headerMode, uint32_t position, ProcBlock* proc);

// A shading: defines it with SoGradientFill and hands back the id and the
// two colours (document colours).
void ShadeFill(const StyleAtom* style, ProcBlock* proc, uint32_t* id, uint32_t* first, uint32_t* second);

// A colour component (0 to 255) lightened (negative level) or darkened.
int32_t ShadeComponent(int32_t component, int8_t level);

}  // namespace ppt7
