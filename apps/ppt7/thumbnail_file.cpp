// The thumbnail's PNG (rows unfiltered, deflated by zlib) or BMP file.
#include "thumbnail_file.h"

#include <cstdio>
#include <string_view>

#include "file_names.h"
#include "output.h"
#include "ppt7/host/picture_type.h"

#ifdef PPT7_HAVE_ZLIB
#include <zlib.h>
#endif

namespace ppt7::cli {

#ifdef PPT7_HAVE_ZLIB
namespace {

// Turns a thumbnail into the bytes of an image file and writes it into a directory. WriteThumbnail
// reads the thumbnail from the document's property sets and FileOf picks the format: PngOf builds
// a PNG by hand around zlib's output, and when it gives nothing the stored bitmap becomes a BMP.
// Put32 writes the big-endian numbers PNG uses, so 640 becomes the bytes 00 00 02 80.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The array type admits only four-letter names plus the terminating zero, which is not written.
// The CRC covers name and data but not the length, so start is taken after the length.
void Chunk(std::vector<uint8_t>& out, const char (&type)[5], const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace
#endif

std::optional<std::vector<uint8_t>> PngOf(const host::Thumbnail& thumbnail) {
#ifdef PPT7_HAVE_ZLIB
    // (A thumbnail is at most 4096 pixels a side: 48 MB of rows at most.)
    const size_t row = size_t{thumbnail.width} * 3;
    // Guards the row copies below, which would otherwise run past the end of rgb. A 2 x 2 picture
    // needs 12 bytes here and makes 14 in rows, one filter byte a row.
    if (thumbnail.rgb.size() != row * thumbnail.height) return std::nullopt;
    std::vector<uint8_t> rows;
    rows.reserve((row + 1) * thumbnail.height);
    for (uint32_t y = 0; y < thumbnail.height; ++y) {
        rows.push_back(0);  // no filter
        rows.insert(rows.end(), thumbnail.rgb.begin() + static_cast<std::ptrdiff_t>(y * row),
                    thumbnail.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * row));
    }
    // The worst-case size; compress2 replaces it with the real one, to which the buffer is then
    // cut.
    uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK)
        return std::nullopt;
    packed.resize(packedSize);
    std::vector<uint8_t> header;
    Put32(header, thumbnail.width);
    Put32(header, thumbnail.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits a channel, RGB
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    return png;
#else
    (void)thumbnail;
    return std::nullopt;
#endif
}

const char* ThumbnailFileName() {
#ifdef PPT7_HAVE_ZLIB
    return "thumbnail.png";
#else
    return "thumbnail.bmp";
#endif
}

std::optional<host::Thumbnail> ThumbnailOfItem(const host::PropertyItem& item) {
    // Both the key and the kind must match before data is read as clip bytes.
    if (item.key != "thumbnail" || item.kind != host::PropertyItem::Kind::Bytes) return std::nullopt;
    return host::ThumbnailFromClip(item.data, false);
}

ThumbnailFile FileOf(const host::Thumbnail& thumbnail) {
    if (std::optional<std::vector<uint8_t>> png = PngOf(thumbnail)) return {"thumbnail.png", std::move(*png)};
    host::PictureType dib;
    dib.name = "dib";
    return {"thumbnail.bmp", host::PictureFileBytes(dib, thumbnail.dib, {thumbnail.width, thumbnail.height})};
}

void WriteThumbnail(const host::Document& document, const std::string& directory) {
    std::optional<host::Thumbnail> thumbnail = host::ReadThumbnail(host::ReadPropertySets(document));
    // A document without a thumbnail is no error: nothing is written or printed.
    if (!thumbnail) return;
    ThumbnailFile file = FileOf(*thumbnail);
    std::string path = NameOf(PathOf(directory) / file.name);
    WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    // As the pictures' lines: the file's size, and the bitmap's in the presentation.
    std::printf("%s\tthumbnail\t%zu bytes (a %u x %u bitmap of %zu bytes in the presentation)\n", path.c_str(),
                file.bytes.size(), thumbnail->width, thumbnail->height, thumbnail->dib.size());
}

}  // namespace ppt7::cli
