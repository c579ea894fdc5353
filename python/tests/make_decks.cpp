// ppt7_python_decks: writes the decks the Python tests read into a directory.
//
//   ppt7_python_decks DIR
//
//   stream.ppt    a bare presentation stream of three one-line slides
//   lecture.ppt   a compound file with properties: 40 slides, a title and
//                 two points each
//   damaged.ppt   lecture.ppt with its presentation stream cut at 60%
//   later.ppt     a compound file whose "PowerPoint Document" is of a later
//                 PowerPoint
//   salvaged.ppt  a compound file of five slides, the third damaged (the
//                 reading goes past it: that slide is lost)
#include <cstdio>
#include <string>

#include "support/deck_builder.h"

using namespace ppt7::test;

namespace {

TextFramePlan Text(const std::string& text, const Rect& rect) {
    TextFramePlan t;
    t.text = text;
    t.rect = rect;
    return t;
}

PresentationPlan Slides(int count, bool withPoints) {
    PresentationPlan plan;
    plan.slides.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SlidePlan& slide = plan.slides[static_cast<size_t>(i)];
        slide.identifier = 256 + static_cast<uint32_t>(i);
        std::string n = std::to_string(i + 1);
        slide.body = [n, withPoints](StreamWriter& w) {
            TextBox(w, Text(withPoints ? "Slide " + n : "Slide " + n + " alone", Rect{288, 288, 5472, 864}));
            if (withPoints) TextBox(w, Text("Point " + n + "a\rPoint " + n + "b", Rect{288, 1152, 5472, 3744}));
        };
    }
    return plan;
}

bool Write(const std::string& path, const Bytes& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    bool ok = out != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out != nullptr && std::fclose(out) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "ppt7_python_decks: cannot write %s\n", path.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ppt7_python_decks DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    PropertyPlan properties;
    properties.title = "A lecture";
    properties.author = "The Python tests";
    Bytes lecture = BuildPresentation(Slides(40, true));
    Bytes cut(lecture.begin(), lecture.begin() + static_cast<long>(lecture.size() * 6 / 10));
    const Bytes later = {0x0F, 0x00, 0xE8, 0x03, 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    bool ok = Write(dir + "/stream.ppt", BuildPresentation(Slides(3, false))) &&
              Write(dir + "/lecture.ppt", BuildCompoundFile(lecture, &properties)) &&
              Write(dir + "/damaged.ppt", BuildCompoundFile(cut, &properties)) &&
              Write(dir + "/later.ppt", BuildCompoundFile(later)) &&
              Write(dir + "/salvaged.ppt", BuildCompoundFile(BuildWithDamagedSlide(Slides(5, true), 2)));
    return ok ? 0 : 1;
}
