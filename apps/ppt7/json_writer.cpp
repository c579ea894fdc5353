// JsonWriter: the whole presentation as JSON, streamed.
#include "json_writer.h"

#include <algorithm>

namespace ppt7::cli {

// With its default handler the JSON library throws on invalid UTF-8, which would break off a
// document already half written. Line breaks inside strings come out escaped, so the output has
// real ones only where the writer puts them.
std::string Dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void JsonWriter::Write(const Json& value) { out_.Write(Dump(value)); }

void JsonWriter::Head(const Json& properties) {
    // The first call wins. Properties that arrive after the first slide are dropped, because
    // OnSlide has by then written the head with an empty object.
    if (headWritten_) return;
    headWritten_ = true;
    out_.Write("{\"format\":\"ppt7-json\",\"version\":3,\"file\":");
    Write(Json(file_));
    out_.Write(",\n\"properties\":");
    Write(properties);
    out_.Write(",\n\"documentProperties\":");
    Write(ToJson(propertySets_));
    // The array stays open here; Finish or FinishWithError closes it.
    out_.Write(",\n\"slides\":[");
}

void JsonWriter::OnProperties(const std::vector<host::DocumentProperty>& properties) { Head(ToJson(properties)); }

// An object's text without its closing brace, for the members that follow.
void JsonWriter::Open(const Json& object) {
    // The object needs at least one member, as callers go on with a comma: "{}" would turn into
    // "{,".
    std::string text = Dump(object);
    text.pop_back();
    out_.Write(text);
}

// The slide piece by piece, the text of each paragraph as it comes: the
// same bytes as Dump(ToJson(slide)), with no more than one paragraph's
// JSON values held at a time.
void JsonWriter::OnSlide(const host::Slide& slide) {
    Head(Json::object());
    // The separator goes before a slide, so no comma is left over after the last one, whenever the
    // reading ends.
    out_.Write(slidesWritten_++ == 0 ? "\n" : ",\n");
    Open(SlideHeadJson(slide));
    out_.Write(",\"objects\":[");
    bool first = true;
    for (const host::SlideObject& object : slide.objects) {
        if (!first) out_.Write(",");
        first = false;
        const auto* frame = std::get_if<host::TextFrame>(&object);
        if (frame == nullptr) {
            std::visit([&](const auto& o) { Write(ToJson(o)); }, object);
            continue;
        }
        Open(FrameHeadJson(*frame));
        out_.Write(",\"paragraphs\":[");
        for (size_t i = 0; i < frame->paragraphs.size(); ++i) {
            if (i != 0) out_.Write(",");
            Write(ParagraphJson(frame->paragraphs[i]));
        }
        out_.Write("]}");
    }
    out_.Write("]");
    const Json tail = SlideTailJson(slide);
    if (!tail.empty()) {
        std::string text = Dump(tail);  // {"masterFields":[...]}: its members after the objects
        // The tail's opening brace becomes the comma after the objects, and its closing brace ends
        // the slide: {"masterFields":[]} is written as ,"masterFields":[]}.
        text.front() = ',';
        out_.Write(text);
    } else {
        out_.Write("}");
    }
    // Many slides can share a master, so it is kept once by id; the shared pointer holds it alive
    // until the tail is written.
    if (slide.master && std::none_of(masters_.begin(), masters_.end(),
                                     [&](const auto& m) { return m->id == slide.master->id; }))
        masters_.push_back(slide.master);
}

// The kept masters the slides written show, in the order of their ids.
void JsonWriter::WriteMasters() {
    std::sort(masters_.begin(), masters_.end(), [](const auto& a, const auto& b) { return a->id < b->id; });
    out_.Write(",\n\"masters\":[");
    for (size_t i = 0; i < masters_.size(); ++i) {
        out_.Write(i == 0 ? "\n" : ",\n");
        Write(ToJson(*masters_[i]));
    }
    out_.Write(masters_.empty() ? "]" : "\n]");
    masters_.clear();
}

void JsonWriter::WriteMore(const Json& more) {
    for (const auto& [key, value] : more.items()) {
        out_.Write(",\n");
        // The key goes through the JSON library as well, which adds the quotes and any escapes.
        Write(Json(key));
        out_.Write(":");
        Write(value);
    }
}

void JsonWriter::Finish(const std::vector<host::FontUse>& fonts, int slideCount, const Json& more) {
    // A presentation that brought neither properties nor slides has no head yet; without this call
    // the tail would have nothing to close.
    Head(Json::object());
    out_.Write("\n]");
    WriteMasters();
    out_.Write(",\n\"fonts\":");
    Write(ToJson(fonts));
    out_.Write(",\n\"slideCount\":" + std::to_string(slideCount));
    WriteMore(more);
    out_.Write("}\n");
}

void JsonWriter::FinishWithError(const host::Error& error, const std::vector<host::FontUse>& fonts, const Json& more) {
    // The tail matches that of Finish, except that "error" takes the place of "slideCount". The
    // slides already written stay valid members of the document.
    Head(Json::object());
    out_.Write("\n]");
    WriteMasters();
    out_.Write(",\n\"fonts\":");
    Write(ToJson(fonts));
    Json e{{"kind", host::ErrorKindName(error.kind())}, {"message", error.detail()}};
    if (error.position()) e["position"] = *error.position();
    out_.Write(",\n\"error\":");
    Write(e);
    WriteMore(more);
    out_.Write("}\n");
}

}  // namespace ppt7::cli
