// Picture types, told from the first bytes of a picture, and the bytes of
// the file a picture is written to (with the header a bitmap or metafile
// needs to be opened on its own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ppt7::host {

struct PictureType {
    std::string name;        // "wmf", "emf", "pict", "jpeg", "png", "dib", "bmp", "gif", "tiff" or "unknown"
    std::string extension;   // of the file written: "wmf", "emf", "pct", "jpg", "png", "bmp", "gif", "tif", "bin"
    bool placeable = false;  // a WMF with its placeable header
};

// The type of a picture from (at least) its first 600 bytes.
PictureType SniffPicture(const uint8_t* data, size_t size);

// The size a picture is shown at, in document units (576 per inch): the
// frame of its picture shape. Zero when unknown (the picture of a fill).
struct PictureSize {
    uint32_t width = 0, height = 0;
};

// The bytes of the file for a picture of this type, one that other programs
// open at the right size: a device-independent bitmap gets a BMP file header
// in front; a Windows metafile without a placeable header gets one (below);
// every other type is written as it is stored.
std::vector<uint8_t> PictureFileBytes(const PictureType& type, std::vector<uint8_t> data, PictureSize size = {});

// The 22-byte placeable header of a Windows metafile, with its checksum:
// the bounding box is the picture's size at 576 units per inch, so the
// picture opens at that size and in those proportions. Without a size, the
// metafile's own window extent is the box (at 576 units per inch too).
// Nothing when neither is known.
std::vector<uint8_t> PlaceableHeader(const std::vector<uint8_t>& metafile, PictureSize size);

}  // namespace ppt7::host
