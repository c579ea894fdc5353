// The property-set reader of the Windows build: the bytes of one
// "\005SummaryInformation" or "\005DocumentSummaryInformation" stream read
// by libgsf's rules (the reader of the POSIX build), so that both builds
// show the same properties of any stream, damaged ones included: the same
// checks of the header and the sections, the same names, the same value
// types, the same strings (a string's last character is its terminator),
// the same code-page fallback.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>

#include "document_properties_set.h"

namespace ppt7::host::property_set {

namespace {

constexpr uint8_t kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                    0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr uint8_t kDocumentId[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                     0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

enum class Kind { Summary, Document, User };

// The names of the properties, by section; a section of another format is
// a user-defined one, whose names come from its dictionary.
struct Name {
    uint32_t id;
    const char* name;
};
constexpr Name kCommonNames[] = {
    {1, "msole:codepage"}, {0x80000000u, "gsf:default-locale"}, {0x80000003u, "gsf:case-sensitivity"}};
constexpr Name kSummaryNames[] = {
    {2, "dc:title"},          {3, "dc:subject"},          {4, "dc:creator"},
    {5, "dc:keywords"},       {6, "dc:description"},      {7, "meta:template"},
    {8, "gsf:last-saved-by"}, {9, "meta:editing-cycles"}, {10, "meta:editing-duration"},
    {11, "gsf:last-printed"}, {12, "meta:creation-date"}, {13, "dc:date"},
    {14, "gsf:page-count"},   {15, "gsf:word-count"},     {16, "gsf:character-count"},
    {17, "gsf:thumbnail"},    {18, "meta:generator"},     {19, "gsf:security"},
};
constexpr Name kDocumentNames[] = {
    {2, "gsf:category"},          {3, "gsf:presentation-format"},
    {4, "gsf:byte-count"},        {5, "gsf:line-count"},
    {6, "gsf:paragraph-count"},   {7, "gsf:slide-count"},
    {8, "gsf:note-count"},        {9, "gsf:hidden-slide-count"},
    {10, "gsf:MM-clip-count"},    {11, "gsf:scale"},
    {12, "gsf:heading-pairs"},    {13, "gsf:document-parts"},
    {14, "gsf:manager"},          {15, "dc:publisher"},
    {16, "gsf:links-dirty"},      {17, "msole:unknown-doc-17"},
    {18, "msole:unknown-doc-18"}, {19, "msole:unknown-doc-19"},
    {20, "msole:unknown-doc-20"}, {21, "msole:unknown-doc-21"},
    {22, "msole:unknown-doc-22"}, {23, "msole:unknown-doc-23"},
};

template <size_t N>
const char* Find(const Name (&names)[N], uint32_t id) {
    for (const Name& n : names)
        if (n.id == id) return n.name;
    return nullptr;
}

// Little-endian reads; the caller has checked the bounds.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint64_t U64(const uint8_t* p) { return U32(p) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

// UTF-8 of one code point (a valid scalar value).
void PutUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::string> FromUtf16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::string out;
    auto unit = [&](size_t i) {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t c = unit(i);
        if (c >= 0xDC00 && c < 0xE000) return std::nullopt;
        if (c >= 0xD800 && c < 0xDC00) {
            if (i + 4 > bytes.size()) return std::nullopt;
            const uint32_t low = unit(i + 2);
            if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        PutUtf8(out, c);
    }
    return out;
}

// UTF-8 as it is, when it is well formed (no overlong forms, surrogates or
// code points past U+10FFFF).
std::optional<std::string> CheckedUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        size_t n = b < 0x80 ? 1 : b >= 0xC2 && b < 0xE0 ? 2 : b >= 0xE0 && b < 0xF0 ? 3 : b >= 0xF0 && b < 0xF5 ? 4 : 0;
        if (n == 0 || i + n > bytes.size()) return std::nullopt;
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const auto t = static_cast<uint8_t>(bytes[i + k]);
            if ((t & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (t & 0x3F);
        }
        if ((n == 3 && (c < 0x800 || (c >= 0xD800 && c < 0xE000))) || (n == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return std::nullopt;
        i += n;
    }
    return std::string(bytes);
}

// The strings of one section: the code page its property 1 names, and the
// bytes a character takes in its dictionary and strings.
struct Strings {
    const CodePages* codePages = nullptr;
    int codePage = 1252;
    size_t charSize = 1;
    bool none = false;  // no converter yet: while property 1 itself is read

    // The text of `bytes`; nullopt when they are not text of the code page.
    // The text ends at its first zero character.
    std::optional<std::string> Text(std::string_view bytes) const {
        if (none) return std::nullopt;
        std::optional<std::string> text;
        if (codePage == 1200 || codePage == 1201)
            text = FromUtf16(bytes, codePage == 1201);
        else if (codePage == 65001 || codePage == -535)
            text = CheckedUtf8(bytes);
        else
            text = codePages->ToUtf8(codePage, bytes);
        if (text) text->resize(std::strlen(text->c_str()));
        return text;
    }

    void Use(int page) {
        if (page == 1200 || page == 1201) charSize = 2;
        codePage =
            page == 1200 || page == 1201 || page == 65001 || page == -535 || codePages->Available(page) ? page : 1252;
    }
};

// The values of the property types, read between `at` and `end`; nullopt
// for types libgsf leaves out (or cannot read there). `at` moves past what
// was read.
class ValueReader {
public:
    ValueReader(const Strings& strings) : strings_(strings) {}

    std::optional<Value> Read(uint32_t type, const uint8_t*& at, const uint8_t* end, int depth = 0) const {
        if ((type & ~0xFFFu) == 0x1000) return Vector(type & 0xFFF, at, end, depth);
        auto need = [&](size_t n) { return static_cast<size_t>(end - at) >= n; };
        Value v;
        switch (type) {
            case 2:     // VT_I2
            case 11:    // VT_BOOL
            case 18: {  // VT_UI2
                if (!need(2)) return std::nullopt;
                const uint16_t raw = U16(at);
                at += 2;
                v.type = type == 2 ? Value::Type::Int : type == 11 ? Value::Type::Flag : Value::Type::UInt;
                // (libgsf takes a flag from its first byte alone.)
                v.number = type == 2 ? static_cast<int16_t>(raw) : type == 11 ? (raw & 0xFF) != 0 : raw;
                return v;
            }
            case 3:     // VT_I4
            case 19: {  // VT_UI4
                if (!need(4)) return std::nullopt;
                const uint32_t raw = U32(at);
                at += 4;
                v.type = type == 3 ? Value::Type::Int : Value::Type::UInt;
                v.number = type == 3 ? static_cast<int64_t>(static_cast<int32_t>(raw)) : raw;
                return v;
            }
            case 16:    // VT_I1
            case 17: {  // VT_UI1
                if (!need(1)) return std::nullopt;
                v.type = Value::Type::Other;
                v.text = std::to_string(type == 16 ? static_cast<int>(static_cast<int8_t>(*at)) : *at);
                at += 1;
                return v;
            }
            case 4:    // VT_R4
            case 5: {  // VT_R8
                const size_t n = type == 4 ? 4 : 8;
                if (!need(n)) return std::nullopt;
                double d;
                if (type == 4) {
                    const uint32_t raw = U32(at);
                    float f;
                    std::memcpy(&f, &raw, 4);
                    d = f;
                } else {
                    const uint64_t raw = U64(at);
                    std::memcpy(&d, &raw, 8);
                }
                at += n;
                v.type = Value::Type::Other;
                v.text = Decimal(d);
                return v;
            }
            case 6:     // VT_CY
            case 20:    // VT_I8
            case 21: {  // VT_UI8
                if (!need(8)) return std::nullopt;
                const uint64_t raw = U64(at);
                at += 8;
                v.type = Value::Type::Other;
                v.text = type == 21 ? std::to_string(raw) : std::to_string(static_cast<int64_t>(raw));
                return v;
            }
            case 12: {  // VT_VARIANT: a type of its own, then its value
                if (!need(4) || depth > 8) return std::nullopt;
                const uint32_t inner = U32(at);
                at += 4;
                return Read(inner, at, end, depth + 1);
            }
            // The strings: a count, then the characters. A count past the
            // room is passed over all the same (inside a vector, the next
            // element is read after it).
            case 30: {  // VT_LPSTR: a count of bytes, the last the terminator
                if (!need(4)) return std::nullopt;
                const uint32_t length = U32(at);
                at += 4;
                if (!need(length)) return std::nullopt;
                const size_t used = length > strings_.charSize ? length - strings_.charSize : 0;
                v.text = strings_.Text({reinterpret_cast<const char*>(at), used}).value_or("");
                at += length;
                return v;
            }
            case 31: {  // VT_LPWSTR: a count of UTF-16 characters
                if (!need(4)) return std::nullopt;
                const uint64_t bytes = 2 * static_cast<uint64_t>(U32(at));
                at += 4;
                if (!need(bytes)) return std::nullopt;
                v.text = FromUtf16({reinterpret_cast<const char*>(at), static_cast<size_t>(bytes)}, false).value_or("");
                v.text.resize(std::strlen(v.text.c_str()));
                at += bytes;
                return v;
            }
            case 64: {  // VT_FILETIME: 100 ns since 1601
                if (!need(8)) return std::nullopt;
                const uint64_t seconds = U64(at) / 10000000u;
                at += 8;
                v.type = Value::Type::Time;
                v.number = static_cast<uint32_t>(seconds - 11644473600ull);
                return v;
            }
            case 71: {  // VT_CF: a size (of the format and the data), the format, the data
                if (!need(4)) return std::nullopt;
                const uint32_t size = U32(at);
                if (size < 4) return std::nullopt;
                at += 4;
                if (!need(size)) return std::nullopt;
                const uint8_t* data = at + 4;
                at += size;
                if (size == 4) return std::nullopt;  // no data
                v.type = Value::Type::Clip;
                v.number = size - 4;
                v.data.assign(data, at);
                return v;
            }
            // Types libgsf reads past but does not keep.
            case 7:     // VT_DATE
            case 72: {  // VT_CLSID
                const size_t n = type == 7 ? 8 : 16;
                if (need(n)) at += n;
                return std::nullopt;
            }
            case 8:   // VT_BSTR
            case 65:  // VT_BLOB: of these libgsf reads the count alone
                if (need(4)) at += 4;
                return std::nullopt;
            default: return std::nullopt;  // empty, null, errors, ...
        }
    }

private:
    std::optional<Value> Vector(uint32_t type, const uint8_t*& at, const uint8_t* end, int depth) const {
        if (static_cast<size_t>(end - at) < 4) return std::nullopt;
        const uint32_t count = U32(at);
        at += 4;
        Value v;
        v.type = Value::Type::Vector;
        // No room for the elements at their smallest: no vector. An element
        // that cannot be read is left out (one that read nothing leaves all
        // after it out as well).
        const size_t smallest = SmallestSize(type);
        if (smallest != 0 && count > static_cast<size_t>(end - at) / smallest) return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* before = at;
            std::optional<Value> element = Read(type, at, end, depth + 1);
            if (element)
                v.elements.push_back(std::move(*element));
            else if (at == before)
                break;
        }
        return v;
    }

    // The fewest bytes a value of the type takes (0: not known).
    static size_t SmallestSize(uint32_t type) {
        switch (type) {
            case 16:
            case 17: return 1;  // VT_I1, VT_UI1
            case 2:
            case 11:
            case 18: return 2;  // VT_I2, VT_BOOL, VT_UI2
            case 3:
            case 4:
            case 10:
            case 19:
            case 22:
            case 23: return 4;
            case 5:
            case 6:
            case 7:
            case 20:
            case 21:
            case 64: return 8;
            case 8:
            case 12:
            case 30:
            case 31:
            case 65:
            case 71: return 4;   // a length or a type first
            case 72: return 16;  // VT_CLSID
            default: return 0;
        }
    }

    // "%f": six decimals.
    static std::string Decimal(double d) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%f", d);
        return buffer;
    }

    const Strings& strings_;
};

struct Entry {
    uint32_t id;
    uint32_t offset;
};

class Parser {
public:
    Parser(const std::vector<uint8_t>& bytes, const CodePages& codePages) : bytes_(bytes), codePages_(&codePages) {}

