// Cuts of real presentations for the seed corpus (real_cuts.h).
#include "real_cuts.h"

#include <gsf/gsf.h>

#include <cstdio>

#include "ppt7/filter.h"
#include "record_tree.h"

namespace ppt7::fuzz {
namespace {

// Edits one parsed record tree in place to get several small streams: picture bytes are shortened
// once, then the slide list is refilled for each cut and the whole tree serialized again. The
// input streams are copied out of a compound file with libgsf, where a missing presentation stream
// means failure but a missing property set only an empty buffer.
constexpr uint32_t kList = 2000, kSlideListInstance = 10, kSlide = 1006;
constexpr uint32_t kPicture = 2012, kPictureBytes = 4033;
// What a picture keeps: enough for the bytes a reader sniffs a type from.
constexpr size_t kPictureKeep = 64;

// An empty child counts as read; on failure `out` may already be resized.
bool ReadChild(GsfInfile* root, const char* name, test::Bytes& out) {
    GsfInput* child = gsf_infile_child_by_name(root, name);
    if (child == nullptr) return false;
    const gsf_off_t size = gsf_input_size(child);
    out.resize(static_cast<size_t>(size));
    const bool ok = size == 0 || gsf_input_read(child, static_cast<size_t>(size), out.data()) != nullptr;
    g_object_unref(child);
    return ok;
}

}  // namespace

std::vector<RealCut> CutsOf(const test::Bytes& stream, const std::string& name) {
    RecordTree tree = ParseRecords(stream);
    // Compared before any edit, as shortened pictures would change the bytes.
    if (WriteRecords(tree) != stream) {
        std::fprintf(stderr, "make_seeds: %s does not read back as the same records; no cuts of it\n", name.c_str());
        return {};
    }
    ForEachRecord(tree.records, [](Record& r) {
        // WriteRecords takes an atom's length from its payload, so a 5000-byte picture is written
        // with length 64.
        if (!r.container && (r.type == kPicture || r.type == kPictureBytes) && r.payload.size() > kPictureKeep)
            r.payload.resize(kPictureKeep);
    });
    Record* slideList = FindContainer(tree.records, kList, kSlideListInstance);
    if (slideList == nullptr) return {};
    // A copy, because the loop below clears and refills the list it came from.
    const std::vector<Record> all = slideList->children;
    std::vector<size_t> slides;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].container && all[i].type == kSlide) slides.push_back(i);

    std::vector<RealCut> cuts;
    // One cut a slide, and one without slides (the environment and masters).
    for (size_t keep = 0; keep <= slides.size(); ++keep) {
        // With three slides, keep 0 to 2 gives slide1 to slide3, and keep 3 matches no slide.
        slideList->children.clear();
        for (size_t i = 0; i < all.size(); ++i) {
            const bool slide = all[i].container && all[i].type == kSlide;
            if (!slide || (keep < slides.size() && i == slides[keep])) slideList->children.push_back(all[i]);
        }
        const std::string which = keep < slides.size() ? "slide" + std::to_string(keep + 1) : "no_slides";
        cuts.push_back({name + "_" + which, WriteRecords(tree)});
    }
    return cuts;
}

bool ReadCompoundStreams(const std::string& path, test::Bytes& stream, test::Bytes& properties) {
    gsf_init();
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (input == nullptr) return false;
    GsfInfile* root = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (root == nullptr) return false;
    const bool ok = ReadChild(root, KX_STREAM_NAME, stream);
    properties.clear();
    // A failed read can leave a resized buffer, so it is emptied again.
    if (ok && !ReadChild(root, KX_PROPERTY_STREAM_NAME, properties)) properties.clear();
    g_object_unref(root);
    return ok;
}

}  // namespace ppt7::fuzz
