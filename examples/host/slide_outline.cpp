// slide_outline: a small host of the ppt7 toolkit. Prints, for each slide of
// a presentation, its number, how many shapes, pictures and text frames it
// holds, and the first line of its text.
//
//   slide_outline deck.ppt
#include <cstdio>
#include <exception>
#include <string>

#include <ppt7/host/document.h>
#include <ppt7/host/error.h>
#include <ppt7/host/filter_library.h>
#include <ppt7/host/reader.h>
#include <ppt7/host/slide_assembler.h>

namespace {

// Runs one presentation through the toolkit and prints a line per slide. main hangs the parts in a
// chain: the reader feeds the assembler, and the assembler calls the handler below, which prints
// at once. The handler keeps nothing between calls, so each line depends on its own slide alone.
class Outline : public ppt7::host::SlideHandler {
public:
    void OnProperties(const std::vector<ppt7::host::DocumentProperty>& properties) override {
        for (const auto& p : properties) std::printf("%s: %s\n", p.name.c_str(), p.text.c_str());
    }
    void OnSlide(const ppt7::host::Slide& slide) override {
        int shapes = 0, pictures = 0, frames = 0;
        std::string first;
        for (const auto& object : slide.objects) {
            // The objects are variants, so one of another kind matches none of the three tests and
            // is not counted.
            if (std::holds_alternative<ppt7::host::Shape>(object)) ++shapes;
            if (std::holds_alternative<ppt7::host::Picture>(object)) ++pictures;
            if (const auto* frame = std::get_if<ppt7::host::TextFrame>(&object)) {
                ++frames;
                // A frame whose first paragraph is empty leaves `first` empty, so the next frame
                // is tried, not that frame's second paragraph.
                if (first.empty() && !frame->paragraphs.empty()) first = frame->paragraphs.front().Text();
            }
        }
        std::printf("slide %d: %d shapes, %d pictures, %d text frames: %s\n", slide.number, shapes, pictures, frames,
                    first.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: slide_outline FILE\n");
        return 2;
    }
    try {
        auto library = ppt7::host::FilterLibrary::LoadDefault();
        auto document = ppt7::host::Document::Open(argv[1]);
        // Locals are destroyed in reverse order, so the handler outlives the assembler and the
        // reader built on it.
        Outline outline;
        ppt7::host::SlideAssembler assembler(outline);
        ppt7::host::Reader reader(library, assembler);
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "slide_outline: %s\n", e.what());
        return 1;
    }
    return 0;
}
