// Small pictures as PNG files: the 8 x 8 pattern of a brush (the tile a
// pattern fill repeats, at 96 pixels an inch as the screens of its day
// showed it), and any picture of pixels (the thumbnail).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ppt7/host/events.h"

namespace ppt7::pptx {

// Bits of 0 in the foreground colour, bits of 1 in the background colour
// (transparent without one), the leftmost pixel in the high bit.
std::string PatternTilePng(const host::PatternEvent& bits, const host::Rgb& fore, const std::optional<host::Rgb>& back);

// Pixels top row first, red, green, blue (and alpha) a byte each, at 96
// pixels an inch. Throws std::runtime_error when they do not fill the size.
std::string PngBytes(uint32_t width, uint32_t height, bool alpha, const std::vector<uint8_t>& pixels);

}  // namespace ppt7::pptx
