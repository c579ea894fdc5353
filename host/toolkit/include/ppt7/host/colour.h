// Colours as the host receives them, resolved to red, green and blue.
//
// A host colour is 0x01000000 + a palette index (into the palette of the
// section being read) or 0x02000000 + an explicit colour whose low byte is
// red, then green, then blue (the palette-relative forms of a GDI COLORREF).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ppt7::host {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

using Palette = std::vector<Rgb>;

struct Colour {
    uint32_t host = 0;       // as the filter sent it
    std::optional<Rgb> rgb;  // resolved; empty when it names no colour
    int paletteIndex = -1;   // the palette entry it names, or -1
};

// Resolves a host colour against the section's palette. A palette index
// beyond the palette, and any other form, resolve to no colour.
Colour ResolveColour(uint32_t host, const Palette& palette);

// "#rrggbb".
std::string HexColour(const Rgb& rgb);

}  // namespace ppt7::host
