// The 8 x 8 pattern of a brush as a PNG file: the tile a pattern fill
// repeats, at 96 pixels an inch as the screens of its day showed it.
#pragma once

#include <optional>
#include <string>

#include "ppt7/host/events.h"

namespace ppt7::pptx {

// Bits of 0 in the foreground colour, bits of 1 in the background colour
// (transparent without one), the leftmost pixel in the high bit.
std::string PatternTilePng(const host::PatternEvent& bits, const host::Rgb& fore, const std::optional<host::Rgb>& back);

}  // namespace ppt7::pptx