    Properties Run() {
        std::vector<Property> out;
        if (bytes_.empty()) return out;
        const size_t size = bytes_.size();
        if (size < 28) return std::nullopt;
        const uint8_t* b = bytes_.data();
        const uint32_t sections = U32(b + 24);
        if (U16(b) != 0xFFFE || U16(b + 2) > 1 || U16(b + 6) > 2 || sections > 100) return std::nullopt;
        if (28 + 20 * static_cast<size_t>(sections) > size) return std::nullopt;
        for (uint32_t i = 0; i < sections; ++i) {
            const uint8_t* at = b + 28 + 20 * i;
            const Kind kind = std::memcmp(at, kSummaryId, 16) == 0    ? Kind::Summary
                              : std::memcmp(at, kDocumentId, 16) == 0 ? Kind::Document
                                                                      : Kind::User;
            if (!Section(kind, U32(at + 16), out)) return std::nullopt;
        }
        return out;
    }

private:
    // One section's properties into `out`; false when the set is damaged.
    bool Section(Kind kind, uint32_t offset, std::vector<Property>& out) {
        const size_t size = bytes_.size();
        if (offset > size || size - offset < 8) return false;
        const uint32_t sectionSize = U32(&bytes_[offset]);
        const uint32_t count = U32(&bytes_[offset + 4]);
        if (count == 0) return true;
        if (count > (size - offset - 8) / 8) return false;
        std::vector<Entry> entries(count);
        for (uint32_t j = 0; j < count; ++j) {
            const uint8_t* at = &bytes_[offset + 8 + 8 * static_cast<size_t>(j)];
            entries[j] = {U32(at), U32(at + 4)};
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.offset < b.offset; });

