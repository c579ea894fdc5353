// Palette bitmaps in a PDF: stand-ins for cairo, and the objects that take
// their places in the finished file.
#include "pdf_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "mime_data.h"

namespace ppt7::render {

namespace {

// zlib's level for the indices. Level 4 keeps a screenshot's indices about
// as small as the default level does (a tenth larger) in less than half the
// time; the file is still a fifth smaller than cairo's RGB.
constexpr int kLevel = 4;

// A stand-in's pixels: two that say "a picture of this renderer", and one
// that holds the picture's number.
constexpr uint8_t kMark[6] = {0x70, 0x37, 0x21, 0x69, 0x6D, 0x67};

using std::string_view;

// The integer after `key` in a dictionary's text, or -1.
long Integer(string_view dict, string_view key) {
    for (size_t at = dict.find(key); at != string_view::npos; at = dict.find(key, at + 1)) {
        size_t p = at + key.size();
        if (p >= dict.size() || (dict[p] != ' ' && dict[p] != '\n' && dict[p] != '\r')) continue;
        while (p < dict.size() && (dict[p] == ' ' || dict[p] == '\n' || dict[p] == '\r')) ++p;
        long value = 0;
        size_t digits = 0;
        for (; p < dict.size() && dict[p] >= '0' && dict[p] <= '9' && digits < 12; ++p, ++digits)
            value = value * 10 + (dict[p] - '0');
        return digits == 0 ? -1 : value;
    }
    return -1;
}

bool Has(string_view text, string_view what) { return text.find(what) != string_view::npos; }

// Which picture the stand-in object's stream names, or -1 when it is not a
// stand-in. `used` is how many bytes of the stream its zlib data took.
long StandInNumber(string_view data, size_t* used) {
    uint8_t out[16];
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(std::min<size_t>(data.size(), 1u << 20));
    z.next_out = out;
    z.avail_out = sizeof out;
    int status = inflate(&z, Z_FINISH);
    size_t made = sizeof out - z.avail_out;
    *used = z.total_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END || made != 9 || std::memcmp(out, kMark, sizeof kMark) != 0) return -1;
    return (long{out[6]} << 16) | (long{out[7]} << 8) | out[8];
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) text += digits[b >> 4], text += digits[b & 15];
    return text;
}

}  // namespace

PdfPictures::~PdfPictures() {
    for (Picture& p : pictures_) cairo_surface_destroy(p.standIn);
}

bool PdfPictures::Available() {
    int version = cairo_version();
    return version >= CAIRO_VERSION_ENCODE(1, 16, 0) && version < CAIRO_VERSION_ENCODE(1, 17, 0);
}

cairo_surface_t* PdfPictures::Add(const PaletteImage& image) {
    uint32_t number = static_cast<uint32_t>(pictures_.size());
    cairo_surface_t* standIn = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 1);
    if (cairo_surface_status(standIn) != CAIRO_STATUS_SUCCESS || number >= (1u << 24)) {
        cairo_surface_destroy(standIn);
        return nullptr;
    }
    cairo_surface_flush(standIn);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(standIn));
    pixels[0] = (uint32_t{kMark[0]} << 16) | (uint32_t{kMark[1]} << 8) | kMark[2];
    pixels[1] = (uint32_t{kMark[3]} << 16) | (uint32_t{kMark[4]} << 8) | kMark[5];
    pixels[2] = number;
    cairo_surface_mark_dirty(standIn);
    // One object however many pages show it (cairo keys its images by this).
    std::string id = "ppt7-stand-in-" + std::to_string(number);
    AttachMimeData(standIn, CAIRO_MIME_TYPE_UNIQUE_ID, id.data(), id.size());
    Picture picture{standIn, image.width, image.height, image.bits, image.palette, {}};
    uLong bound = compressBound(static_cast<uLong>(image.rows.size()));
    picture.compressed.resize(bound);
    if (compress2(picture.compressed.data(), &bound, image.rows.data(), static_cast<uLong>(image.rows.size()),
                  kLevel) != Z_OK) {
        cairo_surface_destroy(standIn);
        return nullptr;
    }
    picture.compressed.resize(bound);
    picture.compressed.shrink_to_fit();  // held to the end of the document: only what it takes
    pictures_.push_back(std::move(picture));
    return standIn;
}

