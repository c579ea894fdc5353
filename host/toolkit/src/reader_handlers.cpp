// The handlers of the output routines: each call of the filter turned into
// events for the sink (the characters of the text are in reader_text.cpp).
#include <algorithm>
#include <climits>
#include <cstring>

#include "reader_impl.h"

namespace ppt7::host {

namespace {

// Copies a structure out of the filter's (packed, possibly unaligned) data.
template <typename T>
T Copy(const void* data) {
    // Copied byte by byte because reading a misaligned T through a cast pointer is undefined.
    // Neither null nor length is checked here, so handlers that are given a size test it first.
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// The index counts 32-bit words, not bytes: I32(data, 5) reads bytes 20 to 23. The caller must
// have made sure that they are there.
int32_t I32(const void* data, size_t index) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * index, 4);
    return v;
}

// `first` is a word index too. RectAt(data, 1) reads bytes 4 to 19 and so skips a leading word, as
// the path and turned frame items need.
Rect RectAt(const void* data, size_t first = 0) {
    return Rect{I32(data, first), I32(data, first + 1), I32(data, first + 2), I32(data, first + 3)};
}

Transform ToTransform(const TransformEntry& e) {
    Transform t;
    t.flags = e.flags;
    t.origin = Point{e.originX, e.originY};
    t.offset = Point{e.offsetX, e.offsetY};
    t.xScaleNum = e.xScaleNum;
    t.xScaleDen = e.xScaleDen;
    t.yScaleNum = e.yScaleNum;
    t.yScaleDen = e.yScaleDen;
    t.angle = e.angle;
    return t;
}

// Keeps a record in its own bytes, copied so that the event does not depend on the filter's memory
// after the call returns. Null data or a size of 0 gives an event with the code and no bytes.
RawDrawEvent Raw(bool item, uint32_t code, uint16_t size, const void* data) {
    RawDrawEvent raw;
    raw.item = item;
    raw.code = code;
    if (data != nullptr && size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        raw.data.assign(bytes, bytes + size);
    }
    return raw;
}

}  // namespace

// ----- ReaderImpl: the output routines -----------------------------------

void ReaderImpl::SpecialCharOut(uint32_t code) { Emit(SpecialCharEvent{code}); }

void ReaderImpl::TabStop(const TabStopInfo* stop) {
    auto s = Copy<TabStopInfo>(stop);
    Emit(TabStopEvent{s.kind, s.character, s.position});
}

// Returns 1 for the object, section and end breaks, which are also noted in lastBreak. A paragraph
// break or an unknown code returns 0 and leaves lastBreak as it was.
int16_t ReaderImpl::BreakOut(uint32_t code) {
    CheckDeadline();
    // With salvage, a section or end break waits for Read to see where the
    // slide's records ended (RanPastSlide).
    if (options.salvage && !muted && (code == KX_BREAK_SECTION || code == KX_BREAK_END)) {
        // No event is emitted on this path, so what was gathered before the break has to be sent
        // by hand. A picture whose tag is still open stays, since more of its description may
        // follow.
        FlushText();
        if (picture && !pictureTagOpen) FlushPicture();
        heldBreak = lastBreak = code == KX_BREAK_SECTION ? Stop::Section : Stop::End;
        return 1;
    }
    switch (code) {
        case KX_BREAK_PARAGRAPH: Emit(ParagraphBreak{}); return 0;
        case KX_BREAK_OBJECT:
            // Counted before the check, which may throw; in that case no ObjectBreak is sent and
            // lastBreak keeps its earlier value.
            ++counts.objects;
            CheckAmplification();
            Emit(ObjectBreak{});
            lastBreak = Stop::Object;
            return 1;
        case KX_BREAK_SECTION:
            Emit(SectionBreak{});
            lastBreak = Stop::Section;
            return 1;
        case KX_BREAK_END:
            Emit(EndBreak{});
            lastBreak = Stop::End;
            return 1;
        default: return 0;
    }
}

void ReaderImpl::SectionKind() {
    // Colours of the new section must not be resolved with the previous section's palette. Until
    // the next PaletteEnd they are resolved against an empty one.
    palette.clear();
    Emit(SectionBegin{sectionIndex});
}

void ReaderImpl::Abort() {
    aborted = true;
    Emit(AbortEvent{});
}

