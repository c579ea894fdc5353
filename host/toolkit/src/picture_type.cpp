// Picture types by their signatures, the BMP file header of a DIB and the
// placeable header of a metafile.
#include "ppt7/host/picture_type.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

namespace ppt7::host {

namespace {

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more shifted by 24 would not fit. The caller makes sure that four bytes are there.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// The low byte goes first whatever the host's byte order: 0x9AC6CDD7 becomes D7 CD C6 9A, the
// signature SniffPicture looks for.
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length is passed along because a signature may hold a zero byte, as the TIFF ones do, where
// strlen would stop short.
bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// A QuickDraw picture: size, frame, then the version opcode (1 or 2).
bool IsPictAt(const uint8_t* data, size_t size, size_t at) {
    // Two bytes of size and eight of frame put the opcode at offset 10, and its longer form takes
    // four bytes: 14 in all.
    if (size < at + 14) return false;
    const uint8_t* v = data + at + 10;
    return (v[0] == 0x11 && v[1] == 0x01) || (v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF);
}

// A DIB has no signature, so its header size, plane count and bit depth must all be plausible
// together.
bool IsDibHeader(const uint8_t* data, size_t size) {
    if (size < 16) return false;
    uint32_t headerSize = LE32(data);
    // The core header has 16-bit width and height, which puts the planes at offset 8; the longer
    // headers have 32-bit ones and the planes at 12.
    if (headerSize == 12) return LE16(data + 8) == 1;  // BITMAPCOREHEADER: planes
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 && headerSize != 108 &&
        headerSize != 124)
        return false;
    uint16_t planes = LE16(data + 12);
    uint16_t bits = LE16(data + 14);
    return planes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

// Fixed signatures are mostly tried before the looser guesses from header fields, with DIB and
// PICT last. The third value tells PictureFileBytes whether a metafile already has its placeable
// header.
PictureType SniffPicture(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, "\xD7\xCD\xC6\x9A", 4)) return {"wmf", "wmf", true};
    if (size >= 44 && LE32(data) == 1 && std::memcmp(data + 40, " EMF", 4) == 0) return {"emf", "emf", false};
    if (size >= 18) {
        uint16_t kind = LE16(data), headerWords = LE16(data + 2), version = LE16(data + 4);
        if ((kind == 1 || kind == 2) && headerWords == 9 && (version == 0x100 || version == 0x300))
            return {"wmf", "wmf", false};
    }
    if (StartsWith(data, size, "\xFF\xD8\xFF", 3)) return {"jpeg", "jpg", false};
    if (StartsWith(data, size, "\x89PNG\r\n\x1A\n", 8)) return {"png", "png", false};
    if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) return {"gif", "gif", false};
    // Two letters alone could be chance, so a plausible DIB header must also follow the 14-byte
    // file header.
    if (StartsWith(data, size, "BM", 2) && size >= 18 && IsDibHeader(data + 14, size - 14))
        return {"bmp", "bmp", false};
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return {"tiff", "tif", false};
    if (IsDibHeader(data, size)) return {"dib", "bmp", false};
    // A PICT file has 512 bytes ahead of the picture, while an embedded picture starts at once.
    if (IsPictAt(data, size, 0) || IsPictAt(data, size, 512)) return {"pict", "pct", false};
    return {"unknown", "bin", false};
}

namespace {

constexpr uint16_t kSetWindowExt = 0x020C;

// The window extent (width, height) that a metafile sets first, if any: its
// records follow the 18-byte header, each a 32-bit size in 16-bit words and
// a 16-bit function.
std::optional<std::pair<int16_t, int16_t>> WindowExtent(const std::vector<uint8_t>& wmf) {
    if (wmf.size() < 18) return std::nullopt;
    size_t pos = 2u * LE16(wmf.data() + 2);  // the header's size in words
    while (pos + 6 <= wmf.size()) {
        uint32_t words = LE32(wmf.data() + pos);
        uint16_t function = LE16(wmf.data() + pos + 4);
        // A record is at least three words long, its own size and function; a size of 0 would keep
        // the loop in place forever.
        if (function == 0 || words < 3) break;  // the end record, or damage
        // The record stores the height before the width, so the two are swapped here to give width
        // first.
        if (function == kSetWindowExt && words >= 5 && pos + 10 <= wmf.size())
            return std::pair{static_cast<int16_t>(LE16(wmf.data() + pos + 8)),
                             static_cast<int16_t>(LE16(wmf.data() + pos + 6))};
        // Comparing in words, before doubling, keeps 2u * words from wrapping around and pos from
        // passing the end.
        if (words > (wmf.size() - pos) / 2) break;
        pos += 2u * words;
    }
    return std::nullopt;
}

}  // namespace

