// The JSON form of the slide model (docs/json.md), one value at a time.
#pragma once

#include <nlohmann/json.hpp>

#include "ppt7/host/document_properties.h"
#include "ppt7/host/slide_model.h"

namespace ppt7::cli {

using Json = nlohmann::ordered_json;

Json ToJson(const host::Colour& colour);  // "#rrggbb" or null
Json ToJson(const host::Rect& rect);      // [left, top, right, bottom]
Json ToJson(const host::Transform& t);
Json ToJson(const host::Pen& pen);
Json ToJson(const host::Brush& brush);
Json ToJson(const host::Shape& shape);
Json ToJson(const host::Picture& picture);
Json ToJson(const host::TextFrame& frame);
Json ToJson(const host::Slide& slide);
// A kept master: {"id": n, "objects": [...], "fields": [...]}.
Json ToJson(const host::KeptMaster& master);
// The pieces a slide is written in as a stream (JsonWriter): ToJson(slide)
// is SlideHeadJson with "objects" added, then SlideTailJson's members;
// ToJson(frame) FrameHeadJson with "paragraphs" of ParagraphJson.
Json SlideHeadJson(const host::Slide& slide);
Json SlideTailJson(const host::Slide& slide);  // {"masterFields": [...]} or {}
Json FrameHeadJson(const host::TextFrame& frame);
Json ParagraphJson(const host::Paragraph& paragraph);
Json ToJson(const std::vector<host::DocumentProperty>& properties);
Json ToJson(const std::vector<host::FontUse>& fonts);
// {"summaryInformation": {...}, "documentSummaryInformation": {...}}
Json ToJson(const std::vector<host::PropertySet>& sets);

}  // namespace ppt7::cli