// Entries gather in a separate list, so palette, which ResolveColour is given, stays whole until
// PaletteEnd replaces it in one step.
void ReaderImpl::PaletteBegin() { paletteBuilding.clear(); }

void ReaderImpl::PaletteEntry(uint32_t r, uint32_t g, uint32_t b) {
    // Only the low byte of each component is kept: 0x1FF becomes 0xFF.
    paletteBuilding.push_back(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
}

void ReaderImpl::PaletteEnd() {
    palette = paletteBuilding;
    Emit(PaletteEvent{palette});
}

// Sends no event: the name waits in fontName, or in the bullet's font, until CharSet or Bullet
// uses it. A null name leaves fontSymbols unchanged but, in a full read, empties the stored name.
void ReaderImpl::FontName(const char* fontNameIn) {
    // Plain text needs of a font only whether it is a symbol font (whose
    // names are ASCII); the name itself goes into the events of a full read.
    if (!inBullet && fontNameIn != nullptr) fontSymbols = FindSymbolFont(fontNameIn);
    // A bullet's name is decoded even for plain text, because Bullet finds the symbol font by that
    // name.
    if (options.textOnly && !inBullet) return;
    std::string text;
    for (const char* p = fontNameIn; p != nullptr && *p != '\0'; ++p)
        decoder.Append(text, static_cast<uint8_t>(*p), KX_CHARSET_SINGLE);
    if (inBullet)
        bullet.font.name = std::move(text);
    else
        fontName = std::move(text);
}

// Completes what FontName began, so it has to come after it: only here does the last named font
// take effect for the text and go out as a FontEvent.
void ReaderImpl::CharSet(uint32_t charSet) {
    if (inBullet) {
        bullet.font.charSet = charSet;
        return;
    }
    textCharSet = charSet;
    // A double-byte set switches the symbol mapping off, even when the font named last is a symbol
    // font.
    textSymbols = TextDecoder::IsDoubleByteSet(charSet) ? nullptr : fontSymbols;
    if (!options.textOnly) Emit(FontEvent{fontName, charSet});
}

// Both colours are resolved with the palette as it stands now, so a palette that arrives later
// does not change this event.
void ReaderImpl::DrawingHeaderOut(const DrawingHeader* header) {
    auto h = Copy<DrawingHeader>(header);
    DrawingHeaderEvent e;
    e.frame = Rect{h.left, h.top, h.right, h.bottom};
    e.background = ResolveColour(h.background, palette);
    e.brushStyle = h.brushStyle;
    e.brushColour = ResolveColour(h.brushColour, palette);
    e.brushExtra = h.brushExtra;
    Emit(std::move(e));
}

// A record long enough for its code becomes a typed event. One that is too short leaves the switch
// by break and goes out as a raw event at the end, as do unknown codes, so that the sink still
// sees it.
void ReaderImpl::DrawObject(uint32_t code, uint16_t size, const void* data) {
    // Counted before the early return, so the items that a plain text reading drops still add to
    // the byte count.
    counts.bytes += size;
    if (options.textOnly && code != KX_ITEM_TEXT_FRAME_BEGIN) return;  // the frames are what plain text needs
    auto need = [&](size_t bytes) { return data != nullptr && size >= bytes; };
    switch (code) {
        case KX_ITEM_START: Emit(StartEvent{}); return;
        case KX_ITEM_RECTANGLE:
        case KX_ITEM_ELLIPSE:
            if (need(16)) return Emit(RectItem{code, RectAt(data)});
            break;
        case KX_ITEM_ROUND_RECT:
            if (need(24)) return Emit(RoundRectItem{RectAt(data), I32(data, 4), I32(data, 5)});
            break;
        case KX_ITEM_LINE:
            if (need(16)) return Emit(LineItem{Point{I32(data, 0), I32(data, 1)}, Point{I32(data, 2), I32(data, 3)}});
            break;
        case KX_ITEM_ARC:
        case KX_ITEM_ARC_NEGATIVE:
            if (need(24)) return Emit(ArcItem{RectAt(data), I32(data, 4), I32(data, 5), code == KX_ITEM_ARC_NEGATIVE});
            break;
        case KX_ITEM_POINTS_BEGIN:
            if (need(8)) {
                auto h = Copy<PointListHeader>(data);
                return Emit(PointsBegin{h.kind, h.count});
            }
            break;
        case KX_ITEM_POINTS: {
            PointsItem points;
            // The count comes from the size alone: 20 bytes give 2 points and the last 4 bytes are
            // ignored. Null data or fewer than 8 bytes give an empty PointsItem, not a raw event.
            size_t n = data != nullptr ? size / 8 : 0;
            points.points.reserve(n);
            for (size_t i = 0; i < n; ++i) points.points.push_back(Point{I32(data, 2 * i), I32(data, 2 * i + 1)});
            return Emit(std::move(points));
        }
        case KX_ITEM_POINTS_END: return Emit(PointsEnd{});
        case KX_ITEM_PATH_BEGIN:
            if (need(24)) {
                PathBegin path{RectAt(data, 1), std::nullopt};
                // The transform is optional: it is read from byte 24 only when word 5 is 1 and the
                // record has at least 64 bytes. A record of 24 to 63 bytes still begins the path,
                // without a transform.
                if (size >= 64 && static_cast<uint32_t>(I32(data, 5)) == 1)
                    path.transform = ToTransform(Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 24));
                return Emit(std::move(path));
            }
            break;
        case KX_ITEM_PATH_END: return Emit(PathEnd{});
        case KX_ITEM_PATH_DRAW:
            if (need(4)) return Emit(PathDraw{static_cast<uint32_t>(I32(data, 0))});
            break;
        case KX_ITEM_TURNED_FRAME_BEGIN:
            // Here the transform is a fixed part of the record. Word 5 is not consulted, and
            // anything under 64 bytes goes out raw.
            if (need(64))
                return Emit(TurnedFrameBegin{
                    RectAt(data, 1), ToTransform(Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 24))});
            break;
        case KX_ITEM_TURNED_FRAME_END: return Emit(TurnedFrameEnd{});
        case KX_ITEM_TEXT_FRAME_BEGIN:
            if (need(sizeof(TextFrameInfo))) {
                auto frame = Copy<TextFrameInfo>(data);
                // A character set chosen in an earlier frame must not carry over; the single-byte
                // set holds until CharSet names another. This state is why frame beginnings pass
                // the text-only filter above.
                textCharSet = KX_CHARSET_SINGLE;
                return Emit(TextFrameBegin{Rect{frame.left, frame.top, frame.right, frame.bottom}, frame.flags});
            }
            break;
        case KX_ITEM_TEXT_FRAME_END: return Emit(TextFrameEnd{});
        case KX_ITEM_TEXT_BEGIN: return Emit(TextBegin{});
        case KX_ITEM_TEXT_END: return Emit(TextEnd{});
        default: break;
    }
    Emit(Raw(true, code, size, data));
}

