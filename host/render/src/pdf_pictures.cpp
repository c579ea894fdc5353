// Palette bitmaps in a PDF: stand-ins for cairo, and the objects that take
// their places as cairo's bytes go by to the file.
#include "pdf_pictures.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>

#include "mime_data.h"

namespace ppt7::render {

namespace {

// zlib's level for the indices. Level 1 costs the sample deck 26 M fewer
// instructions than level 4 (a third less on decks of screenshots) for a file
// 7 % larger (11 % on the screenshots); zlib's run-length strategy is cheaper
// still on flat screenshots, but makes the sample's file 28 % larger. The
// indices go to zlib as runs (PDF's RunLengthDecode under FlateDecode): the
// sample's screenshots hand zlib 401 KB instead of 966 KB, 10 M instructions
// fewer, and come out 1.5 % smaller.
constexpr int kLevel = 1;

// A stand-in's pixels: one of a colour (so that cairo writes it as RGB, not
// grey), then the document's token of 16 bytes, the picture's number in 3
// and two zeros.
constexpr int kStandInWidth = 8;
constexpr uint8_t kColour[3] = {0x70, 0x37, 0x21};
constexpr size_t kStandInBytes = 3 * kStandInWidth;

// How far a stand-in's dictionary and its data may reach from its head.
constexpr size_t kLongestDictionary = 512, kLongestData = 256;

// The bytes handed on at once.
constexpr size_t kBlock = 64 * 1024;

using std::string_view;

uint64_t Load8(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Whether one of the eight bytes of `v` is zero.
bool HasZeroByte(uint64_t v) { return ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL) != 0; }

// `data` in PDF's run-length code: a length byte of 0 to 127 is followed by
// that many bytes and one more, as they are; 129 to 255 by one byte repeated
// 257 less that many times; 128 ends the data.
std::vector<uint8_t> RunLength(const std::vector<uint8_t>& data) {
    constexpr ptrdiff_t kLongest = 128;
    // At worst a byte alone after every pair (three bytes in four), a length
    // byte for each 128 literals beside, and the end.
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 2);
    uint8_t* o = out.data();
    const uint8_t* p = data.data();
    const uint8_t* const end = p + data.size();
    while (p < end) {
        // Literal bytes up to the first two equal ones (or the end).
        const uint8_t* from = p;
        while (end - p > 8 && !HasZeroByte(Load8(p) ^ Load8(p + 1))) p += 8;
        while (end - p > 1 && p[0] != p[1]) ++p;
        if (end - p == 1) p = end;
        while (from < p) {
            ptrdiff_t count = std::min(kLongest, p - from);
            *o++ = static_cast<uint8_t>(count - 1);
            std::memcpy(o, from, static_cast<size_t>(count));
            o += count, from += count;
        }
        if (p == end) break;
        // A run of two or more; a last single byte of it begins the next literals.
        const uint8_t value = *p;
        const uint8_t* q = p + 2;
        const uint64_t all = value * 0x0101010101010101ULL;
        while (end - q >= 8 && Load8(q) == all) q += 8;
        while (q < end && *q == value) ++q;
        while (q - p >= 2) {
            ptrdiff_t count = std::min(kLongest, q - p);
            *o++ = static_cast<uint8_t>(257 - count);
            *o++ = value;
            p += count;
        }
    }
    *o++ = 128;
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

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

// The number of an object's head "N 0 obj\n" ending at `end` (the offset
// after its line end) in `text`, and where the head starts; -1 when the
// digits before " 0 obj\n" are not a line of their own.
long HeadNumber(string_view text, size_t end, size_t* start) {
    size_t digitsEnd = end - 7, p = digitsEnd;
    while (p > 0 && digitsEnd - p < 10 && text[p - 1] >= '0' && text[p - 1] <= '9') --p;
    if (p == digitsEnd || (p > 0 && text[p - 1] != '\n')) return -1;
    long number = 0;
    for (size_t i = p; i < digitsEnd; ++i) number = number * 10 + (text[i] - '0');
    *start = p;
    return number;
}

// Whether a dictionary (from "<<" to before ">>\nstream\n") is one cairo
// writes for an image: "<< /Length N 0 R", then lines of "   /Key value".
bool CairoImageDictionary(string_view dict) {
    if (dict.substr(0, 11) != "<< /Length " || dict.empty() || dict.back() != '\n') return false;
    size_t line = dict.find('\n');
    for (size_t at = line + 1; at < dict.size(); at = line + 1) {
        line = dict.find('\n', at);
        if (dict.substr(at, 4) != "   /") return false;
    }
    return Has(dict, "/Subtype /Image\n") && Has(dict, "/ColorSpace /DeviceRGB\n") &&
           Has(dict, "/Filter /FlateDecode\n") && !Has(dict, "/SMask") && Integer(dict, "/Width") == kStandInWidth &&
           Integer(dict, "/Height") == 1 && Integer(dict, "/BitsPerComponent") == 8;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) text += digits[b >> 4], text += digits[b & 15];
    return text;
}

}  // namespace

