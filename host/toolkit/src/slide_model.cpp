// Small helpers of the slide model: paragraph, frame and title text, and the
// names of codes.
#include "ppt7/host/slide_model.h"

#include "ppt7/host/slide_title.h"

namespace ppt7::host {

// Supplies shared default formats, joins run texts into paragraph and frame text, forwards title
// lookups to SlideTitle, and turns numeric codes into fixed words. Each default format is a
// function-local static, built on the first call and then handed out as a shared pointer to const,
// so callers share one object and cannot change it through that pointer. The name functions are
// switches without state that return string literals, so a result is never freed.
std::shared_ptr<const RunFormat> Run::DefaultRunFormat() {
    static const auto shared = std::make_shared<const RunFormat>();
    return shared;
}

std::shared_ptr<const ParagraphFormat> Paragraph::DefaultFormat() {
    static const auto shared = std::make_shared<const ParagraphFormat>();
    return shared;
}

std::string Paragraph::Text() const {
    std::string text;
    for (const Run& run : runs) text += run.text;
    return text;
}

// The newline goes in only once some text exists, so leading empty paragraphs leave no trace but
// later ones do: "", "a", "", "b" gives "a\n\nb".
std::string TextFrame::Text() const {
    std::string text;
    for (const Paragraph& p : paragraphs) {
        if (!text.empty()) text += '\n';
        for (const Run& run : p.runs) text += run.text;
    }
    return text;
}

std::string Slide::Title() const { return SlideTitle(*this, nullptr); }
std::string Slide::Title(TitleSource* source) const { return SlideTitle(*this, source); }

const char* AlignmentName(uint32_t hostAlignment) {
    switch (hostAlignment) {
        case 2: return "right";
        case 3: return "centre";
        case 4: return "justify";
        default: return "left";
    }
}

// Code 4 has no case and reads "other", while 5 reads "none".
const char* PenStyleName(uint32_t style) {
    switch (style) {
        case 0: return "solid";
        case 1: return "dash";
        case 2: return "dot";
        case 3: return "dash-dot";
        case 5: return "none";
        default: return "other";
    }
}

const char* LineEndName(uint32_t code) {
    switch (code) {
        case KX_LINE_END_NONE: return "none";
        case KX_LINE_END_ARROW: return "arrow";
        default: return "other";
    }
}

const char* BrushStyleName(uint32_t style) {
    switch (style) {
        case 0: return "solid";
        case 1: return "none";
        case 3: return "pattern";
        case 6: return "shaded";
        case 7: return "plain";
        case 8: return "picture";
        default: return "other";
    }
}

const char* TabKindName(uint32_t kind) {
    switch (kind) {
        case 2: return "centre";
        case 3: return "right";
        case 4: return "decimal";
        default: return "left";
    }
}

}  // namespace ppt7::host