bool PdfPictures::Replace(std::vector<uint8_t>& pdf) const {
    if (pictures_.empty()) return true;
    string_view file(reinterpret_cast<const char*>(pdf.data()), pdf.size());
    // The cross-reference table startxref points at: "xref", then sections
    // of a first object number and a count, and their entries of 20 bytes.
    size_t start = file.rfind("startxref");
    if (start == string_view::npos) return false;
    long tableAt = Integer(file.substr(start), "startxref");
    if (tableAt < 0 || static_cast<size_t>(tableAt) >= start || file.substr(static_cast<size_t>(tableAt), 5) != "xref\n")
        return false;
    struct Object {
        size_t offset;  // where "N 0 obj" starts
        size_t entry;   // where its table entry starts
        uint32_t number;
    };
    std::vector<Object> objects;
    size_t at = static_cast<size_t>(tableAt) + 5;
    while (file.compare(at, 7, "trailer") != 0) {
        size_t line = file.find('\n', at);
        if (line == string_view::npos || line >= start) return false;
        unsigned long first = 0, count = 0;
        if (std::sscanf(std::string(file.substr(at, line - at)).c_str(), "%lu %lu", &first, &count) != 2)
            return false;
        at = line + 1;
        if (count > (start - at) / 20) return false;
        for (unsigned long i = 0; i < count; ++i, at += 20) {
            string_view entry = file.substr(at, 20);
            if (entry[17] != 'n') continue;
            size_t offset = 0;
            for (size_t d = 0; d < 10; ++d) {
                if (entry[d] < '0' || entry[d] > '9') return false;
                offset = offset * 10 + static_cast<size_t>(entry[d] - '0');
            }
            if (offset >= static_cast<size_t>(tableAt)) return false;
            objects.push_back(Object{offset, at, static_cast<uint32_t>(first + i)});
        }
    }
    std::sort(objects.begin(), objects.end(), [](const Object& a, const Object& b) { return a.offset < b.offset; });

    // The stand-ins, each with what takes its place.
    struct Change {
        size_t from, to;
        std::string bytes;
    };
    std::vector<Change> changes;
    for (size_t i = 0; i < objects.size(); ++i) {
        const Object& o = objects[i];
        size_t end = i + 1 < objects.size() ? objects[i + 1].offset : static_cast<size_t>(tableAt);
        string_view object = file.substr(o.offset, end - o.offset);
        std::string head = std::to_string(o.number) + " 0 obj\n";
        if (object.substr(0, head.size()) != head) return false;
        size_t stream = object.find(">>\nstream\n");
        if (stream == string_view::npos || stream > 1024) continue;
        string_view dict = object.substr(0, stream);
        if (!Has(dict, "/Subtype /Image") || !Has(dict, "/ColorSpace /DeviceRGB") ||
            !Has(dict, "/Filter /FlateDecode") || Has(dict, "/SMask") || Integer(dict, "/Width") != 3 ||
            Integer(dict, "/Height") != 1 || Integer(dict, "/BitsPerComponent") != 8)
            continue;
        size_t dataAt = stream + 10, used = 0;
        long number = StandInNumber(object.substr(dataAt), &used);
        if (number < 0) continue;  // an image of cairo's own
        if (static_cast<size_t>(number) >= pictures_.size()) return false;
        size_t close = object.find("endobj\n", dataAt + used);
        if (close == string_view::npos) return false;
        const Picture& p = pictures_[static_cast<size_t>(number)];
        std::string text = head + "<< /Type /XObject\n   /Subtype /Image\n   /Width " + std::to_string(p.width) +
                           "\n   /Height " + std::to_string(p.height) + "\n   /ColorSpace [/Indexed /DeviceRGB " +
                           std::to_string((1 << p.bits) - 1) + " <" + Hex(p.palette) + ">]\n   /BitsPerComponent " +
                           std::to_string(p.bits) + "\n   /Interpolate " +
                           (Has(dict, "/Interpolate true") ? "true" : "false") +
                           "\n   /Filter /FlateDecode\n   /Length " + std::to_string(p.compressed.size()) +
                           "\n>>\nstream\n";
        text.append(reinterpret_cast<const char*>(p.compressed.data()), p.compressed.size());
        text += "\nendstream\nendobj\n";
        changes.push_back(Change{o.offset, o.offset + close + 7, std::move(text)});
    }
    if (changes.empty()) return true;

    // The file again: the changes in place, every object's entry moved by
    // what the changes before it added.
    std::vector<uint8_t> out;
    out.reserve(pdf.size() + 4096);
    auto copy = [&](size_t from, size_t to) { out.insert(out.end(), pdf.begin() + long(from), pdf.begin() + long(to)); };
    size_t done = 0;
    for (const Change& c : changes) {
        copy(done, c.from);
        out.insert(out.end(), c.bytes.begin(), c.bytes.end());
        done = c.to;
    }
    copy(done, static_cast<size_t>(tableAt));
    size_t newTableAt = out.size();
    copy(static_cast<size_t>(tableAt), start);
    for (const Object& o : objects) {
        long moved = 0;
        for (const Change& c : changes)
            if (c.from < o.offset) moved += static_cast<long>(c.bytes.size()) - static_cast<long>(c.to - c.from);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%010zu", static_cast<size_t>(static_cast<long>(o.offset) + moved));
        std::memcpy(out.data() + newTableAt + (o.entry - static_cast<size_t>(tableAt)), digits, 10);
    }
    std::string tail = "startxref\n" + std::to_string(newTableAt) + "\n%%EOF\n";
    out.insert(out.end(), tail.begin(), tail.end());
    pdf.swap(out);
    return true;
}

}  // namespace ppt7::render
