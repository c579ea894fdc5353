// Picture types, told from the first bytes of a picture, and the bytes of
// the file a picture is written to.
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

// The bytes of the file for a picture of this type: a device-independent
// bitmap gets a BMP file header in front; every other type is written as it
// is stored.
std::vector<uint8_t> PictureFileBytes(const PictureType& type, std::vector<uint8_t> data);

}  // namespace ppt7::host
