// PowerPoint's own picture of a deck's first slide: the thumbnail that
// PowerPoint 7 saves in the SummaryInformation property set (property 17).
// It is a Windows clipboard picture: a metafile whose one drawing record is
// a StretchDIBits of a 160 x 120 bitmap (or, from other programs, the
// bitmap itself). ReadThumbnail finds the bitmap and decodes it; nothing is
// drawn, the metafile's other records are passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ppt7/host/document_properties.h"

namespace ppt7::host {

struct Thumbnail {
    uint32_t width = 0, height = 0;
    // The bitmap as the file holds it: a BITMAPINFO with its colours, then
    // the bits (a "dib" picture; PictureFileBytes makes a .bmp file of it).
    std::vector<uint8_t> dib;
    // Its pixels, top row first, three bytes (red, green, blue) each.
    std::vector<uint8_t> rgb;
};

// The thumbnail of the property sets, nullopt when there is none or it is
// not a bitmap this reader knows (uncompressed, 1, 4, 8, 16, 24 or 32 bits a
// pixel, at most 4096 pixels a side).
std::optional<Thumbnail> ReadThumbnail(const std::vector<PropertySet>& sets);

// The same for the clipboard data of the property (after its format tag).
// Without `pixels`, the bitmap is checked whole but `rgb` is left empty
// (what `info` and the JSON say of it needs its size alone).
std::optional<Thumbnail> ThumbnailFromClip(const std::vector<uint8_t>& clip, bool pixels = true);

// A bitmap ("dib" bytes: header, colours, bits) decoded; nullopt as above.
std::optional<Thumbnail> DecodeBitmap(std::vector<uint8_t> dib, bool pixels = true);

}  // namespace ppt7::host
