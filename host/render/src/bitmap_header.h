// The size of a bitmap file told from its header, before anything is
// decoded: PNG, JPEG, GIF (its logical screen, and where its first frame
// ends), TIFF (its first image), BMP and DIB. A picture bomb (a few
// kilobytes that claim 20,000 x 20,000 pixels) is turned away by its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace ppt7::render {

struct BitmapHeader {
    int64_t width = 0, height = 0;
    int components = 0;        // a JPEG's colour components (else 0)
    size_t firstFrameEnd = 0;  // a GIF: the bytes up to the end of its first frame (else 0)
};

// The header of a bitmap file of `type` ("png", "jpeg", "gif", "tiff",
// "bmp" or "dib", as the picture sniffing names them), or nothing when it
// cannot be read.
std::optional<BitmapHeader> ReadBitmapHeader(const std::string& type, const uint8_t* data, size_t size);

}  // namespace ppt7::render