void ReaderImpl::DrawAttr(uint32_t code, uint16_t size, const void* data) {
    counts.bytes += size;
    auto need = [&](size_t bytes) { return data != nullptr && size >= bytes; };
    switch (code) {
        case KX_ATTR_PEN:
            if (need(sizeof(PenInfo))) {
                auto pen = Copy<PenInfo>(data);
                return Emit(PenEvent{pen.style, pen.width, ResolveColour(pen.colour, palette)});
            }
            break;
        case KX_ATTR_BRUSH:
            if (need(sizeof(BrushInfo))) {
                auto brush = Copy<BrushInfo>(data);
                // Only these styles have their colour looked up. For the others the value is
                // handed on as it came, with no resolved colour and -1 in the last field.
                Colour colour = (brush.style == 0 || brush.style == 3 || brush.style == 6)
                                    ? ResolveColour(brush.colour, palette)
                                    : Colour{brush.colour, std::nullopt, -1};
                return Emit(BrushEvent{brush.style, colour, brush.extra});
            }
            break;
        case KX_ATTR_ROP:
        case KX_ATTR_BK_MODE:
            if (need(4)) return Emit(ModeEvent{code, static_cast<uint32_t>(I32(data, 0))});
            break;
        case KX_ATTR_TEXT_COLOUR:
        case KX_ATTR_BK_COLOUR:
            if (need(4))
                return Emit(ColourAttrEvent{code, ResolveColour(static_cast<uint32_t>(I32(data, 0)), palette)});
            break;
        case KX_ATTR_TRANSFORM:
            if (need(4)) {
                TransformEvent t;
                uint32_t count = static_cast<uint32_t>(I32(data, 0));
                // need(4) has already ruled out a size below 4, so the subtraction cannot wrap.
                // The count in the record is held to the whole entries that fit: a count of 5 with
                // room for 2 reads 2.
                size_t room = (size - 4u) / sizeof(TransformEntry);
                if (count > room) count = static_cast<uint32_t>(room);
                for (uint32_t i = 0; i < count; ++i)
                    t.entries.push_back(ToTransform(
                        Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 4 + i * sizeof(TransformEntry))));
                return Emit(std::move(t));
            }
            break;
        case KX_ATTR_PICTURE_FILL:
            if (pictureTagOpen) return;  // part of the picture fill's description
            break;
        default: break;
    }
    Emit(Raw(false, code, size, data));
}