// Returns an empty vector when neither size nor the metafile's own window extent gives usable
// dimensions; PictureFileBytes then leaves the data as it is.
std::vector<uint8_t> PlaceableHeader(const std::vector<uint8_t>& metafile, PictureSize size) {
    uint32_t width = size.width, height = size.height;
    uint32_t inch = 576;  // document units
    if (width == 0 || height == 0) {
        auto extent = WindowExtent(metafile);
        if (!extent || extent->first == 0 || extent->second == 0) return {};
        // An extent may be negative to flip an axis; the box needs its magnitude only. The value
        // is widened to int first, so -32768 gives 32768.
        width = static_cast<uint32_t>(std::abs(extent->first));
        height = static_cast<uint32_t>(std::abs(extent->second));
    }
    // The box is 16-bit: a larger size is scaled down with the units per inch.
    uint32_t scale = (std::max(width, height) + 32766) / 32767;
    // For 40000 by 30000 the scale is 72766 / 32767 = 2: the box becomes 20000 by 15000 at 288
    // units per inch, the same physical size. The inch stays at least 1, where a scale above 576
    // would make it 0.
    width /= scale;
    height /= scale;
    inch = std::max(1u, inch / scale);
    std::vector<uint8_t> header;
    PutLE32(header, 0x9AC6CDD7u);  // the key
    PutLE16(header, 0);            // handle
    PutLE16(header, 0);            // left, top, right, bottom
    PutLE16(header, 0);
    PutLE16(header, static_cast<uint16_t>(width));
    PutLE16(header, static_cast<uint16_t>(height));
    PutLE16(header, static_cast<uint16_t>(inch));
    PutLE32(header, 0);  // reserved
    // The checksum is the XOR of the ten 16-bit words before it, so it must be computed once the
    // other fields are in place.
    uint16_t checksum = 0;
    for (size_t i = 0; i < header.size(); i += 2) checksum ^= LE16(header.data() + i);
    PutLE16(header, checksum);
    return header;
}

// Adds a header to a metafile without a placeable one and to a bare DIB; other data comes back
// unchanged.
std::vector<uint8_t> PictureFileBytes(const PictureType& type, std::vector<uint8_t> data, PictureSize size) {
    if (type.name == "wmf" && !type.placeable) {
        std::vector<uint8_t> file = PlaceableHeader(data, size);
        if (file.empty()) return data;
        file.insert(file.end(), data.begin(), data.end());
        return file;
    }
    if (type.name != "dib" || data.size() < 16) return data;
    const uint8_t* h = data.data();
    uint32_t headerSize = LE32(h);
    uint64_t table = 0;
    if (headerSize == 12) {
        uint16_t bits = LE16(h + 10);
        // Core header colour entries take three bytes, so 8 bits per pixel give 3 << 8 = 768
        // bytes.
        if (bits <= 8) table = 3ull << bits;
    } else {
        uint16_t bits = LE16(h + 14);
        uint32_t compression = data.size() >= 20 ? LE32(h + 16) : 0;
        uint32_t used = data.size() >= 36 ? LE32(h + 32) : 0;
        // A count of 0 means the full table for the depth. With a 40-byte header and 8 bits that
        // is 4 * 256 = 1024 bytes, and the pixels start at 14 + 40 + 1024 = 1078.
        if (bits <= 8)
            table = 4ull * (used != 0 ? used : (1u << bits));
        else if (used != 0)
            table = 4ull * used;
        // Only the 40-byte header is followed by separate colour masks, three or four of them at
        // four bytes each.
        if (headerSize == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
    }
    uint64_t offset = 14 + static_cast<uint64_t>(headerSize) + table;
    // A colour table that would reach past the data is not believed; the pixels are then taken to
    // follow the header.
    if (offset > data.size() + 14) offset = 14 + static_cast<uint64_t>(headerSize);
    std::vector<uint8_t> file;
    file.reserve(data.size() + 14);
    file.push_back('B');
    file.push_back('M');
    PutLE32(file, static_cast<uint32_t>(data.size() + 14));
    PutLE16(file, 0);
    PutLE16(file, 0);
    PutLE32(file, static_cast<uint32_t>(offset));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

}  // namespace ppt7::host
