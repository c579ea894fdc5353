// The slide model: one slide at a time as plain values — its frame,
// background and palette, and its objects in drawing order: shapes, pictures
// and text frames with paragraphs and runs. Each object says whether it was
// drawn from the master and which placeholder it is (ObjectRole).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ppt7/host/colour.h"
#include "ppt7/host/events.h"

namespace ppt7::host {

// Where an object comes from and what it is for. Every object of a slide
// carries one.
struct ObjectRole {
    // "" for the slide's own objects; for those drawn from the master the
    // slide shows: "main" (the slide master), "title" (the title master, the
    // second master of the master list) or "other".
    std::string master;
    // Text frames: "title", "body" or "notes" by the text kind the frame
    // flags say (on slides and masters alike); "date", "slide-number" or
    // "footer" for the master's placeholders of those kinds; "" otherwise.
    std::string placeholder;
    bool fromMaster() const { return !master.empty(); }
};

struct Pen {
    uint32_t style = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 5 none
    uint32_t width = 0;
    Colour colour;
};

// The line ends of an open outline (a line, an arc, an open point list):
// the deck's line-end code at its first and its last point, KX_LINE_END_*
// (0 none; any other value is drawn as an arrowhead, which real decks show).
struct LineEnds {
    uint32_t start = 0, end = 0;
    bool any() const { return start != 0 || end != 0; }
    bool operator==(const LineEnds&) const = default;
};

struct Brush {
    uint32_t style = 0;  // 0 solid, 1 none, 3 pattern, 6 shaded, 7 plain, 8 picture
    Colour colour;
    std::optional<Colour> background;       // of a pattern or shading
    std::optional<PatternEvent> pattern;    // style 3
    std::optional<GradientEvent> gradient;  // style 6
    uint32_t pictureTag = 0;                // style 8
};

// One point list of an outline. Its kind says how the points are joined:
// KX_POINTS_POLYGON straight lines (the last point joins the first when the
// shape is closed), KX_POINTS_OPEN straight lines that never close (the tail
// of a balloon), KX_POINTS_BEZIER a chain of cubic segments (a start point,
// then control, control and end point for each segment).
struct PointList {
    uint32_t kind = 0;  // KX_POINTS_*
    std::vector<Point> points;
};

struct Shape {
    // "rectangle", "ellipse", "rounded-rectangle", "line", "arc", "none" when
    // no outline was drawn, or for point lists:
    //   "polygon"  one straight list, closed (a point-list form, or a path
    //              drawn closed);
    //   "polyline" one straight list drawn open (draw modes 2 then 1), or an
    //              open list alone;
    //   "bezier"   Bézier lists only;
    //   "path"     several lists of different kinds (a balloon: its Bézier
    //              outline and its open tail).
    // `closed` says whether the outline closes; it is the one place that
    // says so.
    std::string geometry = "none";
    Rect rect;  // rectangle, ellipse, rounded rectangle, arc; for point lists drawn as a path, the path's
    int32_t cornerWidth = 0, cornerHeight = 0;
    int32_t arcStart = 0, arcEnd = 0;  // tenths of a degree
    bool arcNegative = false;
    std::vector<PointList> pointLists;
    std::vector<LineItem> lines;
    std::optional<Transform> pathTransform;  // a freeform's: places its points in the path's rectangle
    bool closed = false;  // point lists: the outline closes (lists of forms, paths drawn with mode 3)
    bool inPath = false;  // the point lists came inside a path (0x30a ... 0x30b)
    Pen pen;
    LineEnds lineEnds;  // from a Reader that asked for them (ReaderOptions::lineEnds)
    Brush brush;
    std::vector<Transform> transform;
    // The raster operation and background mode the shape was drawn with
    // (GDI codes: 13 copy, 9 mask; 1 transparent, 2 opaque).
    uint32_t rop = 13, backgroundMode = 1;
    ObjectRole role;
};

struct Picture {
    PictureEvent source;
    std::string type;  // sniffed from the bytes: "wmf", "emf", "pict", "jpeg", "png", "dib", ... or "unknown"
    ObjectRole role;
};

struct Bullet {
    std::string text;  // the bullet character, decoded
    uint32_t code = 0;
    std::string font;
    Colour colour;
    uint32_t sizeEighths = 0;
    int32_t indentDelta = 0;
    bool operator==(const Bullet& o) const {
        return text == o.text && code == o.code && font == o.font && colour.host == o.colour.host &&
               sizeEighths == o.sizeEighths && indentDelta == o.indentDelta;
    }
};

struct RunFormat {
    std::string font;
    uint32_t charSet = KX_CHARSET_SINGLE;
    uint32_t sizeEighths = 0;
    bool bold = false, italic = false, underline = false, shadow = false;
    bool superscript = false, subscript = false;
    Colour colour;
    bool operator==(const RunFormat& o) const {
        return font == o.font && charSet == o.charSet && sizeEighths == o.sizeEighths && bold == o.bold &&
               italic == o.italic && underline == o.underline && shadow == o.shadow && superscript == o.superscript &&
               subscript == o.subscript && colour.host == o.colour.host;
    }
};

// Formats are shared: the runs (and paragraphs) of one format hold one
// immutable copy of it, so that a frame of many paragraphs in few formats
// costs a pointer each, not a copy. `format` is never null.
// A run whose text stands for a field the deck's text holds: the date or
// the time as it was when the deck was read (the filter sends them as
// special characters, the text is the reader's stand-in).
enum class RunField : uint8_t { None, Date, Time };

struct Run {
    std::string text;  // UTF-8; tabs as '\t', line breaks as '\n'
    std::shared_ptr<const RunFormat> format = DefaultRunFormat();
    RunField field = RunField::None;  // a field's run holds that field alone
    static std::shared_ptr<const RunFormat> DefaultRunFormat();
};

struct Spacing {
    bool relative = true;  // relative: in 240ths of a line; else absolute
    int32_t value = 0;
    bool operator==(const Spacing&) const = default;
};

struct ParagraphFormat {
    uint32_t alignment = 1;  // 1 left, 2 right, 3 centre, 4 justify
    uint32_t indentFirst = 0, indentSecond = 0;
    Spacing lineSpacing{true, 240}, spaceBefore{true, 0}, spaceAfter{true, 0};
    std::optional<Bullet> bullet;
    // The character format in force at the break of an empty paragraph: the
    // font and size of its empty line. Set on the paragraphs that hold no
    // runs (and left in the format a paragraph after it shares); null when
    // the filter sent none.
    std::shared_ptr<const RunFormat> emptyLine;
    bool operator==(const ParagraphFormat&) const = default;
};

struct Paragraph {
    std::shared_ptr<const ParagraphFormat> format = DefaultFormat();  // shared, never null
    std::vector<Run> runs;  // none in an empty paragraph (its format's emptyLine says how it looks)
    std::string Text() const;
    static std::shared_ptr<const ParagraphFormat> DefaultFormat();
};

struct TextFrame {
    Rect rect;
    uint32_t flags = 0;
    std::optional<Transform> turn;  // a turned frame
    std::vector<TabStopEvent> tabs;
    std::vector<Paragraph> paragraphs;
    ObjectRole role;
    std::string Text() const;  // the paragraphs' text, one a line
};

using SlideObject = std::variant<Shape, Picture, TextFrame>;

// The objects of a master as the filter drew them under the first slide that
// showed it (MasterObjects::Kept): read once and shared by every slide that
// shows the master in the same state (the same scheme and palette, the same
// header and footer settings and texts). Their roles say "main", "title" or
// "other", as on a slide.
struct KeptMaster {
    int id = 0;              // 1, 2, ... in the order the masters were first read
    uint32_t masterRef = 0;  // the master's identifier in the file
    std::vector<SlideObject> objects;
    // The objects whose text is the number of the slide they are drawn on
    // (the slide-number placeholder), by index into `objects`: each slide
    // carries its own copies (Slide::masterFields).
    std::vector<size_t> fields;
};

// Where a slide's title comes from (Slide::Title; ppt7/host/slide_title.h
// names them).
enum class TitleSource { Placeholder, FirstText, Number };

struct Slide {
    int number = 1;  // from 1
    // The name of the slide, the same in every output: the text of its own
    // title placeholder (placeholder "title", not from the master), its
    // lines joined by spaces; else the first line of its first text of its
    // own; else "Slide N". Runs of white space are one space; never empty.
    std::string Title() const;
    std::string Title(TitleSource* source) const;
    Rect frame;
    Colour background;
    Brush backgroundBrush;
    Palette palette;
    // The slide's own objects in drawing order; with a kept master, the
    // master's objects are not among them but in `master`, drawn before
    // objects[masterAt] (after what the background drew).
    std::vector<SlideObject> objects;
    std::shared_ptr<const KeptMaster> master;
    size_t masterAt = 0;
    // This slide's copies of the master's field objects, in the order of
    // master->fields: their text is this slide's number.
    std::vector<SlideObject> masterFields;
};

// Every object a slide shows in drawing order: its own, and its kept
// master's in their place (fields as this slide has them).
template <typename Visit>
void ForEachObject(const Slide& slide, Visit&& visit) {
    const size_t at = std::min(slide.masterAt, slide.objects.size());
    for (size_t i = 0; i < at; ++i) visit(slide.objects[i]);
    if (slide.master) {
        size_t field = 0;
        const auto& fields = slide.master->fields;
        for (size_t i = 0; i < slide.master->objects.size(); ++i) {
            if (field < fields.size() && fields[field] == i) {
                visit(field < slide.masterFields.size() ? slide.masterFields[field] : slide.master->objects[i]);
                ++field;
            } else {
                visit(slide.master->objects[i]);
            }
        }
    }
    for (size_t i = at; i < slide.objects.size(); ++i) visit(slide.objects[i]);
}

struct DocumentProperty {
    std::string name;
    uint32_t hostId = 0;
    std::string text;
};

struct FontUse {
    std::string name;
    uint32_t charSet = 0;
    bool operator==(const FontUse&) const = default;
};

// Names of the drawing codes: "left", "centre", ... and pen styles.
const char* AlignmentName(uint32_t hostAlignment);
const char* PenStyleName(uint32_t style);
// "none", "arrow" (KX_LINE_END_ARROW) or "other".
const char* LineEndName(uint32_t code);
const char* BrushStyleName(uint32_t style);
const char* TabKindName(uint32_t kind);

}  // namespace ppt7::host
