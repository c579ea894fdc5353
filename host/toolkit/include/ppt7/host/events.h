// Typed events: what the Reader makes of the filter's output calls.
//
// Every output call of the filter becomes one event (or adds to one):
// structures decoded into plain values, colours resolved through the
// section's palette, characters decoded to UTF-8 and joined into runs, the
// spans of document properties, bullets and pictures gathered into one event
// each. An EventSink receives them in the order the filter sent them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ppt7/filter.h"
#include "ppt7/host/colour.h"

namespace ppt7::host {

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Rect&) const = default;
};
// A rectangle's extent and middle, in doubles: its edges may lie anywhere in
// int32_t's range, and their difference or sum outside it.
inline double Width(const Rect& r) { return static_cast<double>(r.right) - r.left; }
inline double Height(const Rect& r) { return static_cast<double>(r.bottom) - r.top; }
inline double MiddleX(const Rect& r) { return (static_cast<double>(r.left) + r.right) / 2; }
inline double MiddleY(const Rect& r) { return (static_cast<double>(r.top) + r.bottom) / 2; }

struct Point {
    int32_t x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Transform {
    uint32_t flags = 0;  // KX_TRANSFORM_*
    Point origin, offset;
    int16_t xScaleNum = 0, xScaleDen = 0, yScaleNum = 0, yScaleDen = 0;
    int32_t angle = 0;  // tenths of a degree
};

// ----- Section ---------------------------------------------------------
struct SectionBegin {
    int index = 0;  // 0 for the first slide
};
struct PropertyEvent {
    uint32_t hostId = 0;  // KX_PROP_*
    std::string name;     // "title", "subject", "author", ...
    std::string text;     // UTF-8
};
struct PaletteEvent {
    Palette entries;
};
struct DrawingHeaderEvent {
    Rect frame;
    Colour background;
    uint32_t brushStyle = 0;
    Colour brushColour;
    uint32_t brushExtra = 0;
};
// A pattern bitmap or a shading that brushes then name by `id`.
struct PatternEvent {
    uint32_t id = 0;
    uint8_t rows[8] = {};
};
struct GradientEvent {
    uint32_t id = 0;
    uint32_t shape = 0, horizontalFocus = 0, verticalFocus = 0, angle = 0;
};

// ----- Drawing attributes ----------------------------------------------
struct PenEvent {
    uint32_t style = 0;  // GDI pen style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 5 none
    uint32_t width = 0;
    Colour colour;
};
struct BrushEvent {
    uint32_t style = 0;  // 0 solid, 1 none, 3 pattern, 6 shaded, 7 plain, 8 picture
    Colour colour;       // meaningful for styles 0, 3 and 6
    uint32_t extra = 0;  // pattern, shading or picture id
};
struct TransformEvent {
    std::vector<Transform> entries;
    bool reset() const { return entries.size() == 1 && entries[0].flags == KX_TRANSFORM_RESET; }
};
// The line ends of the outline that follows (a Reader that asked for them,
// ReaderOptions::lineEnds): the deck's line-end codes at its first and its
// last point, KX_LINE_END_* (0 none). Only for an outline that has one.
struct LineEndsEvent {
    uint32_t start = 0, end = 0;
};
// Attributes of one 32-bit value: raster operation, background mode.
struct ModeEvent {
    uint32_t code = 0;  // KX_ATTR_ROP or KX_ATTR_BK_MODE
    uint32_t value = 0;
};
// Colour attributes: pattern foreground and background colour.
struct ColourAttrEvent {
    uint32_t code = 0;  // KX_ATTR_TEXT_COLOUR or KX_ATTR_BK_COLOUR
    Colour colour;
};
// Any attribute or item the Reader does not know, with its raw bytes.
struct RawDrawEvent {
    bool item = false;  // SoDrawObject (true) or SoDrawAttr
    uint32_t code = 0;
    std::vector<uint8_t> data;
};

// ----- Drawing items ---------------------------------------------------
struct StartEvent {};  // item 0x103, sent at every read call
struct RectItem {      // 0x303 rectangle, 0x309 ellipse
    uint32_t code = 0;
    Rect rect;
};
struct RoundRectItem {
    Rect rect;
    int32_t cornerWidth = 0, cornerHeight = 0;
};
struct LineItem {
    Point from, to;
};
struct ArcItem {
    Rect rect;
    int32_t start = 0, end = 0;  // tenths of a degree
    bool negative = false;       // item 0x320
};
struct PointsBegin {
    uint32_t kind = 0;  // KX_POINTS_*
    uint32_t count = 0;
};
struct PointsItem {
    std::vector<Point> points;
};
struct PointsEnd {};
struct PathBegin {
    Rect rect;
    std::optional<Transform> transform;
};
struct PathEnd {};
struct PathDraw {
    uint32_t mode = 0;  // 3 closed; 2 then 1 for an open path
};
struct TurnedFrameBegin {
    Rect rect;
    Transform transform;
};
struct TurnedFrameEnd {};

// ----- Pictures --------------------------------------------------------
// A picture shape (its frame, crop and placement) or the picture of a
// picture fill; the bytes lie in the presentation stream.
struct PictureEvent {
    bool fill = false;
    uint32_t tag = 0;
    std::string streamName;
    uint32_t dataPosition = 0, dataLength = 0;
    uint32_t frameWidth = 0, frameHeight = 0;
    uint32_t cropLeft = 0, cropTop = 0, cropRight = 0, cropBottom = 0;
    uint32_t visibleWidth = 0, visibleHeight = 0;
    Rect placement;  // picture shapes: left, top, left + width, top + height
};

// ----- Text ------------------------------------------------------------
struct TextFrameBegin {
    Rect rect;
    uint32_t flags = 0;
};
struct TextBegin {};
struct TextEnd {};
struct TextFrameEnd {};
struct TextEvent {
    std::string utf8;  // consecutive characters, joined
};
struct SpecialCharEvent {
    uint32_t code = 0;  // KX_SPECIAL_*: tab, line break, date, time
};
struct ParagraphBreak {};
struct TabStopsBegin {};
struct TabStopsEnd {};
struct TabStopEvent {
    uint32_t kind = 0;  // 1 left, 2 centre, 3 right, 4 decimal
    uint32_t character = 0;
    int32_t position = 0;
};
struct FontEvent {
    std::string name;
    uint32_t charSet = 0;
};
struct TextColourEvent {
    Colour colour;
};
// Text attributes (SoTextAttr), by code.
struct TextAttrEvent {
    uint32_t code = 0;  // KX_TEXT_*
    uint32_t a = 0, b = 0, c = 0;
};
struct BulletEvent {
    uint32_t code = 0;  // the bullet character as a byte of its font
    std::string utf8;   // that character decoded
    FontEvent font;
    Colour colour;
    uint32_t sizeEighths = 0;  // size × 8
    int32_t indentDelta = 0;
    uint32_t tag = 0;
};

// ----- Pacing ----------------------------------------------------------
struct ObjectBreak {};
struct SectionBreak {};
struct EndBreak {};
struct AbortEvent {};

// Sent by the Reader itself, after every return of the filter (a section
// begun, a read stopped): what the filter's reading state says about the
// objects it has sent since the last one. Objects drawn while the master
// phase ran to this stop, or ran until the reader went back to the slide's
// own records, came from the master; a placeholder kind names the master
// placeholder the object just sent belongs to, and the text frame after it.
struct ReadingState {
    bool masterPhase = false;  // the master's objects are being drawn
    bool atBodyStart = false;  // the reader stands where the slide's own records begin
    uint32_t masterRef = 0, mainMasterId = 0, secondMasterId = 0;
    uint8_t placeholderKind = 0;  // 6 date, 7 slide number, 8 footer; else 0
};

// Sent by the Reader itself at a section start when it keeps each master's
// objects once read (MasterObjects::Kept) and the slide shows its master's
// objects: `kept` when they were read before in the same state, so the filter
// passes over them and the slide shows the kept master `id`; else the filter
// draws them now, and they become the kept master `id` once their phase ends
// (as the ReadingState events tell). `number` is the slide's number as the
// filter counts it (the text of a slide-number field).
struct MasterShown {
    int id = 0;
    bool kept = false;
    uint32_t number = 0;
};

using Event = std::variant<SectionBegin, PropertyEvent, PaletteEvent, DrawingHeaderEvent, PatternEvent, GradientEvent,
                           PenEvent, BrushEvent, TransformEvent, ModeEvent, ColourAttrEvent, RawDrawEvent, StartEvent,
                           RectItem, RoundRectItem, LineItem, ArcItem, PointsBegin, PointsItem, PointsEnd, PathBegin,
                           PathEnd, PathDraw, TurnedFrameBegin, TurnedFrameEnd, PictureEvent, TextFrameBegin, TextBegin,
                           TextEnd, TextFrameEnd, TextEvent, SpecialCharEvent, ParagraphBreak, TabStopsBegin,
                           TabStopsEnd, TabStopEvent, FontEvent, TextColourEvent, TextAttrEvent, BulletEvent,
                           ObjectBreak, SectionBreak, EndBreak, AbortEvent, ReadingState, MasterShown, LineEndsEvent>;

class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void OnEvent(const Event& event) = 0;
    // Where the characters that follow may be appended in place, UTF-8,
    // instead of arriving as TextEvents: the same text as the TextEvents
    // would carry. Asked again after every event; nullptr (the default):
    // send TextEvents.
    virtual std::string* TextTarget() { return nullptr; }
};

// The name of a document property by host property id ("title", ...).
const char* PropertyName(uint32_t hostId);

}  // namespace ppt7::host
