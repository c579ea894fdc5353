// Document properties: the property sets of a compound file, each property
// named and typed. The reader of the build hands on every property of a
// stream under its libgsf name (document_properties_set.h); here they get
// their names for programs and people, their order and their kinds, the
// same on every system.
#include "ppt7/host/document_properties.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "document_properties_set.h"
#include "ppt7/host/document.h"

namespace ppt7::host {

namespace {

using Kind = PropertyItem::Kind;
using property_set::Property;
using property_set::Value;

constexpr const char* kHeadingPairs = "gsf:heading-pairs";
constexpr const char* kDocumentParts = "gsf:document-parts";
constexpr const char* kEditingDuration = "meta:editing-duration";
constexpr const char* kCodePage = "msole:codepage";

struct Known {
    const char* gsfName;
    const char* key;
    const char* label;
};

// The properties of both sets in the order they are shown, by libgsf's name.
// The heading pairs and the document parts become one item, "parts".
constexpr Known kKnown[] = {
    {"dc:title", "title", "Title"},
    {"dc:subject", "subject", "Subject"},
    {"dc:creator", "author", "Author"},
    {"dc:keywords", "keywords", "Keywords"},
    {"dc:description", "comments", "Comments"},
    {"meta:template", "template", "Template"},
    {"gsf:last-saved-by", "lastAuthor", "Last author"},
    {"meta:editing-cycles", "revision", "Revision"},
    {"meta:generator", "application", "Application"},
    {"meta:creation-date", "created", "Created"},
    {"dc:date", "lastSaved", "Last saved"},
    {"gsf:last-printed", "lastPrinted", "Last printed"},
    {"meta:print-date", "lastPrinted", "Last printed"},
    {kEditingDuration, "editingTime", "Editing time"},
    {"gsf:page-count", "pages", "Pages"},
    {"gsf:word-count", "words", "Words"},
    {"gsf:character-count", "characters", "Characters"},
    {"gsf:security", "security", "Security"},
    {"gsf:thumbnail", "thumbnail", "Thumbnail"},
    {"dc:publisher", "company", "Company"},
    {"gsf:manager", "manager", "Manager"},
    {"gsf:category", "category", "Category"},
    {"gsf:presentation-format", "presentationFormat", "Format"},
    {"gsf:slide-count", "slides", "Slide count"},
    {"gsf:note-count", "notes", "Notes pages"},
    {"gsf:hidden-slide-count", "hiddenSlides", "Hidden slides"},
    {"gsf:MM-clip-count", "multimediaClips", "Media clips"},
    {"gsf:paragraph-count", "paragraphs", "Paragraphs"},
    {"gsf:line-count", "lines", "Lines"},
    {"gsf:byte-count", "bytes", "Bytes"},
    {"gsf:scale", "scaleCrop", "Scale crop"},
    {"gsf:links-dirty", "linksDirty", "Links dirty"},
    {kHeadingPairs, "parts", "Parts"},
    {"dc:language", "language", "Language"},
    {kCodePage, "codepage", "Code page"},
};

// Times are handed on as the stored FILETIME (100 ns since 1601) in whole
// seconds less the 11644473600 seconds to 1970, modulo 2^32 (as libgsf
// keeps them). A duration is stored as a FILETIME too; adding the seconds
// back gives its length, for any duration under 136 years.
constexpr uint64_t kFiletimeTo1970 = 11644473600ull;

// "2001-02-03T04:05:06Z" for 981173106 seconds since 1970.
std::string IsoTime(uint32_t unixTime) {
    const int64_t days = unixTime / 86400, seconds = unixTime % 86400;
    // The civil date of a day count (days since 1970-01-01, not negative).
    const int64_t z = days + 719468, era = z / 146097, dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

// "gsf:MM-clip-count" → "mmClipCount"; for properties the table does not name.
std::pair<std::string, std::string> NamesOf(const std::string& gsfName) {
    std::string tail = gsfName.substr(gsfName.find(':') + 1);
    std::string key, label;
    bool upper = false;
    for (char c : tail) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '-' || c == '_' || c == ' ') {
            upper = !key.empty();
            label += ' ';
            continue;
        }
        key += static_cast<char>(upper ? std::toupper(u) : (key.empty() ? std::tolower(u) : c));
        upper = false;
        label += label.empty() ? static_cast<char>(std::toupper(u)) : c;
    }
    return {key, label};
}

std::string TextOf(const Value& v) {
    switch (v.type) {
        case Value::Type::Text:
        case Value::Type::Other: return v.text;
        case Value::Type::Flag: return v.number != 0 ? "TRUE" : "FALSE";
        case Value::Type::Int:
        case Value::Type::UInt:
        case Value::Type::Clip: return std::to_string(v.number);
        case Value::Type::Time: return IsoTime(static_cast<uint32_t>(v.number));
        case Value::Type::Vector: {
            std::string text;
            for (const Value& e : v.elements) text += (text.empty() ? "" : ", ") + TextOf(e);
            return text;
        }
    }
    return "";
}

// The heading pairs (heading, count, heading, count, ...) over the parts.
std::vector<std::pair<std::string, std::vector<std::string>>> Parts(const Value& headings, const Value* parts) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    const std::vector<Value>& h = headings.elements;
    size_t next = 0;
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        const int64_t count = h[i + 1].type == Value::Type::Int ? h[i + 1].number : 0;
        std::vector<std::string> list;
        for (int64_t k = 0; k < count && parts != nullptr && next < parts->elements.size(); ++k)
            list.push_back(TextOf(parts->elements[next++]));
        out.emplace_back(TextOf(h[i]), std::move(list));
    }
    return out;
}

