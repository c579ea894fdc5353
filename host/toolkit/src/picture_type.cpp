// Picture types by their signatures, and the BMP file header of a DIB.
#include "ppt7/host/picture_type.h"

#include <cstring>

namespace ppt7::host {

namespace {

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
void PutLE16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLE32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool StartsWith(const uint8_t* data, size_t size, const char* magic, size_t n) {
    return size >= n && std::memcmp(data, magic, n) == 0;
}

// A QuickDraw picture: size, frame, then the version opcode (1 or 2).
bool IsPictAt(const uint8_t* data, size_t size, size_t at) {
    if (size < at + 14) return false;
    const uint8_t* v = data + at + 10;
    return (v[0] == 0x11 && v[1] == 0x01) || (v[0] == 0x00 && v[1] == 0x11 && v[2] == 0x02 && v[3] == 0xFF);
}

bool IsDibHeader(const uint8_t* data, size_t size) {
    if (size < 16) return false;
    uint32_t headerSize = LE32(data);
    if (headerSize == 12) return LE16(data + 8) == 1;  // BITMAPCOREHEADER: planes
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 && headerSize != 108 &&
        headerSize != 124)
        return false;
    uint16_t planes = LE16(data + 12);
    uint16_t bits = LE16(data + 14);
    return planes == 1 && (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32);
}

}  // namespace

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
    if (StartsWith(data, size, "BM", 2) && size >= 18 && IsDibHeader(data + 14, size - 14))
        return {"bmp", "bmp", false};
    if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) return {"tiff", "tif", false};
    if (IsDibHeader(data, size)) return {"dib", "bmp", false};
    if (IsPictAt(data, size, 0) || IsPictAt(data, size, 512)) return {"pict", "pct", false};
    return {"unknown", "bin", false};
}

std::vector<uint8_t> PictureFileBytes(const PictureType& type, std::vector<uint8_t> data) {
    if (type.name != "dib" || data.size() < 16) return data;
    const uint8_t* h = data.data();
    uint32_t headerSize = LE32(h);
    uint64_t table = 0;
    if (headerSize == 12) {
        uint16_t bits = LE16(h + 10);
        if (bits <= 8) table = 3ull << bits;
    } else {
        uint16_t bits = LE16(h + 14);
        uint32_t compression = data.size() >= 20 ? LE32(h + 16) : 0;
        uint32_t used = data.size() >= 36 ? LE32(h + 32) : 0;
        if (bits <= 8)
            table = 4ull * (used != 0 ? used : (1u << bits));
        else if (used != 0)
            table = 4ull * used;
        if (headerSize == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
    }
    uint64_t offset = 14 + static_cast<uint64_t>(headerSize) + table;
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