void ReaderImpl::LineEnds(const LineEndsInfo* ends) {
    if (ends == nullptr) return;
    // This routine is given no size, so the structure's own is counted.
    counts.bytes += sizeof(LineEndsInfo);
    auto e = Copy<LineEndsInfo>(ends);
    Emit(LineEndsEvent{e.start, e.end});
}

// Fills in the picture begun by TagOpen, or starts one when no tag came. The descriptor's kind
// overrides the fill flag set from the tag, and that flag decides when the picture is sent.
void ReaderImpl::GraphicObject(const GraphicDescriptor* descriptor) {
    auto d = Copy<GraphicDescriptor>(descriptor);
    if (!picture) picture = PictureEvent{};
    PictureEvent& p = *picture;
    p.fill = d.kind == 5009;
    // Ends the name within the copy, so that the assignment below stops inside the array even when
    // the name fills it completely.
    d.streamName[sizeof d.streamName - 1] = '\0';
    p.streamName = d.streamName;
    p.dataPosition = d.dataPosition;
    p.dataLength = d.dataLength;
    p.frameWidth = d.frameWidth;
    p.frameHeight = d.frameHeight;
    p.cropLeft = d.leftCrop;
    p.cropTop = d.topCrop;
    p.cropRight = d.rightCrop;
    p.cropBottom = d.bottomCrop;
    p.visibleWidth = d.visibleWidth;
    p.visibleHeight = d.visibleHeight;
    // A fill outside a tag has nothing more to wait for. Inside a tag it is sent by TagClose,
    // while a shape's picture waits for GraphicPlacementOut.
    if (!pictureTagOpen && p.fill) FlushPicture();
}

void ReaderImpl::TagOpen(uint32_t kind, uint32_t id, const void* data) {
    // Text gathered so far belongs before the tag, so it goes out before the state changes.
    FlushText();
    switch (kind) {
        case KX_TAG_PROPERTY:
            inProperty = true;
            property = PropertyEvent{};
            if (data != nullptr) property.hostId = Copy<uint32_t>(data);
            return;
        case KX_TAG_PICTURE_SHAPE:
        case KX_TAG_PICTURE_FILL:
            // A picture still waiting, such as a shape whose placement has not come, is sent
            // before the new one takes its place.
            FlushPicture();
            picture = PictureEvent{};
            picture->fill = kind == KX_TAG_PICTURE_FILL;
            picture->tag = id;
            pictureTagOpen = true;
            return;
        case KX_TAG_BULLET:
            inBullet = true;
            bullet = BulletEvent{};
            bullet.tag = id;
            return;
        default: return;
    }
}

void ReaderImpl::TagClose(uint32_t kind, uint32_t) {
    switch (kind) {
        case KX_TAG_PROPERTY:
            if (!inProperty) return;
            inProperty = false;
            property.name = PropertyName(property.hostId);
            // The counter moves only for KX_PROP_SUBJECT, because && skips the right side
            // otherwise. The first such property sees 0 and keeps its name; the second sees 1 and
            // becomes "comments", as do later ones.
            if (property.hostId == KX_PROP_SUBJECT && subjectsSeen++ > 0) property.name = "comments";
            Emit(std::move(property));
            property = PropertyEvent{};
            return;
        case KX_TAG_PICTURE_SHAPE:
        case KX_TAG_PICTURE_FILL:
            pictureTagOpen = false;
            // The flag may have been changed by GraphicObject since the tag opened. A shape's
            // picture is kept past its closing tag for the placement.
            if (picture && picture->fill) FlushPicture();
            return;
        // Only the flag is cleared: the font, colour and size gathered inside the tag stay in
        // bullet until Bullet takes them.
        case KX_TAG_BULLET: inBullet = false; return;
        default: return;
    }
}

