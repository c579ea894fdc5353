// DeckBuilder: the stream writer, the typed atom writers, text containers and
// whole presentations. Compound files are in compound_builder.cpp.
#include "support/deck_builder.h"

#include <algorithm>
#include <stdexcept>

namespace ppt7::test {

// Record types written here.
namespace rt {
// These numbers go into the first word of a record header. Several types are reused at different
// places: kTextRecord carries the text as well as both run lists, and kSlide also wraps the second
// master, so the enclosing record and the order decide what a record means.
constexpr uint32_t kDocument = 3, kDocumentInner = 1000, kDocumentAtom = 1001;
constexpr uint32_t kSlideFlags = 1005, kSlide = 1006, kSlideAtom = 1007, kEnvironment = 1010;
constexpr uint32_t kColourList = 1012, kMainMaster = 1016;
constexpr uint32_t kList = 2000, kSlideListAtom = 2001, kFontList = 2005, kPictureList = 2006;
constexpr uint32_t kPicture = 2012, kReserved = 2018, kRunHeader = 2028, kTextRecord = 2030;
constexpr uint32_t kColourHeader = 2031;
constexpr uint32_t kStyle = 3005, kShapeGroup = 3008, kShape = 3009, kPlaceholder = 3011;
constexpr uint32_t kLineEnds = 3007;
constexpr uint32_t kLine = 3015, kPolygon = 3017, kArc = 3019, kPolygonPoints = 3035;
constexpr uint32_t kTextFlags = 4000, kTextContainer = 4001, kTextInner = 4002, kTextFrame = 4003;
constexpr uint32_t kTextEnd = 4013, kCrop = 4015, kRulerList = 4016, kRuler = 4019, kTextRuler = 4021;
constexpr uint32_t kFontEntry = 4022, kFont = 4023, kTextAtom = 4026, kPictureEntry = 4028;
constexpr uint32_t kPictureAlt = 4033, kPictureRef = 4036, kPictureInner = 4037, kPictureInfo = 4038;
constexpr uint32_t kHeaderFooter = 4057, kHeaderFooterAtom = 4058, kTextBody = 4064;
constexpr uint32_t kRulerEntry = 4069, kTabStops = 4070;
// These two are not record types but instance numbers, the fourth header word. The slide list and
// the master list are both kList records and differ only in this number.
constexpr uint32_t kSlideListInstance = 10, kMasterListInstance = 11;
}  // namespace rt

// The kind word that Begin gives a record holding other records. TextAtom writes it too, although
// its payload is plain text, so the value alone does not prove that records are nested inside.
constexpr uint32_t kContainer = 0xFFFF;

void PutLE16(Bytes& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Lowest byte first, whatever the host's own byte order: 0x12345678 is appended as 78 56 34 12.
void PutLE32(Bytes& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// ----- StreamWriter -------------------------------------------------------------

StreamWriter::StreamWriter(Order order) : order_(order) {}

void StreamWriter::U8(uint8_t v) { bytes_.push_back(v); }

// The order chosen at construction applies to U16, U32 and Patch32 only. Raw copies bytes as they
// are, so a payload encoded elsewhere keeps the order it was built with.
void StreamWriter::U16(uint16_t v) {
    if (order_ == Order::Little) {
        PutLE16(bytes_, v);
    } else {
        bytes_.push_back(static_cast<uint8_t>(v >> 8));
        bytes_.push_back(static_cast<uint8_t>(v));
    }
}

void StreamWriter::U32(uint32_t v) {
    if (order_ == Order::Little) {
        PutLE32(bytes_, v);
    } else {
        for (int i = 3; i >= 0; --i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

void StreamWriter::Raw(const Bytes& b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }

void StreamWriter::Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); }

// Each record starts with these four words, 16 bytes in all. The length is at offset 8 and counts
// the payload without the header; Atom and End rely on both facts when they patch it.
void StreamWriter::Header(uint32_t type, uint32_t kind, uint32_t length, uint32_t instance) {
    U32(type);
    U32(kind);
    U32(length);
    U32(instance);
}

// Overwrites four bytes already written, in the stream's own order, and leaves the size alone. It
// serves lengths that are known only once the payload is complete.
void StreamWriter::Patch32(uint32_t position, uint32_t v) {
    // The position is compared with the size first, so that the subtraction cannot wrap; testing
    // position + 4 instead could overflow for a position near the top of the range.
    if (position > bytes_.size() || bytes_.size() - position < 4) throw std::out_of_range("Patch32 outside the stream");
    for (int i = 0; i < 4; ++i) {
        // Byte i takes bits 8*i in little-endian order, so the shifts run 0, 8, 16, 24; in
        // big-endian order they run 24, 16, 8, 0.
        int shift = order_ == Order::Little ? 8 * i : 8 * (3 - i);
        bytes_[position + i] = static_cast<uint8_t>(v >> shift);
    }
}

// Writes the header with length 0, lets the body append to this same writer, then fills in the
// length. The start is kept as an offset, not a pointer, because the buffer may move as it grows.
// An empty body function gives a record without payload.
void StreamWriter::Atom(uint32_t type, const std::function<void(StreamWriter&)>& body, uint32_t instance,
                        uint32_t kind) {
    uint32_t at = size();
    Header(type, kind, 0, instance);
    if (body) body(*this);
    // For a header at offset 100 and a body of 24 bytes, size() is now 140, so 140 - 116 = 24 is
    // stored at offset 108.
    Patch32(at + 8, size() - (at + 16));
}

void StreamWriter::AtomBytes(uint32_t type, const Bytes& payload, uint32_t instance, uint32_t kind) {
    Header(type, kind, static_cast<uint32_t>(payload.size()), instance);
    Raw(payload);
}

// Remembers where the header starts and leaves its length 0 until the matching End. The offsets
// form a stack, so containers may be nested to any depth but must be closed innermost first.
void StreamWriter::Begin(uint32_t type, uint32_t instance) {
    open_.push_back(bytes_.size());
    Header(type, kContainer, 0, instance);
}

// Closes the container opened last and sets its length to everything written since its header,
// nested headers included. A call with nothing open throws rather than patching some other record.
void StreamWriter::End() {
    if (open_.empty()) throw std::logic_error("End without Begin");
    uint32_t at = static_cast<uint32_t>(open_.back());
    open_.pop_back();
    Patch32(at + 8, size() - (at + 16));
}

// The body must close each container it opens itself. One left open would be on top of the stack,
// and the End here would close that one instead of this.
void StreamWriter::Container(uint32_t type, const std::function<void(StreamWriter&)>& body, uint32_t instance) {
    Begin(type, instance);
    if (body) body(*this);
    End();
}

// ----- Typed atoms ----------------------------------------------------------------

void SlideFlags(StreamWriter& w, bool showMasterObjects, bool followMasterScheme, bool followMasterBackground) {
    w.Atom(rt::kSlideFlags, [&](StreamWriter& s) {
        // The payload is 24 bytes, with the three flags at offsets 16, 17 and 20; the zeros
        // between them keep those places.
        s.Zeros(16);
        s.U8(showMasterObjects ? 1 : 0);
        s.U8(followMasterScheme ? 1 : 0);
        s.U16(0);
        s.U8(followMasterBackground ? 1 : 0);
        s.Zeros(3);
    });
}

void SlideAtomRecord(StreamWriter& w, uint32_t identifier, uint32_t masterRef) {
    w.Atom(rt::kSlideAtom, [&](StreamWriter& s) {
        s.U32(identifier);
        s.U32(masterRef);
    });
}

void ColourListRecord(StreamWriter& w, const std::vector<Colour>& colours, int32_t count) {
    // A count of -1000 stands for the real number of colours. Other values are written as given,
    // negative ones included, so a test can declare a count that disagrees with the entries: -1
    // becomes 0xFFFFFFFF.
    uint32_t n = count == -1000 ? static_cast<uint32_t>(colours.size()) : static_cast<uint32_t>(count);
    w.Begin(rt::kColourList);
    w.Atom(rt::kColourHeader, [&](StreamWriter& s) {
        s.U32(n);
        for (const Colour& c : colours) {
            s.U8(c.r);
            s.U8(c.g);
            s.U8(c.b);
            s.U8(0);
        }
    });
    w.End();
}

void SlideListAtomRecord(StreamWriter& w, uint32_t value) {
    w.Atom(rt::kSlideListAtom, [&](StreamWriter& s) { s.U32(value); });
}

// The payload is 56 bytes, written field by field. The zeros are fields that StyleFields does not
// offer and must stay, since a field is found by its offset; the 32-bit zero after the two single
// bytes starts at offset 30, so nothing is padded to a 4-byte boundary there.
void Style(StreamWriter& w, const StyleFields& f) {
    w.Atom(rt::kStyle, [&](StreamWriter& s) {
        s.U8(f.lineNone);
        s.U8(f.lineDash);
        s.U8(0);
        s.U8(f.lineWidth);
        s.U32(f.lineColour);
        s.U32(0);
        s.U8(f.fillNone);
        s.U8(f.fillKind);
        s.U16(0);
        s.U32(f.fillParam);
        s.U32(f.fillColour);
        s.U32(f.fillBackColour);
        s.U8(0);
        s.U8(0);
        s.U32(0);
        s.U16(0);
        s.U32(0);
        s.U32(0);
        s.U8(0);
        s.Zeros(3);
        s.U32(static_cast<uint32_t>(f.styleRotation));
        s.U32(static_cast<uint32_t>(f.styleFlip));
    });
}

namespace {
// The order is left, top, right, bottom, 16 bytes in all. The casts keep the bit pattern, so
// negative coordinates are stored in two's complement. Line passes its two end points through here
// as the corners of a rectangle.
void PutRect(StreamWriter& s, const Rect& r) {
    s.U32(static_cast<uint32_t>(r.left));
    s.U32(static_cast<uint32_t>(r.top));
    s.U32(static_cast<uint32_t>(r.right));
    s.U32(static_cast<uint32_t>(r.bottom));
}
}  // namespace

// The payload is 40 bytes: kind, adjustment and flip in the first 12, the frame at offset 12, the
// rotation at 28, and the text and picture flags at 36 and 37.
void Shape(StreamWriter& w, const ShapeFields& f) {
    w.Atom(rt::kShape, [&](StreamWriter& s) {
        s.U32(f.shapeKind);
        s.U32(f.adjust);
        s.U8(f.flip);
        s.Zeros(3);
        PutRect(s, f.frame);
        s.U32(static_cast<uint32_t>(f.rotation));
        s.U32(0);
        s.U8(f.textFlag);
        s.U8(f.pictureFlag);
        s.Zeros(2);
    });
}

void Placeholder(StreamWriter& w, uint8_t kind) {
    w.Atom(rt::kPlaceholder, [&](StreamWriter& s) {
        s.U8(kind);
        s.Zeros(7);
    });
}

void Line(StreamWriter& w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    w.Atom(rt::kLine, [&](StreamWriter& s) { PutRect(s, Rect{x1, y1, x2, y2}); });
}

void LineEnds(StreamWriter& w, uint8_t start, uint8_t end) {
    w.Atom(rt::kLineEnds, [&](StreamWriter& s) {
        s.U8(start);
        s.U8(end);
    });
}

// The point count is taken on trust and not compared with any points; they go in a record of their
// own, written by PolygonPointsRecord.
void Polygon(StreamWriter& w, const Rect& first, const Rect& second, uint32_t pointCount, bool closed) {
    w.Atom(rt::kPolygon, [&](StreamWriter& s) {
        PutRect(s, first);
        PutRect(s, second);
        s.U32(pointCount);
        s.U8(closed ? 1 : 0);
        s.Zeros(3);
    });
}

void PolygonPointsRecord(StreamWriter& w, const std::vector<std::pair<int32_t, int32_t>>& points, int n) {
    w.Atom(rt::kPolygonPoints, [&](StreamWriter& s) {
        // A negative n means the real number of points; zero or more is written instead of it
        // while all the points still follow. The field has 16 bits, so 65536 points would be
        // counted as 0.
        s.U16(static_cast<uint16_t>(n < 0 ? points.size() : static_cast<size_t>(n)));
        for (auto [x, y] : points) {
            s.U32(static_cast<uint32_t>(x));
            s.U32(static_cast<uint32_t>(y));
        }
    });
}

void Arc(StreamWriter& w, const Rect& r, int32_t startAngle, int32_t sweep, int32_t rotation) {
    w.Atom(rt::kArc, [&](StreamWriter& s) {
        PutRect(s, r);
        s.U32(static_cast<uint32_t>(startAngle));
        s.U32(static_cast<uint32_t>(sweep));
        s.U32(static_cast<uint32_t>(rotation));
    });
}

// Here w32 is the value of the last word, while w is the writer. The payload is 16 bytes, with v
// at offset 8 and w32 at offset 12.
void TextFlags(StreamWriter& w, uint16_t v, uint32_t w32) {
    w.Atom(rt::kTextFlags, [&](StreamWriter& s) {
        s.Zeros(8);
        s.U16(v);
        s.U16(0);
        s.U32(w32);
    });
}

void TextFrame(StreamWriter& w, uint32_t textKind, const Rect& r) {
    w.Atom(rt::kTextFrame, [&](StreamWriter& s) {
        s.U32(textKind);
        s.Zeros(12);
        s.U32(0);
        PutRect(s, r);
    });
}

void Crop(StreamWriter& w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
    w.Atom(rt::kCrop, [&](StreamWriter& s) {
        s.U32(left);
        s.U32(top);
        s.U32(right);
        s.U32(bottom);
    });
}

void Ruler(StreamWriter& w, const std::vector<uint32_t>& words13) {
    w.Atom(rt::kRuler, [&](StreamWriter& s) {
        // The payload is 13 words, 52 bytes, whatever the vector's size: missing words become 0
        // and words past the thirteenth are dropped.
        for (size_t i = 0; i < 13; ++i) s.U32(i < words13.size() ? words13[i] : 0);
    });
}

void TextRuler(StreamWriter& w, uint32_t index) {
    w.Atom(rt::kTextRuler, [&](StreamWriter& s) { s.U32(index); });
}

void PictureRef(StreamWriter& w, uint32_t index) {
    w.Atom(rt::kPictureRef, [&](StreamWriter& s) { s.U32(index); });
}

void Font(StreamWriter& w, const std::string& name, uint8_t windowsCharSet) {
    w.Atom(rt::kFont, [&](StreamWriter& s) {
        // The character set is the byte at offset 23 and the name starts at offset 28, which makes
        // a payload of 60 bytes.
        s.Zeros(23);
        s.U8(windowsCharSet);
        s.Zeros(4);
        // The name field is 32 bytes; a name of 32 bytes or more fills it
        // without a terminating NUL.
        for (size_t i = 0; i < 32; ++i) s.U8(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
    });
}

void HeaderFooter(StreamWriter& w, const HeaderFooterFields& h) {
    w.Atom(rt::kHeaderFooterAtom, [&](StreamWriter& s) {
        s.U8(h.showDate);
        s.U8(h.autoDate);
        s.U16(h.dateFormat);
        s.U8(h.fixedDate);
        s.U8(h.showSlideNumber);
        s.U8(h.flag);
        s.U8(h.showFooter);
    });
}

// Each stop takes 8 bytes, position then kind, and the record holds no count of its own.
// Environment puts the count in the last word of the ruler written just before.
void TabStops(StreamWriter& w, const std::vector<std::pair<uint32_t, uint32_t>>& positionKind) {
    w.Atom(rt::kTabStops, [&](StreamWriter& s) {
        for (auto [position, kind] : positionKind) {
            s.U32(position);
            s.U32(kind);
        }
    });
}

void TextAtom(StreamWriter& w, const std::string& text) {
    w.AtomBytes(rt::kTextAtom, Bytes(text.begin(), text.end()), 0, kContainer);
}

void PictureRecord(StreamWriter& w, const Bytes& data, uint32_t type) { w.AtomBytes(type, data); }

// ----- Text -----------------------------------------------------------------------

Bytes CharRunBytes(const CharRunFields& r) {
    // A run is 44 bytes. It is little-endian even when it ends up in a big-endian stream, because
    // it is added as finished payload bytes.
    Bytes b;
    PutLE32(b, r.count);
    b.insert(b.end(), 16, 0);
    PutLE16(b, static_cast<uint16_t>(r.fontIndex));
    PutLE16(b, static_cast<uint16_t>(r.fontRef));
    PutLE32(b, r.size);
    PutLE16(b, r.styleBits);
    PutLE32(b, r.colour);
    PutLE16(b, 0);
    PutLE32(b, static_cast<uint32_t>(r.charOffset));
    PutLE32(b, r.code64Value);
    return b;
}

Bytes ParaRunBytes(const ParaRunFields& r) {
    // A run is 72 bytes, little-endian like the character runs. The count is in characters and
    // comes first, so a reader can step through runs laid end to end.
    Bytes b;
    PutLE32(b, r.count);
    b.insert(b.end(), 16, 0);
    b.push_back(r.bulletBits);
    b.push_back(0);
    PutLE32(b, r.bulletColour);
    b.push_back(r.bulletChar);
    b.push_back(0);
    PutLE16(b, static_cast<uint16_t>(r.bulletFontIndex));
    PutLE16(b, static_cast<uint16_t>(r.bulletFontRef));
    PutLE32(b, r.bulletSize);
    PutLE32(b, 0);
    PutLE32(b, 0);
    PutLE32(b, r.indentLevel);
    PutLE32(b, r.alignment);
    PutLE32(b, static_cast<uint32_t>(r.lineSpacing));
    PutLE32(b, static_cast<uint32_t>(r.spaceBefore));
    PutLE32(b, static_cast<uint32_t>(r.spaceAfter));
    PutLE32(b, 0);
    b.insert(b.end(), 4, 0);
    return b;
}

namespace {
// The payload of a run list: the given runs, or one run of `cover` characters.
template <typename Fields>
Bytes RunList(const std::vector<Fields>& runs, uint32_t cover, Bytes (*encode)(const Fields&)) {
    // With no runs given, one run with default fields covers the whole text, so a plan needs to
    // name runs only when the formatting matters.
    if (runs.empty()) {
        Fields one;
        one.count = cover;
        return encode(one);
    }
    // Given runs are joined as they are. Their counts are not checked against the text, so they
    // may cover less or more than it holds.
    Bytes all;
    for (const Fields& r : runs) {
        Bytes b = encode(r);
        all.insert(all.end(), b.begin(), b.end());
    }
    return all;
}
}  // namespace

// Writes a text box as a shape, its style and then its text, in that order. The shape shares the
// text's rectangle and has neither line nor fill, so that only the text is left to show.
void TextBox(StreamWriter& w, const TextFramePlan& t) {
    ShapeFields shape;
    shape.frame = t.rect;
    shape.textFlag = 1;
    Shape(w, shape);
    StyleFields style;
    style.lineNone = 1;
    style.fillNone = 1;
    Style(w, style);
    TextContainer(w, t);
}

void TextContainer(StreamWriter& w, const TextFramePlan& t) {
    // By default one run of each kind over the text and the paragraph mark
    // after it, as the real files have them.
    uint32_t cover = static_cast<uint32_t>(t.text.size()) + 1;
    // For the text "abc" the cover is 4, three characters and the paragraph mark, and each list
    // then defaults to a single run with count 4.
    Bytes charRuns = RunList(t.charRuns, cover, &CharRunBytes);
    Bytes paraRuns = RunList(t.paraRuns, cover, &ParaRunBytes);
    w.Begin(rt::kTextContainer);
    TextFlags(w, t.flagsV, t.flagsW);
    w.Begin(rt::kTextInner);
    TextFrame(w, t.textKind, t.rect);
    TextRuler(w, t.rulerIndex);
    w.Begin(rt::kTextBody);
    // The text, the character runs and the paragraph runs are all kTextRecord. The text lies
    // directly in the body while each run list has a kRunHeader around it, and the two lists are
    // told apart only by their order, characters first.
    w.AtomBytes(rt::kTextRecord, Bytes(t.text.begin(), t.text.end()));
    w.Container(rt::kRunHeader, [&](StreamWriter& s) { s.AtomBytes(rt::kTextRecord, charRuns); });
    w.Container(rt::kRunHeader, [&](StreamWriter& s) { s.AtomBytes(rt::kTextRecord, paraRuns); });
    w.AtomBytes(rt::kTextEnd, {});
    // The three calls close the body, the inner container and the outer one, innermost first.
    w.End();
    w.End();
    w.End();
}

// ----- Whole presentations -----------------------------------------------------------

namespace {

// Writes what the slides share: pictures, then rulers, then fonts. Each list is written even when
// it is empty, and its entries keep the order of the plan.
void Environment(StreamWriter& w, const PresentationPlan& plan) {
    w.Begin(rt::kEnvironment);
    w.Container(rt::kPictureList, [&](StreamWriter& s) {
        for (const Bytes& picture : plan.pictures) {
            s.Container(rt::kPictureEntry, [&](StreamWriter& e) {
                e.Container(rt::kPictureInner, [&](StreamWriter& p) {
                    p.AtomBytes(rt::kPictureInfo, Bytes(8, 0));
                    PictureRecord(p, picture, rt::kPictureAlt);
                });
            });
        }
    });
    w.Container(rt::kRulerList, [&](StreamWriter& s) {
        for (const RulerPlan& ruler : plan.rulers) {
            // A reserved entry becomes an empty record in the list, so it still takes up a
            // position and the entries after it keep theirs.
            if (ruler.reserved) {
                s.AtomBytes(rt::kReserved, {});
                continue;
            }
            std::vector<uint32_t> words = ruler.words;
            words.resize(13, 0);
            // The last of the 13 words is the number of tab stops. A zero is replaced by the real
            // number, so two tabs give 2; any other value stays, which lets a plan declare a count
            // that its tabs do not match.
            if (words[12] == 0) words[12] = static_cast<uint32_t>(ruler.tabs.size());
            s.Container(rt::kRulerEntry, [&](StreamWriter& e) {
                Ruler(e, words);
                TabStops(e, ruler.tabs);
            });
        }
    });
    w.Container(rt::kFontList, [&](StreamWriter& s) {
        for (const FontPlan& font : plan.fonts) {
            if (font.reserved)
                s.AtomBytes(rt::kReserved, {});
            else
                s.Container(rt::kFontEntry, [&](StreamWriter& e) { Font(e, font.name, font.windowsCharSet); });
        }
    });
    w.End();
}

void SlideContainer(StreamWriter& w, const SlidePlan& slide) {
    w.Begin(rt::kSlide);
    SlideAtomRecord(w, slide.identifier, slide.masterRef);
    SlideFlags(w, slide.showMasterObjects, slide.followMasterScheme, slide.followMasterBackground);
    // The date and header texts are written even when empty, as records of length 0, because only
    // their order tells which is which. The footer text follows outside the container and is left
    // out when empty.
    if (slide.withHeaderFooter) {
        w.Container(rt::kHeaderFooter, [&](StreamWriter& s) {
            HeaderFooter(s, slide.headerFooter);
            TextAtom(s, slide.dateText);
            TextAtom(s, slide.headerText);
        });
        if (!slide.footerText.empty()) TextAtom(w, slide.footerText);
    }
    ColourListRecord(w, slide.colours);
    w.Container(rt::kShapeGroup, [&](StreamWriter& s) {
        Shape(s, slide.frame);
        Style(s, slide.style);
    });
    // The slide's own objects come after its colours and its shape group but still inside the
    // slide, so the body must leave no container open.
    if (slide.body) slide.body(w);
    w.End();
}

// The type is a parameter because the main master is a kMainMaster record while a second master is
// written as kSlide. The master reference is 0 in both.
void MasterContainer(StreamWriter& w, uint32_t type, const MasterPlan& master) {
    w.Begin(type);
    SlideAtomRecord(w, master.identifier, 0);
    ColourListRecord(w, master.colours);
    w.Container(rt::kShapeGroup, [&](StreamWriter& s) {
        Shape(s, master.frame);
        Style(s, master.style);
    });
    if (master.body) master.body(w);
    w.End();
}

}  // namespace

// The nesting is document, inner document, then the document atom, the environment, the slide list
// and the master list. Slides thus come before the masters they refer to, and a reader going
// straight through meets the references first.
Bytes BuildPresentation(const PresentationPlan& plan) {
    StreamWriter w(plan.order);
    w.Begin(rt::kDocument);
    w.Begin(rt::kDocumentInner);
    w.AtomBytes(rt::kDocumentAtom, Bytes(44, 0));
    Environment(w, plan);
    w.Begin(rt::kList, rt::kSlideListInstance);
    SlideListAtomRecord(w, plan.slideListAtomValue);
    for (const SlidePlan& slide : plan.slides) SlideContainer(w, slide);
    w.End();
    w.Begin(rt::kList, rt::kMasterListInstance);
    MasterContainer(w, rt::kMainMaster, plan.mainMaster);
    if (plan.withSecondMaster) MasterContainer(w, rt::kSlide, plan.secondMaster);
    w.End();
    w.End();
    w.End();
    return w.bytes();
}

// ----- Hostile presentations ---------------------------------------------------

Bytes ParagraphMarkFlood(uint32_t frames, uint32_t marks) {
    PresentationPlan plan;
    plan.slides[0].body = [frames, marks](StreamWriter& w) {
        TextFramePlan t;
        // With marks = 5 the text is four carriage returns. Both 0 and 1 give an empty text, which
        // still has its one closing mark, and the test keeps 0 - 1 from wrapping to a huge length.
        t.text.assign(marks > 0 ? marks - 1 : 0, '\r');  // the container adds the last mark
        for (uint32_t i = 0; i < frames; ++i) {
            t.rect = Rect{100, 100 + 10 * static_cast<int32_t>(i), 1000, 400};
            TextBox(w, t);
        }
    };
    return BuildPresentation(plan);
}

// The shapes are stored once, in the main master, but every slide asks for them. The stream grows
// with objects + slides and the drawing asked for with objects * slides: 1000 shapes and 50 slides
// mean 50000 drawn shapes.
Bytes MasterReplay(uint32_t objects, uint32_t slides) {
    PresentationPlan plan;
    plan.mainMaster.body = [objects](StreamWriter& w) {
        for (uint32_t i = 0; i < objects; ++i) {
            ShapeFields shape;
            shape.shapeKind = 1;  // a rectangle
            // The shapes stand in one row of 100 places, 50 units apart and 40 wide, and then
            // start over: shape 123 has x = 23 * 50 = 1150. This keeps the coordinates small for
            // any number of objects.
            int32_t x = static_cast<int32_t>(i % 100) * 50;
            shape.frame = Rect{x, 0, x + 40, 40};
            Shape(w, shape);
            Style(w, StyleFields{});
        }
    };
    SlidePlan slide;
    slide.showMasterObjects = true;
    plan.slides.assign(slides, slide);
    for (uint32_t i = 0; i < slides; ++i) plan.slides[i].identifier = 256 + i;
    return BuildPresentation(plan);
}

// ----- Damaged presentations ---------------------------------------------------

void DamagedRecord(StreamWriter& w) { w.Header(0xFFFF0000u, 0, 0); }

// The index counts from 0, so 1 damages the second slide; one past the end throws from at(). The
// plan is taken by value, so the caller's copy keeps its undamaged slide.
Bytes BuildWithDamagedSlide(PresentationPlan plan, size_t damaged) {
    auto& body = plan.slides.at(damaged).body;
    // The old body is copied into the lambda before the assignment replaces it, so the slide's
    // normal objects are written first and the damage comes after them. The style behind the bad
    // record gives the stream more slide data past that point.
    body = [before = body](StreamWriter& w) {
        if (before) before(w);
        DamagedRecord(w);
        Style(w, StyleFields{});
    };
    return BuildPresentation(plan);
}

// Lengthens the master list with one record of the given size at the end of the second master,
// which is switched on so that it gets written. It returns a plan, not a stream, so the result can
// be changed further before it is built.
PresentationPlan WithLongMasterList(PresentationPlan plan, uint32_t bytes) {
    plan.withSecondMaster = true;
    auto& body = plan.secondMaster.body;
    body = [before = body, bytes](StreamWriter& w) {
        if (before) before(w);
        w.AtomBytes(5999, Bytes(bytes, 0x55));
    };
    return plan;
}

namespace {
// Takes 32 bits and keeps the low 16, so PutLe32 can pass halves of a word without casts. The
// names differ from PutLE16 and PutLE32 above only in the case of one letter.
void PutLe16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(Bytes& b, uint32_t v) {
    PutLe16(b, v & 0xFFFF);
    PutLe16(b, v >> 16);
}
}  // namespace

// Builds a Windows device-independent bitmap: the 40-byte header, the colour table and the pixel
// rows, without the header of a bitmap file. The rows are copied as given, so the caller supplies
// the padding that brings each to a multiple of 4 bytes.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, const Bytes& colours, const Bytes& rows,
          uint32_t compression) {
    Bytes b;
    PutLe32(b, 40);
    PutLe32(b, static_cast<uint32_t>(width));
    PutLe32(b, static_cast<uint32_t>(height));
    PutLe16(b, 1);
    PutLe16(b, bits);
    PutLe32(b, compression);
    // The image size and the two resolutions stay 0. The colour count after them is derived from
    // the table at 4 bytes per entry, so 8 bytes of colours give 2.
    for (int i = 0; i < 3; ++i) PutLe32(b, 0);
    PutLe32(b, static_cast<uint32_t>(colours.size() / 4));  // the colours used
    PutLe32(b, 0);
    b.insert(b.end(), colours.begin(), colours.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

// Wraps the bitmap in a small Windows metafile of three records: set the mapping mode, draw the
// bitmap, end. Record sizes are counted in 16-bit words and include the size and function fields
// themselves.
Bytes MetafileClip(const Bytes& dib, uint32_t stretchWords) {
    Bytes records;
    PutLe32(records, 4);  // SetMapMode(8)
    PutLe16(records, 0x0103);
    PutLe16(records, 8);
    // The drawing record has 28 bytes before the bitmap, and the sum is rounded up to whole words:
    // a bitmap of 49 bytes gives (28 + 49 + 1) / 2 = 39. A nonzero stretchWords replaces the size,
    // so that a record can claim more or less than it holds.
    PutLe32(records, stretchWords != 0 ? stretchWords : static_cast<uint32_t>((28 + dib.size() + 1) / 2));
    PutLe16(records, 0x0F43);
    PutLe32(records, 0x00CC0020);                     // SRCCOPY
    for (int i = 0; i < 9; ++i) PutLe16(records, 0);  // colour use, source and destination
    records.insert(records.end(), dib.begin(), dib.end());
    // An odd bitmap gets one more byte, which matches the rounded size above and keeps the next
    // record on a word boundary.
    if (dib.size() % 2 != 0) records.push_back(0);
    PutLe32(records, 3);
    PutLe16(records, 0);
    Bytes clip;
    // 3 is the clipboard format number of a metafile picture. The four zero words after it take
    // the place of the mapping mode, the two extents and the handle.
    PutLe32(clip, 3);
    for (int i = 0; i < 4; ++i) PutLe16(clip, 0);
    PutLe16(clip, 1);  // the metafile's header: in memory, 9 words, version 3
    PutLe16(clip, 9);
    PutLe16(clip, 0x300);
    // The whole metafile in words, its 9-word header included. A 48-byte bitmap gives records of 8
    // + 76 + 6 = 90 bytes and so 9 + 45 = 54. The division is exact because the records always
    // have an even length.
    PutLe32(clip, static_cast<uint32_t>(9 + records.size() / 2));
    PutLe16(clip, 0);
    PutLe32(clip, 0);
    PutLe16(clip, 0);
    clip.insert(clip.end(), records.begin(), records.end());
    return clip;
}

Bytes DibClip(const Bytes& dib) {
    Bytes clip;
    // 8 is the clipboard format number of a device-independent bitmap, whose bytes follow
    // directly.
    PutLe32(clip, 8);
    clip.insert(clip.end(), dib.begin(), dib.end());
    return clip;
}

// Expects a clip that starts with its format number, as MetafileClip and DibClip return it, and
// stores it as the thumbnail of a summary property set.
Bytes ThumbnailPropertySet(const Bytes& clip) {
    Bytes value;
    // The size counts the 4-byte clipboard tag as well as the clip but not itself: a clip of 100
    // bytes gives 104.
    PutLe32(value, static_cast<uint32_t>(clip.size() + 4));
    PutLe32(value, 0xFFFFFFFFu);  // the Windows clipboard
    value.insert(value.end(), clip.begin(), clip.end());
    // Property 1 is the code page, a 16-bit integer (type 2); property 17 is the thumbnail, and
    // type 71 marks its value as clipboard data.
    return BuildRawPropertySet(PropertySetFormat::Summary, {{1, 2, PropertyShort(1252)}, {17, 71, value}});
}

}  // namespace ppt7::test
