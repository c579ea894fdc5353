// The title of a slide, the same in every output (info, JSON, Python, the
// viewer, the PDF outline): the text of its own title placeholder, else the
// first line of its first text of its own, else "Slide N". Inline, so that
// the renderer module has it without the toolkit's library.
#pragma once

#include <algorithm>
#include <string>
#include <variant>

#include "ppt7/host/slide_model.h"

namespace ppt7::host {

namespace title_rule {

// Text on one line: tabs and line ends as spaces, runs of them as one, none
// at either end.
inline void AppendSpaced(std::string& out, const std::string& text) {
    for (char c : text) {
        bool space = c == '\n' || c == '\t' || c == ' ' || c == '\r';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
}
inline void TrimEnd(std::string& text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
}

}  // namespace title_rule

// "placeholder", "first-text", "number".
inline const char* TitleSourceName(TitleSource source) {
    switch (source) {
        case TitleSource::Placeholder: return "placeholder";
        case TitleSource::FirstText: return "first-text";
        case TitleSource::Number: break;
    }
    return "number";
}

// The slide's title by the one rule (Slide::Title), and where it came from
// in *source when not null.
inline std::string SlideTitle(const Slide& slide, TitleSource* source) {
    std::string first;
    for (const SlideObject& object : slide.objects) {
        const auto* text = std::get_if<TextFrame>(&object);
        if (text == nullptr || text->role.fromMaster()) continue;
        if (text->role.placeholder == "title") {
            std::string title;
            for (const Paragraph& p : text->paragraphs) {
                for (const Run& run : p.runs) title_rule::AppendSpaced(title, run.text);
                title_rule::AppendSpaced(title, " ");
            }
            title_rule::TrimEnd(title);
            if (title.empty()) continue;
            if (source != nullptr) *source = TitleSource::Placeholder;
            return title;
        }
        if (!first.empty()) continue;
        // The first line: a paragraph ends one, and so does a line break in it.
        for (const Paragraph& p : text->paragraphs) {
            std::string line;
            for (const Run& run : p.runs) line += run.text;
            size_t lines = 0;
            for (size_t at = 0; at <= line.size() && first.empty(); at = lines + 1) {
                lines = std::min(line.find('\n', at), line.size());
                title_rule::AppendSpaced(first, line.substr(at, lines - at));
                title_rule::TrimEnd(first);
            }
            if (!first.empty()) break;
        }
    }
    if (!first.empty()) {
        if (source != nullptr) *source = TitleSource::FirstText;
        return first;
    }
    if (source != nullptr) *source = TitleSource::Number;
    return "Slide " + std::to_string(slide.number);
}

}  // namespace ppt7::host
