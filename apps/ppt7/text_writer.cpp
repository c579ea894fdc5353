// TextWriter: slides as plain UTF-8 text.
#include "text_writer.h"

namespace ppt7::cli {

// Gathers the text of a slide's frames, a newline after each paragraph, and writes it slide by
// slide to an Output. TextWriter remembers whether a slide came before.
std::string SlideText(const host::Slide& slide, bool withMaster) {
    std::string text;
    host::ForEachObject(slide, [&](const host::SlideObject& object) {
        const auto* frame = std::get_if<host::TextFrame>(&object);
        if (frame == nullptr || (!withMaster && frame->role.fromMaster())) return;
        for (const auto& paragraph : frame->paragraphs) {
            for (const auto& run : paragraph.runs) text += run.text;  // Paragraph::Text(), without a copy
            text += '\n';
        }
    });
    return text;
}

void TextWriter::OnSlide(const host::Slide& slide) {
    std::string text;
    // Three slides get two form feeds, or three marks and no form feed.
    if (slideMarks_)
        text = "--- slide " + std::to_string(slide.number) + ": " + slide.Title() + " ---\n";
    else if (!first_)
        text += '\f';
    first_ = false;
    out_.Write(text + SlideText(slide, withMaster_));
}

}  // namespace ppt7::cli
