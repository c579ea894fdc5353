// The property-set reader of the POSIX build: one stream read with
// gsf_doc_meta_data_read_from_msole, each libgsf value handed on as a
// property_set::Value.
#include <gsf/gsf.h>

#include <cstdio>
#include <mutex>

#include "document_properties_set.h"

namespace ppt7::host::property_set {

namespace {

// libgsf prints the format identifier of a section it does not know to
// standard output with g_print (into the JSON of `ppt7 json`): while this
// thread reads a set, what it prints is dropped; other output goes where it
// went before.
thread_local bool reading = false;
GPrintFunc previousPrint = nullptr;

void Print(const gchar* text) {
    if (reading) return;
    if (previousPrint != nullptr)
        previousPrint(text);
    else
        std::fputs(text, stdout);
}

class QuietReading {
public:
    QuietReading() {
        static std::once_flag once;
        std::call_once(once, [] { previousPrint = g_set_print_handler(&Print); });
        reading = true;
    }
    ~QuietReading() { reading = false; }
    QuietReading(const QuietReading&) = delete;
    QuietReading& operator=(const QuietReading&) = delete;
};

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
        if (blob != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(gsf_blob_peek_data(blob));
            if (bytes != nullptr) out.data.assign(bytes, bytes + gsf_blob_get_size(blob));
            g_object_unref(blob);
        }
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

Properties Read(const std::vector<uint8_t>& bytes) {
    std::vector<Property> out;
    QuietReading quiet;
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
