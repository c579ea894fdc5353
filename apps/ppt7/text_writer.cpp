// TextWriter: slides as plain UTF-8 text.
#include "text_writer.h"

namespace ppt7::cli {

void TextWriter::OnSlide(const host::Slide& slide) {
    std::string text;
    if (slideMarks_)
        text = "--- slide " + std::to_string(slide.number) + ": " + slide.Title() + " ---\n";
    else if (!first_)
        text += '\f';
    first_ = false;
    host::ForEachObject(slide, [&](const host::SlideObject& object) {
        const auto* frame = std::get_if<host::TextFrame>(&object);
        if (frame == nullptr || (!withMaster_ && frame->role.fromMaster())) return;
        for (const auto& paragraph : frame->paragraphs) {
            for (const auto& run : paragraph.runs) text += run.text;  // Paragraph::Text(), without a copy
            text += '\n';
        }
    });
    out_.Write(text);
}

}  // namespace ppt7::cli
