// The deck's thumbnail as a file: a PNG (zlib) where the build has zlib, a
// BMP otherwise (the Windows build); `ppt7 pictures` writes it, `info` and
// the JSON name it, the Python package hands out its PNG.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ppt7/host/document.h"
#include "ppt7/host/thumbnail.h"

namespace ppt7::cli {

struct ThumbnailFile {
    std::string name;  // "thumbnail.png" or "thumbnail.bmp"
    std::vector<uint8_t> bytes;
};

ThumbnailFile FileOf(const host::Thumbnail& thumbnail);

// The name of that file in this build: "thumbnail.png" or "thumbnail.bmp".
const char* ThumbnailFileName();

// What `info` and the JSON say of a property item that is a thumbnail, when
// it is one this reader knows: its size and the file `ppt7 pictures` writes.
std::optional<host::Thumbnail> ThumbnailOfItem(const host::PropertyItem& item);

// The PNG of the thumbnail (8-bit RGB); nullopt in a build without zlib.
std::optional<std::vector<uint8_t>> PngOf(const host::Thumbnail& thumbnail);

// `ppt7 pictures`: writes the document's thumbnail into the directory, with
// its line on standard output; nothing when it has none.
void WriteThumbnail(const host::Document& document, const std::string& directory);

}  // namespace ppt7::cli