void ReaderImpl::Bullet(const BulletInfo* bulletInfo) {
    auto b = Copy<BulletInfo>(bulletInfo);
    // The gathered attributes are moved out and bullet is reset, so that the next bullet does not
    // inherit them.
    BulletEvent e = std::move(bullet);
    bullet = BulletEvent{};
    e.code = b.bulletChar;
    e.indentDelta = b.indentDelta;
    e.tag = b.tagId;
    // A character set of 0 counts as not given and falls back to the single-byte set.
    uint32_t charSet = e.font.charSet ? e.font.charSet : KX_CHARSET_SINGLE;
    const SymbolFont* symbols = TextDecoder::IsDoubleByteSet(charSet) ? nullptr : FindSymbolFont(e.font.name);
    // A character of 0 leaves the text empty, but the event is still sent.
    if (b.bulletChar != 0) decoder.Append(e.utf8, b.bulletChar, charSet, symbols);
    Emit(std::move(e));
}

void ReaderImpl::GraphicPlacementOut(uint32_t tag, const GraphicPlacement* placementIn) {
    auto g = Copy<GraphicPlacement>(placementIn);
    // A placement with no picture waiting still yields an event that carries its tag. Otherwise
    // the picture keeps the tag it has and the argument is not used.
    if (!picture) {
        picture = PictureEvent{};
        picture->tag = tag;
    }
    // The far edges of damaged placements are held to int32_t's range.
    auto edge = [](int32_t from, int32_t length) {
        // The sum is made in 64 bits, where it cannot overflow: from 2147483000 with length 1000
        // it is 2147484000, which is held to 2147483647.
        return static_cast<int32_t>(std::clamp<int64_t>(int64_t{from} + length, INT32_MIN, INT32_MAX));
    };
    picture->placement = Rect{g.left, g.top, edge(g.left, g.width), edge(g.top, g.height)};
    pictureTagOpen = false;
    FlushPicture();
}

// Between a bullet's tags the colour belongs to the bullet and is sent with it, so the text's own
// colour is not changed.
void ReaderImpl::TextColour(uint32_t colour) {
    if (inBullet) {
        bullet.colour = ResolveColour(colour, palette);
        return;
    }
    Emit(TextColourEvent{ResolveColour(colour, palette)});
}

void ReaderImpl::PatternBitmapOut(const PatternBitmap* bitmap, uint32_t* id) {
    auto b = Copy<PatternBitmap>(bitmap);
    PatternEvent e;
    e.id = nextPatternId++;
    // Each row of the pattern is taken from the low byte of its value.
    for (int i = 0; i < 8; ++i) e.rows[i] = static_cast<uint8_t>(b.rows[i] & 0xFF);
    if (id != nullptr) *id = e.id;
    Emit(e);
}

void ReaderImpl::GradientFill(const GradientInfo* gradient, uint32_t* id) {
    auto g = Copy<GradientInfo>(gradient);
    // Gradients are numbered apart from patterns, both from 1, so the same id can stand for one of
    // each.
    GradientEvent e{nextGradientId++, g.shape, g.horizontalFocus, g.verticalFocus, g.angle};
    if (id != nullptr) *id = e.id;
    Emit(e);
}

void ReaderImpl::TextAttr(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    if (inBullet) {
        // Inside a bullet only the size matters, taken from the low 16 bits: 0x10090 gives 0x90,
        // or 144. Other attributes are dropped there and do not reach the sink as text attributes.
        if (code == KX_TEXT_SIZE) bullet.sizeEighths = a & 0xFFFF;
        return;
    }
    switch (code) {
        case KX_TEXT_TABS_BEGIN: return Emit(TabStopsBegin{});
        case KX_TEXT_TABS_END: return Emit(TabStopsEnd{});
        default: return Emit(TextAttrEvent{code, a, b, c});
    }
}

}  // namespace ppt7::host
