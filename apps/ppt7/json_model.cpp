// The slide model as JSON values.
#include "json_model.h"

#include "ppt7/host/slide_title.h"
#include "ppt7/host/text_decoder.h"
#include "thumbnail_file.h"

namespace ppt7::cli {

using namespace ppt7::host;

// A colour without an rgb value becomes JSON null, so the member that holds it is present either
// way.
Json ToJson(const Colour& colour) { return colour.rgb ? Json(HexColour(*colour.rgb)) : Json(nullptr); }

Json ToJson(const Rect& r) { return Json::array({r.left, r.top, r.right, r.bottom}); }

namespace {
Json PointJson(const Point& p) { return Json::array({p.x, p.y}); }

// The unit says how to read the number: with "lines/240" a value of 360 is one and a half lines.
Json SpacingJson(const Spacing& s) { return Json{{"unit", s.relative ? "lines/240" : "absolute"}, {"value", s.value}}; }

// How the points of a list are joined (docs/json.md, Shape).
const char* PointListKindName(uint32_t kind) {
    // A kind that is neither of the two named falls to "straight", so an unknown code is not
    // reported as such.
    switch (kind) {
        case KX_POINTS_OPEN: return "open";
        case KX_POINTS_BEZIER: return "bezier";
        default: return "straight";
    }
}

const char* TransformKind(uint32_t flags) {
    // The whole value is compared, not single bits, so a combination that equals none of these
    // constants becomes "other". ToJson(Transform) writes the raw flags next to this name, which
    // keeps such a value readable.
    switch (flags) {
        case KX_TRANSFORM_RESET: return "reset";
        case KX_TRANSFORM_TURN: return "turn";
        case KX_TRANSFORM_SCALE_X: return "scale-x";
        case KX_TRANSFORM_SCALE_XY: return "scale";
        case KX_TRANSFORM_OFFSET_SCALE: return "offset-scale";
        default: return "other";
    }
}
}  // namespace

Json ToJson(const Transform& t) {
    Json j{{"kind", TransformKind(t.flags)}, {"flags", t.flags}, {"origin", PointJson(t.origin)}};
    // The offset needs an exact match of the flags, while the members below each go by their own
    // bits. Flags with both 0x10 and 0x20 set give both scales; with 0x10 alone there is only
    // "xScale".
    if (t.flags == KX_TRANSFORM_OFFSET_SCALE) j["offset"] = PointJson(t.offset);
    // A scale stays a pair, numerator then denominator. Nothing is divided here, so the ratio is
    // exact and a denominator of zero passes through as it is.
    if (t.flags & 0x10) j["xScale"] = Json::array({t.xScaleNum, t.xScaleDen});
    if (t.flags & 0x20) j["yScale"] = Json::array({t.yScaleNum, t.yScaleDen});
    if (t.flags & KX_TRANSFORM_TURN) j["angle"] = t.angle;
    return j;
}

Json ToJson(const Pen& pen) {
    return Json{{"style", PenStyleName(pen.style)}, {"width", pen.width}, {"colour", ToJson(pen.colour)}};
}

Json ToJson(const Brush& brush) {
    Json j{{"style", BrushStyleName(brush.style)}};
    // For other styles the member is absent, which differs from a "colour" of null: that one comes
    // from a colour without an rgb value.
    if (brush.style == 0 || brush.style == 3 || brush.style == 6) j["colour"] = ToJson(brush.colour);
    if (brush.background) j["background"] = ToJson(*brush.background);
    if (brush.pattern) {
        Json rows = Json::array();
        // The JSON library stores a uint8_t as a number, so each row comes out as 0 to 255 and not
        // as a character.
        for (uint8_t row : brush.pattern->rows) rows.push_back(row);
        j["pattern"] = rows;
    }
    if (brush.gradient) {
        const auto& g = *brush.gradient;
        // Shape 2 alone is "centred"; every other value counts as "linear".
        j["shading"] = Json{{"shape", g.shape == 2 ? "centred" : "linear"},
                            {"focus", Json::array({g.horizontalFocus, g.verticalFocus})},
                            {"angle", g.angle}};
    }
    if (brush.style == 8) j["picture"] = brush.pictureTag;
    return j;
}

namespace {
// An object's type, then where it comes from and what it is for.
Json Head(const char* type, const ObjectRole& role) {
    // The ordered JSON type keeps members as they were inserted, so "type" comes first in each
    // object built on this. "master" and "placeholder" are left out when they do not apply.
    Json j{{"type", type}};
    if (role.fromMaster()) j["master"] = role.master;
    if (!role.placeholder.empty()) j["placeholder"] = role.placeholder;
    return j;
}
}  // namespace

Json ToJson(const Shape& s) {
    Json j = Head("shape", s.role);
    j["geometry"] = s.geometry;
    // Shapes drawn as points or lines have no rectangle of their own in the output, unless they
    // are part of a path: inPath adds "rect" whatever the geometry is.
    if (s.geometry == "rectangle" || s.geometry == "ellipse" || s.geometry == "rounded-rectangle" ||
        s.geometry == "arc" || s.inPath)
        j["rect"] = ToJson(s.rect);
    if (s.geometry == "rounded-rectangle") j["corner"] = Json::array({s.cornerWidth, s.cornerHeight});
    if (s.geometry == "arc") {
        j["start"] = s.arcStart;
        j["end"] = s.arcEnd;
        j["clockwise"] = s.arcNegative;
    }
    // Each list keeps its own kind, so one outline can join straight and Bezier pieces. "closed"
    // is written only together with an outline.
    if (!s.pointLists.empty()) {
        Json lists = Json::array();
        for (const PointList& list : s.pointLists) {
            Json points = Json::array();
            for (const Point& p : list.points) points.push_back(PointJson(p));
            lists.push_back(Json{{"kind", PointListKindName(list.kind)}, {"points", points}});
        }
        j["outline"] = lists;
        j["closed"] = s.closed;
    }
    if (!s.lines.empty()) {
        Json lines = Json::array();
        for (const LineItem& l : s.lines) lines.push_back(Json::array({PointJson(l.from), PointJson(l.to)}));
        j["lines"] = lines;
    }
    if (s.pathTransform) j["pathTransform"] = ToJson(*s.pathTransform);
    j["pen"] = ToJson(s.pen);
    // The raw codes go out beside the names, so a reader need not depend on the wording of
    // LineEndName.
    if (s.lineEnds.any())
        j["lineEnds"] = Json{{"start", LineEndName(s.lineEnds.start)},
                             {"end", LineEndName(s.lineEnds.end)},
                             {"codes", Json::array({s.lineEnds.start, s.lineEnds.end})}};
    j["brush"] = ToJson(s.brush);
    // The order of the list is kept, since turning and then moving gives another result than
    // moving and then turning.
    if (!s.transform.empty()) {
        Json t = Json::array();
        for (const Transform& e : s.transform) t.push_back(ToJson(e));
        j["transform"] = t;
    }
    return j;
}

Json ToJson(const Picture& picture) {
    const PictureEvent& p = picture.source;
    Json j = Head("picture", picture.role);
    j["use"] = p.fill ? "fill" : "shape";
    j["tag"] = p.tag;
    // A picture used as a fill has no frame, size, crop or visible part in the output; "data" and
    // "pictureType" follow for both uses.
    if (!p.fill) {
        j["frame"] = ToJson(p.placement);
        j["size"] = Json::array({p.frameWidth, p.frameHeight});
        j["crop"] = Json{{"left", p.cropLeft}, {"top", p.cropTop}, {"right", p.cropRight}, {"bottom", p.cropBottom}};
        j["visible"] = Json::array({p.visibleWidth, p.visibleHeight});
    }
    // This tells where the picture's bytes lie, not the bytes themselves, which keeps the JSON
    // small.
    j["data"] = Json{{"stream", p.streamName}, {"offset", p.dataPosition}, {"length", p.dataLength}};
    j["pictureType"] = picture.type;
    return j;
}

namespace {
Json RunJson(const Run& run) {
    // The format is read without a test, so every run that gets here must have one.
    const RunFormat& f = *run.format;
    Json j{{"text", run.text}, {"font", f.font}, {"charSet", TextDecoder::CharSetName(f.charSet)}};
    // A whole size is written as an integer and any other as a fraction: 192 eighths give 24, 196
    // give 24.5.
    if (f.sizeEighths % 8 == 0)
        j["size"] = f.sizeEighths / 8;
    else
        j["size"] = f.sizeEighths / 8.0;
    j["bold"] = f.bold;
    j["italic"] = f.italic;
    j["underline"] = f.underline;
    j["shadow"] = f.shadow;
    // These two appear only when true, unlike the four flags above; a missing member means false.
    if (f.superscript) j["superscript"] = true;
    if (f.subscript) j["subscript"] = true;
    j["colour"] = ToJson(f.colour);
    return j;
}
}  // namespace

Json ParagraphJson(const Paragraph& paragraph) {
    // As with a run, the paragraph's format must be set before this is called.
    const ParagraphFormat& p = *paragraph.format;
    Json pj{{"alignment", AlignmentName(p.alignment)},
            {"indent", Json::array({p.indentFirst, p.indentSecond})},
            {"lineSpacing", SpacingJson(p.lineSpacing)},
            {"spaceBefore", SpacingJson(p.spaceBefore)},
            {"spaceAfter", SpacingJson(p.spaceAfter)}};
    if (p.bullet) {
        const Bullet& b = *p.bullet;
        // The division by 8.0 makes the bullet's size a floating-point number even when it is
        // whole: 192 eighths print as 24.0, where a run prints 24.
        pj["bullet"] = Json{{"char", b.text},
                            {"code", b.code},
                            {"font", b.font},
                            {"size", b.sizeEighths / 8.0},
                            {"colour", ToJson(b.colour)},
                            {"indentDelta", b.indentDelta}};
    }
    // With neither runs nor an emptyLine format this array stays empty, but "runs" is still
    // written.
    Json runs = Json::array();
    for (const Run& run : paragraph.runs) runs.push_back(RunJson(run));
    // An empty paragraph: one run without text, in the format of its line.
    if (paragraph.runs.empty() && p.emptyLine) runs.push_back(RunJson(Run{"", p.emptyLine}));
    pj["runs"] = runs;
    return pj;
}

// JsonWriter prints this object without its closing brace and appends "paragraphs" itself. A
// member added here therefore reaches both the streamed and the complete form, while one added
// after the paragraphs in ToJson(TextFrame) would reach only the complete one.
Json FrameHeadJson(const TextFrame& frame) {
    Json j = Head("text", frame.role);
    j["rect"] = ToJson(frame.rect);
    j["flags"] = frame.flags;
    if (frame.turn) j["turn"] = ToJson(*frame.turn);
    if (!frame.tabs.empty()) {
        Json tabs = Json::array();
        for (const auto& t : frame.tabs) tabs.push_back(Json{{"position", t.position}, {"kind", TabKindName(t.kind)}});
        j["tabs"] = tabs;
    }
    return j;
}

Json ToJson(const TextFrame& frame) {
    Json j = FrameHeadJson(frame);
    Json paragraphs = Json::array();
    for (const Paragraph& p : frame.paragraphs) paragraphs.push_back(ParagraphJson(p));
    j["paragraphs"] = paragraphs;
    return j;
}

Json SlideHeadJson(const Slide& slide) {
    Json palette = Json::array();
    for (const Rgb& c : slide.palette) palette.push_back(HexColour(c));
    // Title() gets the address of source, so that the title and the account of where it came from
    // are taken from the same call.
    host::TitleSource source = host::TitleSource::Number;
    std::string title = slide.Title(&source);
    Json j{{"number", slide.number},
           {"title", title},
           {"titleSource", host::TitleSourceName(source)},
           {"frame", ToJson(slide.frame)},
           {"background", Json{{"colour", ToJson(slide.background)}, {"brush", ToJson(slide.backgroundBrush)}}},
           {"palette", palette}};
    if (slide.master) {
        j["master"] = slide.master->id;
        // Position 0 is left out, so a slide with "master" but no "masterAt" stands for 0.
        if (slide.masterAt != 0) j["masterAt"] = slide.masterAt;
    }
    return j;
}

namespace {
Json ObjectsJson(const std::vector<SlideObject>& objects) {
    Json j = Json::array();
    // The visitor picks the ToJson overload for the type each object holds, so a new alternative
    // of SlideObject needs an overload of its own.
    for (const SlideObject& object : objects) std::visit([&](const auto& o) { j.push_back(ToJson(o)); }, object);
    return j;
}
}  // namespace

Json SlideTailJson(const Slide& slide) {
    // It starts as an object and not as null because ToJson(Slide) passes it to update(), which
    // accepts only objects.
    Json j = Json::object();
    if (!slide.masterFields.empty()) j["masterFields"] = ObjectsJson(slide.masterFields);
    return j;
}

Json ToJson(const Slide& slide) {
    // Head, objects, tail: JsonWriter::OnSlide writes the same order by hand, and a change to one
    // must be made in the other.
    Json j = SlideHeadJson(slide);
    j["objects"] = ObjectsJson(slide.objects);
    j.update(SlideTailJson(slide));
    return j;
}

Json ToJson(const KeptMaster& master) {
    Json j{{"id", master.id}, {"objects", ObjectsJson(master.objects)}};
    if (!master.fields.empty()) j["fields"] = master.fields;
    return j;
}

Json ToJson(const std::vector<DocumentProperty>& properties) {
    Json j = Json::object();
    // Two properties of the same name share one member: the later text replaces the earlier.
    for (const DocumentProperty& p : properties) j[p.name] = p.text;
    return j;
}

Json ToJson(const std::vector<FontUse>& fonts) {
    // An array keeps two uses of one font name apart when their character sets differ.
    Json j = Json::array();
    for (const FontUse& f : fonts)
        j.push_back(Json{{"name", f.name}, {"charSet", TextDecoder::CharSetName(f.charSet)}});
    return j;
}

namespace {
Json ItemJson(const PropertyItem& item) {
    // The kind decides the JSON type: a string for texts and times, a number for numbers and
    // durations, true or false for flags, an object for bytes and parts. Of bytes only the count
    // is written, never the content.
    switch (item.kind) {
        case PropertyItem::Kind::Text:
        case PropertyItem::Kind::Time: return item.text;
        case PropertyItem::Kind::Number:
        case PropertyItem::Kind::Duration: return item.number;
        case PropertyItem::Kind::Flag: return item.number != 0;
        case PropertyItem::Kind::Bytes: {
            Json j{{"bytes", item.number}};
            // PowerPoint's picture of slide 1: its size, and the file of `ppt7 pictures`.
            if (std::optional<Thumbnail> thumbnail = ThumbnailOfItem(item)) {
                j["width"] = thumbnail->width;
                j["height"] = thumbnail->height;
                j["file"] = ThumbnailFileName();
            }
            return j;
        }
        case PropertyItem::Kind::Parts: {
            Json parts = Json::object();
            // A heading that occurs twice keeps the items of its last occurrence.
            for (const auto& [heading, items] : item.parts) parts[heading] = items;
            return parts;
        }
    }
    // Reached only by a kind outside the cases above, which becomes null.
    return nullptr;
}
}  // namespace

Json ToJson(const std::vector<PropertySet>& sets) {
    Json j = Json::object();
    for (const PropertySet& set : sets) {
        Json items = Json::object();
        for (const PropertyItem& item : set.items) items[item.key] = ItemJson(item);
        // A set without items still appears, as {}; a second set with the same key replaces the
        // first.
        j[set.key] = items;
    }
    return j;
}

}  // namespace ppt7::cli
