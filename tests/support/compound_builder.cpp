// Compound files for the tests, written with libgsf: the presentation stream
// and, when asked for, the summary property set.
#include <gsf/gsf.h>

#include <mutex>
#include <stdexcept>

#include "ppt7/filter.h"
#include "support/deck_builder.h"

namespace ppt7::test {

namespace {

// Builds compound files and bare property sets in memory with libgsf. Both builders start libgsf
// once per process through a once_flag, write into a memory sink, close it and hand it to
// TakeBytes, which copies the bytes and drops the reference. Within a compound file WriteChild
// opens, fills and closes one stream before the next begins. The root is closed before the bytes
// are taken, because libgsf writes the file's directory at that point.
void EnsureGsf() {
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Takes the bytes of a memory output and releases it.
Bytes TakeBytes(GsfOutput* out) {
    auto* memory = GSF_OUTPUT_MEMORY(out);
    const guint8* data = gsf_output_memory_get_bytes(memory);
    gsf_off_t size = gsf_output_size(out);
    Bytes bytes;
    // The bytes belong to the output, so they are copied before the unref; an output without data
    // gives an empty result.
    if (data && size > 0) bytes.assign(data, data + size);
    g_object_unref(out);
    return bytes;
}

void Insert(GsfDocMetaData* meta, const char* name, const std::string& value) {
    if (value.empty()) return;
    auto* v = g_new0(GValue, 1);
    g_value_init(v, G_TYPE_STRING);
    g_value_set_string(v, value.c_str());
    // The metadata takes over both the name and the value, hence the g_strdup and no free here.
    gsf_doc_meta_data_insert(meta, g_strdup(name), v);
}

void WriteProperties(GsfOutput* out, const PropertyPlan& p) {
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    Insert(meta, GSF_META_NAME_TITLE, p.title);
    Insert(meta, GSF_META_NAME_SUBJECT, p.subject);
    Insert(meta, GSF_META_NAME_CREATOR, p.author);
    Insert(meta, GSF_META_NAME_KEYWORDS, p.keywords);
    Insert(meta, GSF_META_NAME_DESCRIPTION, p.comments);
    Insert(meta, GSF_META_NAME_TEMPLATE, p.template_);
    Insert(meta, GSF_META_NAME_LAST_SAVED_BY, p.lastAuthor);
    Insert(meta, GSF_META_NAME_REVISION_COUNT, p.revision);
    bool ok = gsf_doc_meta_data_write_to_msole(meta, out, FALSE);
    // Released before the throw, so a failed write does not leak it.
    g_object_unref(meta);
    if (!ok) throw std::runtime_error("libgsf could not write the property set");
}

void WriteChild(GsfOutfile* root, const char* name, const std::function<void(GsfOutput*)>& write) {
    GsfOutput* child = gsf_outfile_new_child(root, name, FALSE);
    if (!child) throw std::runtime_error("libgsf could not add a stream");
    write(child);
    gsf_output_close(child);
    g_object_unref(child);
}

}  // namespace

Bytes BuildCompoundFile(const Bytes& stream, const PropertyPlan* properties,
                        const std::vector<std::pair<std::string, Bytes>>& streams) {
    EnsureGsf();
    GsfOutput* sink = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(sink);
    WriteChild(root, KX_STREAM_NAME, [&](GsfOutput* out) {
        // An empty stream is still added as a child of length zero.
        if (!stream.empty()) gsf_output_write(out, stream.size(), stream.data());
    });
    if (properties)
        WriteChild(root, KX_PROPERTY_STREAM_NAME, [&](GsfOutput* out) { WriteProperties(out, *properties); });
    for (const auto& entry : streams) {
        const Bytes& bytes = entry.second;  // (a structured binding is not captured by clang 14)
        WriteChild(root, entry.first.c_str(),
                   [&](GsfOutput* out) { gsf_output_write(out, bytes.size(), bytes.data()); });
    }
    gsf_output_close(GSF_OUTPUT(root));  // closes the sink too
    // The sink survives the root through its own reference, which TakeBytes releases.
    g_object_unref(root);
    return TakeBytes(sink);
}

Bytes BuildPropertySet(const PropertyPlan& properties) {
    EnsureGsf();
    GsfOutput* sink = gsf_output_memory_new();
    WriteProperties(sink, properties);
    gsf_output_close(sink);
    return TakeBytes(sink);
}

}  // namespace ppt7::test
