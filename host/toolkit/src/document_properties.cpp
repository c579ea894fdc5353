// Document properties: the property sets of a compound file through
// gsf_doc_meta_data_read_from_msole, each property named and typed.
#include "ppt7/host/document_properties.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "ppt7/host/document.h"

namespace ppt7::host {

namespace {

using Kind = PropertyItem::Kind;

struct Known {
    const char* gsfName;
    const char* key;
    const char* label;
};

// The properties of both sets in the order they are shown, by libgsf's name.
// The heading pairs and the document parts become one item, "parts".
constexpr Known kKnown[] = {
    {GSF_META_NAME_TITLE, "title", "Title"},
    {GSF_META_NAME_SUBJECT, "subject", "Subject"},
    {GSF_META_NAME_CREATOR, "author", "Author"},
    {GSF_META_NAME_KEYWORDS, "keywords", "Keywords"},
    {GSF_META_NAME_DESCRIPTION, "comments", "Comments"},
    {GSF_META_NAME_TEMPLATE, "template", "Template"},
    {GSF_META_NAME_LAST_SAVED_BY, "lastAuthor", "Last author"},
    {GSF_META_NAME_REVISION_COUNT, "revision", "Revision"},
    {GSF_META_NAME_GENERATOR, "application", "Application"},
    {GSF_META_NAME_DATE_CREATED, "created", "Created"},
    {GSF_META_NAME_DATE_MODIFIED, "lastSaved", "Last saved"},
    {GSF_META_NAME_LAST_PRINTED, "lastPrinted", "Last printed"},
    {GSF_META_NAME_PRINT_DATE, "lastPrinted", "Last printed"},
    {GSF_META_NAME_EDITING_DURATION, "editingTime", "Editing time"},
    {GSF_META_NAME_PAGE_COUNT, "pages", "Pages"},
    {GSF_META_NAME_WORD_COUNT, "words", "Words"},
    {GSF_META_NAME_CHARACTER_COUNT, "characters", "Characters"},
    {GSF_META_NAME_SECURITY, "security", "Security"},
    {GSF_META_NAME_THUMBNAIL, "thumbnail", "Thumbnail"},
    {GSF_META_NAME_COMPANY, "company", "Company"},
    {GSF_META_NAME_MANAGER, "manager", "Manager"},
    {GSF_META_NAME_CATEGORY, "category", "Category"},
    {GSF_META_NAME_PRESENTATION_FORMAT, "presentationFormat", "Format"},
    {GSF_META_NAME_SLIDE_COUNT, "slides", "Slide count"},
    {GSF_META_NAME_NOTE_COUNT, "notes", "Notes"},
    {GSF_META_NAME_HIDDEN_SLIDE_COUNT, "hiddenSlides", "Hidden slides"},
    {GSF_META_NAME_MM_CLIP_COUNT, "multimediaClips", "Media clips"},
    {GSF_META_NAME_PARAGRAPH_COUNT, "paragraphs", "Paragraphs"},
    {GSF_META_NAME_LINE_COUNT, "lines", "Lines"},
    {GSF_META_NAME_BYTE_COUNT, "bytes", "Bytes"},
    {GSF_META_NAME_SCALE, "scaleCrop", "Scale crop"},
    {GSF_META_NAME_LINKS_DIRTY, "linksDirty", "Links dirty"},
    {GSF_META_NAME_HEADING_PAIRS, "parts", "Parts"},
    {GSF_META_NAME_LANGUAGE, "language", "Language"},
    {"msole:codepage", "codepage", "Code page"},
};

// Times come from libgsf as 32-bit Unix times taken from the stored
// FILETIME (100 ns since 1601) less the 11644473600 seconds to 1970, modulo
// 2^32. A duration is stored as a FILETIME too; adding the seconds back
// gives its length, for any duration under 136 years.
constexpr uint64_t kFiletimeTo1970 = 11644473600ull;

std::string IsoTime(uint32_t unixTime) {
    std::time_t t = static_cast<std::time_t>(unixTime);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buffer;
}

std::string Utf8(const char* text) { return text != nullptr ? text : ""; }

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

// The values of a vector property. (The libgsf of Debian 12 exports only
// the GValueArray form of a vector.)
std::vector<const GValue*> Elements(const GValue* value) {
    std::vector<const GValue*> out;
    if (value == nullptr || !VAL_IS_GSF_DOCPROP_VECTOR(value)) return out;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (GValueArray* array = gsf_value_get_docprop_varray(value))
        for (guint i = 0; i < array->n_values; ++i) out.push_back(&array->values[i]);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return out;
}

std::string TextOf(const GValue* v) {
    if (G_VALUE_HOLDS_STRING(v)) return Utf8(g_value_get_string(v));
    char* s = g_strdup_value_contents(v);
    std::string text = Utf8(s);
    g_free(s);
    return text;
}

// The heading pairs (heading, count, heading, count, ...) over the parts.
std::vector<std::pair<std::string, std::vector<std::string>>> Parts(const GValue* headings, const GValue* parts) {
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    std::vector<const GValue*> h = Elements(headings);
    std::vector<const GValue*> items = parts != nullptr ? Elements(parts) : std::vector<const GValue*>{};
    size_t next = 0;
    for (size_t i = 0; i + 1 < h.size(); i += 2) {
        int64_t count = G_VALUE_HOLDS_INT(h[i + 1]) ? g_value_get_int(h[i + 1]) : 0;
        std::vector<std::string> list;
        for (int64_t k = 0; k < count && next < items.size(); ++k) list.push_back(TextOf(items[next++]));
        out.emplace_back(TextOf(h[i]), std::move(list));
    }
    return out;
}

// The item of one property, typed by its value.
bool ItemOf(const std::string& gsfName, const GValue* v, GsfDocMetaData* meta, PropertyItem& item) {
    if (gsfName == GSF_META_NAME_HEADING_PAIRS) {
        GsfDocProp* parts = gsf_doc_meta_data_lookup(meta, GSF_META_NAME_DOCUMENT_PARTS);
        item.kind = Kind::Parts;
        item.parts = Parts(v, parts != nullptr ? gsf_doc_prop_get_val(parts) : nullptr);
        return true;
    }
    if (G_VALUE_HOLDS_STRING(v)) {
        item.kind = Kind::Text;
        item.text = Utf8(g_value_get_string(v));
    } else if (G_VALUE_HOLDS_BOOLEAN(v)) {
        item.kind = Kind::Flag;
        item.number = g_value_get_boolean(v) ? 1 : 0;
    } else if (G_VALUE_HOLDS_INT(v) || G_VALUE_HOLDS_UINT(v)) {
        item.kind = Kind::Number;
        item.number = G_VALUE_HOLDS_INT(v) ? g_value_get_int(v) : g_value_get_uint(v);
    } else if (VAL_IS_GSF_TIMESTAMP(v)) {
        const auto* ts = static_cast<const GsfTimestamp*>(g_value_get_boxed(v));
        if (ts == nullptr) return false;
        uint32_t stored = static_cast<uint32_t>((ts->timet + kFiletimeTo1970) & 0xFFFFFFFFu);
        if (gsfName == GSF_META_NAME_EDITING_DURATION) {
            item.kind = Kind::Duration;
            item.number = stored;
        } else {
            if (stored == 0) return false;  // a FILETIME of 0: never (printed, saved)
            item.kind = Kind::Time;
            item.text = IsoTime(ts->timet);
        }
    } else if (G_VALUE_HOLDS(v, GSF_TYPE_CLIP_DATA)) {
        auto* clip = static_cast<GsfClipData*>(g_value_get_object(v));
        GsfBlob* blob = clip != nullptr ? gsf_clip_data_get_data_blob(clip) : nullptr;
        item.kind = Kind::Bytes;
        item.number = blob != nullptr ? static_cast<int64_t>(gsf_blob_get_size(blob)) : 0;
        if (blob != nullptr) g_object_unref(blob);
    } else {
        item.kind = Kind::Text;
        item.text = TextOf(v);
    }
    return true;
}

struct Collect {
    GsfDocMetaData* meta;
    std::vector<std::pair<std::string, const GValue*>> all;
};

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
    GsfInput* input = gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (input == nullptr) return set;
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    GError* error = gsf_doc_meta_data_read_from_msole(meta, input);
    g_object_unref(input);
    if (error != nullptr) {
        g_error_free(error);
        g_object_unref(meta);
        return set;
    }
    Collect collect{meta, {}};
    gsf_doc_meta_data_foreach(
        meta,
        [](gpointer name, gpointer prop, gpointer user) {
            auto* c = static_cast<Collect*>(user);
            c->all.emplace_back(static_cast<const char*>(name), gsf_doc_prop_get_val(static_cast<GsfDocProp*>(prop)));
        },
        &collect);
    // Known properties in the table's order, then the others by name.
    auto rank = [](const std::string& name) {
        for (size_t i = 0; i < std::size(kKnown); ++i)
            if (name == kKnown[i].gsfName) return i;
        return std::size(kKnown);
    };
    std::sort(collect.all.begin(), collect.all.end(), [&rank](const auto& a, const auto& b) {
        size_t ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : a.first < b.first;
    });
    for (const auto& [name, value] : collect.all) {
        if (name == GSF_META_NAME_DOCUMENT_PARTS && gsf_doc_meta_data_lookup(meta, GSF_META_NAME_HEADING_PAIRS))
            continue;  // shown with its headings
        if (value == nullptr) continue;
        PropertyItem item;
        size_t r = rank(name);
        if (r < std::size(kKnown)) {
            item.key = kKnown[r].key;
            item.label = kKnown[r].label;
        } else {
            std::tie(item.key, item.label) = NamesOf(name);
        }
        if (ItemOf(name, value, meta, item)) set.items.push_back(std::move(item));
    }
    g_object_unref(meta);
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