PdfPictures::PdfPictures(Sink sink, size_t keptLimit) : sink_(std::move(sink)), keptLimit_(keptLimit) {
    std::random_device random;
    for (size_t i = 0; i < token_.size(); i += 4) {
        uint32_t word = random();
        for (size_t b = 0; b < 4 && i + b < token_.size(); ++b) token_[i + b] = static_cast<uint8_t>(word >> (8 * b));
    }
}

PdfPictures::~PdfPictures() {
    for (Picture& p : pictures_) cairo_surface_destroy(p.standIn);
}

bool PdfPictures::Available() {
    int version = cairo_version();
    return version >= CAIRO_VERSION_ENCODE(1, 16, 0) && version < CAIRO_VERSION_ENCODE(1, 17, 0);
}

cairo_surface_t* PdfPictures::Add(const PaletteImage& image) {
    uint32_t number = static_cast<uint32_t>(pictures_.size());
    cairo_surface_t* standIn = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kStandInWidth, 1);
    if (cairo_surface_status(standIn) != CAIRO_STATUS_SUCCESS || number >= (1u << 24)) {
        cairo_surface_destroy(standIn);
        return nullptr;
    }
    uint8_t bytes[kStandInBytes];
    std::memcpy(bytes, kColour, 3);
    std::memcpy(bytes + 3, token_.data(), token_.size());
    bytes[19] = static_cast<uint8_t>(number >> 16), bytes[20] = static_cast<uint8_t>(number >> 8);
    bytes[21] = static_cast<uint8_t>(number), bytes[22] = bytes[23] = 0;
    cairo_surface_flush(standIn);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(standIn));
    for (int i = 0; i < kStandInWidth; ++i)
        pixels[i] = (uint32_t{bytes[3 * i]} << 16) | (uint32_t{bytes[3 * i + 1]} << 8) | bytes[3 * i + 2];
    cairo_surface_mark_dirty(standIn);
    // One object however many pages show it (cairo keys its images by this).
    std::string id = "ppt7-stand-in-" + std::to_string(number);
    AttachMimeData(standIn, CAIRO_MIME_TYPE_UNIQUE_ID, id.data(), id.size());
    Picture picture{standIn, image.width, image.height, image.bits, image.palette, {}, -1, false};
    std::vector<uint8_t> runs = RunLength(image.rows);
    uLong bound = compressBound(static_cast<uLong>(runs.size()));
    picture.compressed.resize(bound);
    if (compress2(picture.compressed.data(), &bound, runs.data(), static_cast<uLong>(runs.size()), kLevel) != Z_OK) {
        cairo_surface_destroy(standIn);
        return nullptr;
    }
    picture.compressed.resize(bound);
    picture.compressed.shrink_to_fit();  // held until its page is written: only what it takes
    pictures_.push_back(std::move(picture));
    return standIn;
}