const Value* Find(const std::vector<Property>& all, const char* name) {
    for (const Property& p : all)
        if (p.name == name) return &p.value;
    return nullptr;
}

// The item of one property, typed by its value; false for none (a time
// that is never).
bool ItemOf(const Property& p, const std::vector<Property>& all, PropertyItem& item) {
    const Value& v = p.value;
    if (p.name == kHeadingPairs) {
        item.kind = Kind::Parts;
        item.parts = Parts(v, Find(all, kDocumentParts));
        return true;
    }
    switch (v.type) {
        case Value::Type::Flag: item.kind = Kind::Flag; break;
        case Value::Type::Int:
        case Value::Type::UInt: item.kind = Kind::Number; break;
        case Value::Type::Clip:
            item.kind = Kind::Bytes;
            item.data = v.data;
            break;
        case Value::Type::Time: {
            const auto stored =
                static_cast<uint32_t>((static_cast<uint64_t>(v.number) + kFiletimeTo1970) & 0xFFFFFFFFu);
            if (p.name == kEditingDuration) {
                item.kind = Kind::Duration;
                item.number = stored;
                return true;
            }
            if (stored == 0) return false;  // a FILETIME of 0: never (printed, saved)
            item.kind = Kind::Time;
            item.text = TextOf(v);
            return true;
        }
        default:
            item.kind = Kind::Text;
            item.text = TextOf(v);
            return true;
    }
    item.number = v.number;
    // The code page is a 16-bit number, often stored signed (65001 as -535).
    if (p.name == kCodePage && v.type == Value::Type::Int) item.number = static_cast<uint16_t>(v.number);
    return true;
}

size_t Rank(const std::string& name) {
    for (size_t i = 0; i < std::size(kKnown); ++i)
        if (name == kKnown[i].gsfName) return i;
    return std::size(kKnown);
}

}  // namespace

std::string DurationText(int64_t seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

PropertySet ReadPropertySet(const std::string& key, const std::vector<uint8_t>& bytes) {
    PropertySet set{key, {}};
    if (bytes.empty()) return set;
    property_set::Properties read = property_set::Read(bytes);
    if (!read) return set;
    std::vector<Property>& all = *read;
    // Known properties in the table's order, then the others by name.
    std::sort(all.begin(), all.end(), [](const Property& a, const Property& b) {
        const size_t ra = Rank(a.name), rb = Rank(b.name);
        return ra != rb ? ra < rb : a.name < b.name;
    });
    const bool partsShown = Find(all, kHeadingPairs) != nullptr;
    for (const Property& p : all) {
        if (p.name == kDocumentParts && partsShown) continue;  // shown with its headings
        PropertyItem item;
        const size_t r = Rank(p.name);
        if (r < std::size(kKnown)) {
            item.key = kKnown[r].key;
            item.label = kKnown[r].label;
        } else {
            std::tie(item.key, item.label) = NamesOf(p.name);
        }
        if (ItemOf(p, all, item)) set.items.push_back(std::move(item));
    }
    return set;
}

std::vector<PropertySet> ReadPropertySets(const Document& document) {
    std::vector<PropertySet> sets;
    const std::pair<const char*, const char*> streams[] = {
        {"summaryInformation", "\005SummaryInformation"},
        {"documentSummaryInformation", "\005DocumentSummaryInformation"},
    };
    for (const auto& [key, stream] : streams) {
        // Real property sets take a few KB (a thumbnail at most some tens).
        constexpr size_t kLargest = 16u << 20;
        std::vector<uint8_t> bytes = document.ReadRootStream(stream, kLargest);
        if (bytes.empty()) continue;
        PropertySet set = ReadPropertySet(key, bytes);
        if (!set.items.empty()) sets.push_back(std::move(set));
    }
    return sets;
}

}  // namespace ppt7::host
