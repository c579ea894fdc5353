// Resolution of host colours through the section palette.
#include "ppt7/host/colour.h"

#include <cstdio>

namespace ppt7::host {

// The top byte of the host value selects how its low 24 bits are read; for values other than 1 and
// 2 only c.host is set.
Colour ResolveColour(uint32_t host, const Palette& palette) {
    Colour c;
    c.host = host;
    switch (host >> 24) {
        case 0x01: {
            uint32_t index = host & 0xFFFFFFu;
            // An index past the palette's end keeps the default rgb and paletteIndex.
            if (index < palette.size()) {
                c.paletteIndex = static_cast<int>(index);
                c.rgb = palette[index];
            }
            break;
        }
        case 0x02:
            // Red is the lowest byte: 0x02332211 comes out of HexColour as "#112233".
            c.rgb = Rgb{static_cast<uint8_t>(host & 0xFF), static_cast<uint8_t>((host >> 8) & 0xFF),
                        static_cast<uint8_t>((host >> 16) & 0xFF)};
            break;
        default: break;
    }
    return c;
}

std::string HexColour(const Rgb& rgb) {
    // "#", six digits and the terminating zero fill it exactly.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", rgb.r, rgb.g, rgb.b);
    return buffer;
}

}  // namespace ppt7::host