        Strings strings;
        strings.codePages = codePages_;
        dictionary_.reset();
        // The code page first (its strings, if any, are not converted), then
        // the dictionary, then the rest in the order of their offsets.
        // A property whose bytes are not there is the end of the set.
        // (libgsf takes the code page from what it has read so far: a code
        // page of this section that cannot be read leaves the one of the
        // section before in force.)
        strings.none = true;
        for (uint32_t j = 0; j < count; ++j) {
            if (entries[j].id != 1) continue;
            std::optional<Value> v;
            if (!ValueAt(offset, sectionSize, entries, j, strings, v)) return false;
            if (v) Insert(out, "msole:codepage", std::move(*v));
            if (const auto at = index_.find("msole:codepage"); at != index_.end()) {
                const Value& page = out[at->second].value;
                if (page.type == Value::Type::Int) strings.Use(static_cast<int>(page.number));
            }
        }
        strings.none = false;
        for (uint32_t j = 0; j < count; ++j)
            if (entries[j].id == 0 && !Dictionary(offset, sectionSize, entries, j, strings)) return false;
        for (uint32_t j = 0; j < count; ++j) {
            if (entries[j].id <= 1) continue;
            // Every value is read, named or not.
            std::optional<Value> v;
            if (!ValueAt(offset, sectionSize, entries, j, strings, v)) return false;
            const uint32_t id = entries[j].id;
            std::optional<std::string> name;
            if (dictionary_) {
                if (id & 0x1000000u) continue;  // a link to another property: not a value
                if (const auto at = dictionary_->find(id); at != dictionary_->end()) name = at->second;
            }
            if (!name)
                if (const char* builtIn = NameOf(kind, id)) name = builtIn;
            if (name && v) Insert(out, *name, std::move(*v));
        }
        return true;
    }

