// The name of a slide, for the PDF outline and the viewer (the slide
// model's title rule), and a frame's text on one line, runs of white space
// made one space.
#pragma once

#include <string>
#include <variant>

#include "ppt7/host/slide_model.h"
#include "ppt7/host/slide_title.h"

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

// The slide's name (host::Slide::Title: the one rule of every output).
inline std::string SlideTitle(const host::Slide& slide) { return host::SlideTitle(slide, nullptr); }

}  // namespace ppt7::render