cairo_status_t PdfPictures::Write(void* closure, const unsigned char* data, unsigned int length) {
    return static_cast<PdfPictures*>(closure)->Take(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

bool PdfPictures::Take(const unsigned char* data, size_t length) {
    if (failed_) return false;
    held_.append(reinterpret_cast<const char*>(data), length);
    if (!Scan(false)) failed_ = true;
    return !failed_;
}

bool PdfPictures::Emit(const char* data, size_t size) {
    written_ += size;
    if (ending_) {
        end_.append(data, size);
        return true;
    }
    // cairo writes in pieces of a few bytes: they go on in blocks.
    out_.append(data, size);
    return out_.size() < kBlock || Flush();
}

bool PdfPictures::Flush() {
    bool ok = out_.empty() || sink_(reinterpret_cast<const uint8_t*>(out_.data()), out_.size());
    out_.clear();
    return ok;
}

bool PdfPictures::Pass(size_t count) {
    bool ok = Emit(held_.data(), count);
    held_.erase(0, count);
    heldAt_ += count;
    scanned_ = scanned_ > count ? scanned_ - count : 0;
    return ok;
}

bool PdfPictures::Scan(bool all) {
    size_t from = scanned_;
    for (;;) {
        string_view text(held_);
        size_t at = text.find(" 0 obj\n", from);
        if (at == string_view::npos) break;
        size_t end = at + 7, head = 0;
        from = end;
        long number = HeadNumber(text, end, &head);
        if (number < 0) continue;
        size_t offset = heldAt_ + head;
        int kind = number == lengthObject_ ? LengthObject(head, all) : StandIn(head, static_cast<uint32_t>(number), all);
        if (kind < 0) return false;
        if (kind == 1) {  // the rest of it is to come: kept from its head
            scanned_ = 0;
            return Pass(head);
        }
        heads_.emplace_back(offset, static_cast<uint32_t>(number));
        if (kind == 2) from = 0;  // held_ now starts after the stand-in's object
    }
    // A head may be cut at the end: a line end, ten digits and " 0 obj" are
    // kept back, and the search goes on where such a cut head can start.
    size_t size = held_.size();
    size_t keep = all ? 0 : std::min<size_t>(size, 17);
    size_t pass = size - keep, next = std::max(from, size - std::min<size_t>(size, 6)) - pass;
    bool ok = Pass(pass);
    scanned_ = next;
    return ok;
}

int PdfPictures::StandIn(size_t head, uint32_t self, bool all) {
    string_view object = string_view(held_).substr(head);
    size_t open = object.find('\n') + 1;  // after "N 0 obj\n"
    size_t close = object.find(">>\nstream\n", open);
    if (close == string_view::npos || close > kLongestDictionary) {
        // Not an image's dictionary within reach, or not all of it yet.
        bool more = close == string_view::npos && object.size() < kLongestDictionary + 10 && !all &&
                    object.find("endobj\n", open) == string_view::npos;
        return more ? 1 : 0;
    }
    string_view dict = object.substr(open, close - open);
    if (!CairoImageDictionary(dict)) return 0;
    size_t dataAt = close + 10;
    string_view data = object.substr(dataAt, kLongestData);
    uint8_t pixels[kStandInBytes + 1];
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return -1;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = pixels;
    z.avail_out = sizeof pixels;
    int status = inflate(&z, Z_FINISH);
    size_t made = sizeof pixels - z.avail_out, used = z.total_in;
    inflateEnd(&z);
    if (status != Z_STREAM_END) {
        bool more = status == Z_BUF_ERROR && z.avail_out > 0 && data.size() < kLongestData && !all;
        return more ? 1 : 0;
    }
    if (made != kStandInBytes || std::memcmp(pixels, kColour, 3) != 0 ||
        std::memcmp(pixels + 3, token_.data(), token_.size()) != 0)
        return 0;  // an image of cairo's own
    // The token is this document's: the object is a stand-in, and must be
    // entirely as one is drawn.
    static constexpr string_view kTail = "\nendstream\nendobj\n";
    string_view after = object.substr(dataAt + used);
    if (after.size() < kTail.size()) return all ? -1 : 1;
    size_t number = (size_t{pixels[19]} << 16) | (size_t{pixels[20]} << 8) | pixels[21];
    if (after.substr(0, kTail.size()) != kTail || number >= pictures_.size() || pixels[22] != 0 || pixels[23] != 0)
        return -1;
    Picture& p = pictures_[number];
    string_view headLine = object.substr(0, open);
    std::string text(headLine);
    size_t streamLength = 0;
    if (!p.released) {
        streamLength = p.compressed.size();
        text += "<< /Type /XObject\n   /Subtype /Image\n   /Width " + std::to_string(p.width) + "\n   /Height " +
                std::to_string(p.height) + "\n   /ColorSpace [/Indexed /DeviceRGB " + std::to_string((1 << p.bits) - 1) +
                " <" + Hex(p.palette) + ">]\n   /BitsPerComponent " + std::to_string(p.bits) + "\n   /Interpolate " +
                (Has(dict, "/Interpolate true") ? "true" : "false") + "\n   /Filter [/FlateDecode /RunLengthDecode]\n   /Length " +
                std::to_string(p.compressed.size()) + "\n>>\nstream\n";
        text.append(reinterpret_cast<const char*>(p.compressed.data()), p.compressed.size());
        text += "\nendstream\nendobj\n";
        if (p.object < 0) {
            // Kept for another drawing of it (smoothed, or sharp) while the
            // pictures written fit in keptBytes_, the oldest let go of first.
            p.object = self;
            kept_.push_back(number);
            keptBytes_ += p.compressed.size();
            while (keptBytes_ > keptLimit_ && !kept_.empty()) {
                Picture& oldest = pictures_[kept_.front()];
                kept_.pop_front();
                keptBytes_ -= oldest.compressed.size();
                oldest.compressed = std::vector<uint8_t>();
                oldest.released = true;
            }
        }
    } else {
        // The picture is written already: this object draws it.
        std::string draw = "/I Do";
        streamLength = draw.size();
        text += "<< /Type /XObject\n   /Subtype /Form\n   /BBox [0 0 1 1]\n   /Resources << /XObject << /I " +
                std::to_string(p.object) + " 0 R >> >>\n   /Length " + std::to_string(draw.size()) +
                "\n>>\nstream\n" + draw + "\nendstream\nendobj\n";
    }
    // cairo writes the stand-in's length in an object of its own, next: it
    // is given the length of what took the stand-in's place (the object no
    // longer names it), so that the file does not depend on the token.
    lengthObject_ = Integer(dict, "/Length");
    lengthValue_ = streamLength;
    return Replace(head, dataAt + used + kTail.size(), text);
}

int PdfPictures::LengthObject(size_t head, bool all) {
    string_view object = string_view(held_).substr(head);
    size_t open = object.find('\n') + 1;
    size_t close = object.find("\nendobj\n", open);
    if (close == string_view::npos && object.size() < open + 32 && !all) return 1;
    lengthObject_ = -1;
    if (close == string_view::npos) return 0;
    string_view value = object.substr(open, close - open);
    if (value.size() < 4 || value.size() > 24 || value.substr(0, 3) != "   " ||
        value.find_first_not_of("0123456789", 3) != string_view::npos)
        return 0;
    std::string text(object.substr(0, open));
    text += "   " + std::to_string(lengthValue_) + "\nendobj\n";
    return Replace(head, close + 8, text);
}

int PdfPictures::Replace(size_t head, size_t length, const std::string& text) {
    if (!Pass(head)) return -1;
    size_t from = heldAt_;
    long moved = (changes_.empty() ? 0 : changes_.back().moved) + static_cast<long>(text.size()) -
                 static_cast<long>(length);
    changes_.push_back(Change{from, from + length, moved});
    held_.erase(0, length);
    heldAt_ += length;
    scanned_ = 0;
    return Emit(text.data(), text.size()) ? 2 : -1;
}

void PdfPictures::BeginEnd() {
    if (!Flush()) failed_ = true;
    ending_ = true;
    endAt_ = written_;
}

size_t PdfPictures::Moved(size_t cairoOffset) const {
    // What the changes before the offset added (an offset is never inside one).
    auto after = std::upper_bound(changes_.begin(), changes_.end(), cairoOffset,
                                  [](size_t offset, const Change& c) { return offset < c.to; });
    long moved = after == changes_.begin() ? 0 : std::prev(after)->moved;
    return static_cast<size_t>(static_cast<long>(cairoOffset) + moved);
}

bool PdfPictures::Finish() {
    if (!ending_) BeginEnd();
    if (failed_ || !Scan(true)) return false;
    ending_ = false;
    string_view file(end_);
    // The cross-reference table startxref points at: "xref", then sections
    // of a first object number and a count, and their entries of 20 bytes.
    size_t start = file.rfind("startxref");
    if (start == string_view::npos) return false;
    long tableAt = Integer(file.substr(start), "startxref");
    if (tableAt < 0) return false;
    size_t table = Moved(static_cast<size_t>(tableAt));
    if (table < endAt_ || table - endAt_ >= start) return false;
    table -= endAt_;
    if (file.substr(table, 5) != "xref\n") return false;
    size_t at = table + 5;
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
            // Every object the table lists is one whose head went by.
            auto head = std::lower_bound(heads_.begin(), heads_.end(), std::make_pair(offset, uint32_t{0}));
            if (offset >= static_cast<size_t>(tableAt) || head == heads_.end() || head->first != offset ||
                head->second != first + i)
                return false;
            char digits[16];
            std::snprintf(digits, sizeof digits, "%010zu", Moved(offset));
            std::memcpy(end_.data() + at, digits, 10);
        }
    }
    end_.resize(start);
    end_ += "startxref\n" + std::to_string(table + endAt_) + "\n%%EOF\n";
    bool ok = sink_(reinterpret_cast<const uint8_t*>(end_.data()), end_.size());
    end_ = std::string();
    return ok;
}

}  // namespace ppt7::render