    static const char* NameOf(Kind kind, uint32_t id) {
        if (const char* n = Find(kCommonNames, id)) return n;
        if (kind == Kind::Summary) return Find(kSummaryNames, id);
        if (kind == Kind::Document) return Find(kDocumentNames, id);
        return nullptr;
    }

    // The bytes of entry j: from its offset to the next entry's, or to the
    // section's end for the last one, at least its type word, in the stream.
    bool Extent(uint32_t offset, uint32_t sectionSize, const std::vector<Entry>& entries, size_t j,
                const uint8_t*& start, const uint8_t*& end) const {
        const uint32_t last = j + 1 >= entries.size() ? sectionSize : entries[j + 1].offset;
        if (last < entries[j].offset) return false;
        const uint64_t length = static_cast<uint64_t>(last) - entries[j].offset;
        if (length < 4) return false;
        const uint32_t from = offset + entries[j].offset;
        if (from > bytes_.size() || length > bytes_.size() - from) return false;
        start = bytes_.data() + from;
        end = start + length;
        return true;
    }

    // The value of entry j (nullopt for one left out); false when its bytes
    // are not there.
    bool ValueAt(uint32_t offset, uint32_t sectionSize, const std::vector<Entry>& entries, size_t j,
                 const Strings& strings, std::optional<Value>& value) const {
        const uint8_t *start, *end;
        if (!Extent(offset, sectionSize, entries, j, start, end)) return false;
        const uint8_t* at = start + 4;
        value = ValueReader(strings).Read(U32(start), at, end);
        return true;
    }

