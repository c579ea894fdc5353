// The property-set reader of the POSIX build: one stream read with
// gsf_doc_meta_data_read_from_msole, each libgsf value handed on as a
// property_set::Value.
#include <gsf/gsf.h>

#include <cstring>

#include "document_properties_set.h"

namespace ppt7::host::property_set {

namespace {

constexpr uint8_t kSummaryId[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                    0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
constexpr uint8_t kDocumentId[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                     0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr uint8_t kUserId[16] = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

// libgsf reads a section of a format it does not know as a user-defined
// one, and prints its format identifier to standard output as it does (into
// the JSON of `ppt7 json`): such a section is handed to it as user-defined.
std::vector<uint8_t> WithKnownFormats(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out = bytes;
    if (out.size() < 28) return out;
    const uint32_t sections = out[24] | (out[25] << 8) | (out[26] << 16) | (static_cast<uint32_t>(out[27]) << 24);
    for (size_t i = 0; i < sections && i < 100 && 28 + 20 * (i + 1) <= out.size(); ++i) {
        uint8_t* id = out.data() + 28 + 20 * i;
        if (std::memcmp(id, kSummaryId, 16) != 0 && std::memcmp(id, kDocumentId, 16) != 0 &&
            std::memcmp(id, kUserId, 16) != 0)
            std::memcpy(id, kUserId, 16);
    }
    return out;
}

Value ValueOf(const GValue* v) {
    Value out;
    if (G_VALUE_HOLDS_STRING(v)) {
        const char* text = g_value_get_string(v);
        out.text = text != nullptr ? text : "";
    } else if (G_VALUE_HOLDS_BOOLEAN(v)) {
        out.type = Value::Type::Flag;
        out.number = g_value_get_boolean(v) ? 1 : 0;
    } else if (G_VALUE_HOLDS_INT(v)) {
        out.type = Value::Type::Int;
        out.number = g_value_get_int(v);
    } else if (G_VALUE_HOLDS_UINT(v)) {
        out.type = Value::Type::UInt;
        out.number = g_value_get_uint(v);
    } else if (VAL_IS_GSF_TIMESTAMP(v)) {
        const auto* ts = static_cast<const GsfTimestamp*>(g_value_get_boxed(v));
        out.type = Value::Type::Time;
        out.number = ts != nullptr ? static_cast<uint32_t>(ts->timet) : 0;
    } else if (G_VALUE_HOLDS(v, GSF_TYPE_CLIP_DATA)) {
        auto* clip = static_cast<GsfClipData*>(g_value_get_object(v));
        GsfBlob* blob = clip != nullptr ? gsf_clip_data_get_data_blob(clip) : nullptr;
        out.type = Value::Type::Clip;
        out.number = blob != nullptr ? static_cast<int64_t>(gsf_blob_get_size(blob)) : 0;
        if (blob != nullptr) g_object_unref(blob);
    } else if (VAL_IS_GSF_DOCPROP_VECTOR(v)) {
        // (The libgsf of Debian 12 exports only the GValueArray form.)
        out.type = Value::Type::Vector;
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        if (GValueArray* array = gsf_value_get_docprop_varray(v))
            for (guint i = 0; i < array->n_values; ++i) out.elements.push_back(ValueOf(&array->values[i]));
        G_GNUC_END_IGNORE_DEPRECATIONS
    } else {
        // 64-bit and 8-bit integers, floats: as GLib writes them.
        out.type = Value::Type::Other;
        char* s = g_strdup_value_contents(v);
        out.text = s != nullptr ? s : "";
        g_free(s);
    }
    return out;
}

}  // namespace

Properties Read(const std::vector<uint8_t>& stream) {
    std::vector<Property> out;
    const std::vector<uint8_t> bytes = WithKnownFormats(stream);
    GsfInput* input = gsf_input_memory_new(bytes.data(), static_cast<gsf_off_t>(bytes.size()), FALSE);
    if (input == nullptr) return std::nullopt;
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    GError* error = gsf_doc_meta_data_read_from_msole(meta, input);
    g_object_unref(input);
    if (error != nullptr) {
        g_error_free(error);
        g_object_unref(meta);
        return std::nullopt;
    }
    gsf_doc_meta_data_foreach(
        meta,
        [](gpointer name, gpointer prop, gpointer user) {
            const GValue* value = gsf_doc_prop_get_val(static_cast<GsfDocProp*>(prop));
            if (value != nullptr)
                static_cast<std::vector<Property>*>(user)->push_back({static_cast<const char*>(name), ValueOf(value)});
        },
        &out);
    g_object_unref(meta);
    return out;
}

}  // namespace ppt7::host::property_set
