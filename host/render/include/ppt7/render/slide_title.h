// The name of a slide, for the PDF outline and the viewer: the text of its
// own title placeholder, else of its first text frame of its own, else
// "Slide N"; one line, runs of white space made one space.
#pragma once

#include <string>
#include <variant>

#include "ppt7/host/slide_model.h"

namespace ppt7::render {

inline std::string FrameText(const host::TextFrame& frame) {
    std::string text;
    bool space = false;
    for (const host::Paragraph& p : frame.paragraphs) {
        for (const host::Run& run : p.runs)
            for (char c : run.text) {
                if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                    space = !text.empty();
                    continue;
                }
                if (space) text += ' ';
                space = false;
                text += c;
            }
        space = !text.empty();
    }
    return text;
}

inline std::string SlideTitle(const host::Slide& slide) {
    std::string first;
    for (const host::SlideObject& object : slide.objects) {
        const auto* frame = std::get_if<host::TextFrame>(&object);
        if (frame == nullptr || frame->role.fromMaster()) continue;
        std::string text = FrameText(*frame);
        if (text.empty()) continue;
        if (frame->role.placeholder == "title") return text;
        if (first.empty()) first = text;
    }
    return first.empty() ? "Slide " + std::to_string(slide.number) : first;
}

}  // namespace ppt7::render