    // The names of the user-defined properties: a count, then per name its
    // id, its length in characters and the name with its terminator (padded
    // to four bytes in UTF-16 sets).
    bool Dictionary(uint32_t offset, uint32_t sectionSize, const std::vector<Entry>& entries, size_t j,
                    const Strings& strings) {
        const uint8_t *start, *end;
        if (!Extent(offset, sectionSize, entries, j, start, end)) return false;
        if (dictionary_) return true;  // a second one is not read
        dictionary_.emplace();
        const uint32_t count = U32(start);
        const uint8_t* at = start + 4;
        const uint8_t* first = at;
        const uint8_t* stop = bytes_.data() + bytes_.size();
        // A name that is not there ends the dictionary, not the set.
        for (uint32_t i = 0; i < count; ++i) {
            if (stop - at < 8) return true;
            const uint32_t id = U32(at), length = U32(at + 4);
            if (length >= 0x10000) return true;
            const size_t bytes = length * strings.charSize;
            if (static_cast<size_t>(stop - at - 8) < bytes) return true;
            std::optional<std::string> name = strings.Text({reinterpret_cast<const char*>(at + 8), bytes});
            (*dictionary_)[id] = std::move(name);  // a later name of an id in place of an earlier
            at += 8 + bytes;
            if (strings.charSize != 1 && (at - first) % 4 != 0) at += 4 - (at - first) % 4;
        }
        (void)end;
        return true;
    }

    // A later value of a name in place of an earlier.
    void Insert(std::vector<Property>& out, const std::string& name, Value value) {
        const auto [at, added] = index_.emplace(name, out.size());
        if (added)
            out.push_back({name, std::move(value)});
        else
            out[at->second].value = std::move(value);
    }

    const std::vector<uint8_t>& bytes_;
    const CodePages* codePages_;
    std::unordered_map<std::string, size_t> index_;  // where each name is in the output
    // The names of the section's dictionary by id (none for a name that is
    // no text of the code page).
    std::optional<std::map<uint32_t, std::optional<std::string>>> dictionary_;
};

}  // namespace

Properties Parse(const std::vector<uint8_t>& bytes, const CodePages& codePages) {
    return Parser(bytes, codePages).Run();
}

}  // namespace ppt7::host::property_set
