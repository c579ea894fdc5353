// DeckBuilder: writes presentation streams for the tests, in either byte
// order.
//
// Three levels:
//  - StreamWriter: raw values and records by their four header words, and
//    containers whose lengths it computes when they are closed.
//  - typed atom writers (one per atom layout the filter decodes), each
//    writing a whole record with the payload in the stream's byte order;
//    text records and style runs are little-endian whatever the order, as
//    the format has them.
//  - PresentationBuilder: a minimal whole presentation (environment with
//    fonts, pictures, rulers and tab stops; slide list; master list with a
//    main and a second master) in a few lines, with hooks for the body
//    records of each slide and master.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ppt7::test {

using Bytes = std::vector<uint8_t>;

enum class Order { Big, Little };

// Little-endian byte helpers for payloads that the format keeps in that order.
void PutLE16(Bytes& out, uint16_t v);
void PutLE32(Bytes& out, uint32_t v);

class StreamWriter {
public:
    explicit StreamWriter(Order order = Order::Little);

    Order order() const { return order_; }
    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

    // Values in the stream's byte order.
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void Raw(const Bytes& b);
    void Zeros(size_t n);

    // A record header by its four words, as they stand (nothing computed).
    void Header(uint32_t type, uint32_t kind, uint32_t length, uint32_t instance = 0);

    // An atom whose payload is written by `body` (in this writer); the length
    // is computed. kind defaults to 0.
    void Atom(uint32_t type, const std::function<void(StreamWriter&)>& body, uint32_t instance = 0, uint32_t kind = 0);
    // An atom with a ready payload.
    void AtomBytes(uint32_t type, const Bytes& payload, uint32_t instance = 0, uint32_t kind = 0);

    // A container (kind 0xFFFF): Begin writes the header, End patches its length.
    void Begin(uint32_t type, uint32_t instance = 0);
    void End();
    // A whole container whose children `body` writes.
    void Container(uint32_t type, const std::function<void(StreamWriter&)>& body, uint32_t instance = 0);
    // Containers begun and not ended yet.
    size_t OpenContainers() const { return open_.size(); }

    // Overwrites a 32-bit value written earlier (stream byte order).
    void Patch32(uint32_t position, uint32_t v);

    // Position of the next byte.
    uint32_t Tell() const { return size(); }

private:
    Order order_;
    Bytes bytes_;
    std::vector<size_t> open_;
};

// ----- Typed atoms -------------------------------------------------------
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct Colour {
    uint8_t r = 0, g = 0, b = 0;
};

struct StyleFields {
    uint8_t lineNone = 0, lineDash = 0, lineWidth = 1;
    uint32_t lineColour = 0;
    uint8_t fillNone = 0, fillKind = 1;
    uint32_t fillParam = 0, fillColour = 0, fillBackColour = 0;
    int32_t styleRotation = 0, styleFlip = 0;
};

struct ShapeFields {
    uint32_t shapeKind = 4093;  // form in bits 0-11, orientation in bits 12-15
    uint32_t adjust = 0;
    uint8_t flip = 0;
    Rect frame;
    int32_t rotation = 0;
    uint8_t textFlag = 0, pictureFlag = 0;
};

struct HeaderFooterFields {
    uint8_t showDate = 0, autoDate = 0;
    uint16_t dateFormat = 0;
    uint8_t fixedDate = 0, showSlideNumber = 0, flag = 0, showFooter = 0;
};

void SlideFlags(StreamWriter& w, bool showMasterObjects, bool followMasterScheme, bool followMasterBackground);
void SlideAtomRecord(StreamWriter& w, uint32_t identifier, uint32_t masterRef);
// Count as given (may differ from colours.size() to build damaged lists).
void ColourListRecord(StreamWriter& w, const std::vector<Colour>& colours, int32_t count = -1000);
void SlideListAtomRecord(StreamWriter& w, uint32_t value);
void Style(StreamWriter& w, const StyleFields& s);
void Shape(StreamWriter& w, const ShapeFields& s);
void Placeholder(StreamWriter& w, uint8_t kind);
void Line(StreamWriter& w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The line-end atom of a line, arc or polygon (between its geometry atom and
// its style atom, as real decks write it): the codes at its first and last point.
void LineEnds(StreamWriter& w, uint8_t start, uint8_t end);
void Polygon(StreamWriter& w, const Rect& first, const Rect& second, uint32_t pointCount, bool closed);
// n as given (may differ from points.size()).
void PolygonPointsRecord(StreamWriter& w, const std::vector<std::pair<int32_t, int32_t>>& points, int n = -1);
void Arc(StreamWriter& w, const Rect& r, int32_t startAngle, int32_t sweep, int32_t rotation);
void TextFlags(StreamWriter& w, uint16_t v, uint32_t w32);
void TextFrame(StreamWriter& w, uint32_t textKind, const Rect& r);
void Crop(StreamWriter& w, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom);
void Ruler(StreamWriter& w, const std::vector<uint32_t>& words13);
void TextRuler(StreamWriter& w, uint32_t index);
void PictureRef(StreamWriter& w, uint32_t index);
void Font(StreamWriter& w, const std::string& name, uint8_t windowsCharSet);
void HeaderFooter(StreamWriter& w, const HeaderFooterFields& h);
void TabStops(StreamWriter& w, const std::vector<std::pair<uint32_t, uint32_t>>& positionKind);
// A text atom (4026) with these bytes; kind 0xFFFF as the real files have it.
void TextAtom(StreamWriter& w, const std::string& text);
// A picture record (2012) holding these bytes.
void PictureRecord(StreamWriter& w, const Bytes& data, uint32_t type = 2012);

// ----- Text ---------------------------------------------------------------
struct CharRunFields {
    uint32_t count = 0;
    int16_t fontIndex = 0, fontRef = 0;
    uint32_t size = 24;
    uint16_t styleBits = 0;
    uint32_t colour = 0;
    int32_t charOffset = 0;
    uint32_t code64Value = 0;
};
struct ParaRunFields {
    uint32_t count = 0;
    uint8_t bulletBits = 0;  // bits 0-1 on, 2-3 font given, 4-5 colour given, 6-7 size given
    uint32_t bulletColour = 0;
    uint8_t bulletChar = 0;
    int16_t bulletFontIndex = 0, bulletFontRef = 0;
    uint32_t bulletSize = 100;
    uint32_t indentLevel = 0;
    uint32_t alignment = 0;
    int32_t lineSpacing = 100, spaceBefore = 0, spaceAfter = 0;
};
Bytes CharRunBytes(const CharRunFields& r);  // 44 bytes, little-endian
Bytes ParaRunBytes(const ParaRunFields& r);  // 72 bytes, little-endian

struct TextFramePlan {
    std::string text;                     // bytes of the first TextRecord
    std::vector<CharRunFields> charRuns;  // default: one run over the whole text
    std::vector<ParaRunFields> paraRuns;  // default: one run over the whole text
    uint32_t textKind = 0;
    Rect rect{100, 100, 1000, 400};
    uint16_t flagsV = 0;
    uint32_t flagsW = 0;
    uint32_t rulerIndex = 0;
};
// A whole text container (4001) with its six children.
void TextContainer(StreamWriter& w, const TextFramePlan& t);
// A text box as slides hold one: a shape over the text's frame that says it
// holds text, a style with neither line nor fill, and the text container.
void TextBox(StreamWriter& w, const TextFramePlan& t);

// ----- Whole presentations -----------------------------------------------
struct FontPlan {
    std::string name = "Arial";
    uint8_t windowsCharSet = 0;
    bool reserved = false;  // a 2018 slot instead of a font
};
struct RulerPlan {
    // Word 13 is the tab count: when it is 0 and tabs are given, the number of
    // tabs is written there. Missing words are written as 0.
    std::vector<uint32_t> words = std::vector<uint32_t>(13, 0);
    std::vector<std::pair<uint32_t, uint32_t>> tabs;  // position, stored kind
    bool reserved = false;                            // a 2018 slot instead of a ruler
};

struct SlidePlan {
    uint32_t identifier = 256;
    uint32_t masterRef = 0x80000000;  // default: the main master's id
    bool showMasterObjects = false, followMasterScheme = true, followMasterBackground = true;
    std::vector<Colour> colours = std::vector<Colour>(8);
    ShapeFields frame = ShapeFields{4093, 0, 0, Rect{0, 0, 5760, 4320}, 0, 0, 0};
    StyleFields style;
    // The header/footer container 4057 {4058, 4026 date text, 4026 header
    // text}, and a third 4026 (the footer text) after it when footerText is
    // not empty.
    bool withHeaderFooter = true;
    HeaderFooterFields headerFooter;
    std::string dateText, headerText, footerText;
    // The slide's own drawing records after its leading records.
    std::function<void(StreamWriter&)> body;
};

struct MasterPlan {
    uint32_t identifier = 0x80000000;
    std::vector<Colour> colours = std::vector<Colour>(8);
    StyleFields style;  // the master's own (background) style
    // The master's objects after its own style atom.
    std::function<void(StreamWriter&)> body;
    ShapeFields frame = ShapeFields{4093, 0, 0, Rect{0, 0, 5760, 4320}, 0, 0, 0};
};

inline MasterPlan MasterWithId(uint32_t identifier) {
    MasterPlan m;
    m.identifier = identifier;
    return m;
}

struct PresentationPlan {
    Order order = Order::Little;
    std::vector<FontPlan> fonts = {FontPlan{}};
    std::vector<Bytes> pictures;
    std::vector<RulerPlan> rulers = {RulerPlan{}};
    std::vector<SlidePlan> slides = {SlidePlan{}};
    MasterPlan mainMaster;
    bool withSecondMaster = true;
    MasterPlan secondMaster = MasterWithId(0x80000001);
    uint32_t slideListAtomValue = 1;  // 0: an empty slide list
};

// The presentation stream of a whole presentation, built as the real files
// are (containers marked {}):
//   3 {                                  the document; a little-endian stream begins with 03
//     1000 { 1001,
//       1010 {                           the environment
//         2006 { 4028 { 4037 { 4038, 4033 picture bytes } } ... }   (2006: picture list)
//         4016 { 4069 { 4019 ruler, 4070 tab stops } or 2018 ... }  (4016: ruler list)
//         2005 { 4022 { 4023 font } or 2018 ... } }                 (2005: font list)
//       2000 instance 10 { 2001,         the slide list
//         1006 { 1007, 1005, 4057 { 4058, 4026 date, 4026 header }, [4026 footer],
//                1012 { 2031 }, 3008 { 3009 frame, 3005 style }, body... } ... }
//       2000 instance 11 {               the master list
//         1016 { 1007, 1012 { 2031 }, 3008 { 3009, 3005 }, body... }
//         [1006 { the same, for the second master }] } } }
Bytes BuildPresentation(const PresentationPlan& plan);

// ----- Hostile presentations: small input, large work -----------------------
// One slide of `frames` text boxes, each nothing but `marks` paragraph marks
// (one paragraph and one character run over each frame): a megabyte of such
// marks is half a million paragraphs that share one format.
Bytes ParagraphMarkFlood(uint32_t frames, uint32_t marks);
// A main master of `objects` small rectangles shown by `slides` empty slides:
// every slide draws every master object again (objects x slides objects).
Bytes MasterReplay(uint32_t objects, uint32_t slides);

// ----- Damaged presentations ---------------------------------------------
// A record the filter cannot read on: its type is above the highest the
// format has, so reading stops there.
void DamagedRecord(StreamWriter& w);
// A presentation whose slide `damaged` (from 0) holds a damaged record in
// the middle of its drawing records, after what `plan` gives it.
Bytes BuildWithDamagedSlide(PresentationPlan plan, size_t damaged);
// A presentation whose second master ends with `bytes` of records no reader
// needs (an atom of an unknown type), so that a cut of up to that many bytes
// at the end of the stream loses nothing but part of the master list.
PresentationPlan WithLongMasterList(PresentationPlan plan, uint32_t bytes);

// ----- Compound files (libgsf; Windows structured storage on Windows) -----
struct PropertyPlan {
    std::string title, subject, author, keywords, comments, template_, lastAuthor, revision;
};
// A compound file with "PowerPoint Document" and, when given, the
// "\005SummaryInformation" property set written by libgsf (by ole32's
// property storage on Windows), and more streams at the root (name, bytes).
Bytes BuildCompoundFile(const Bytes& stream, const PropertyPlan* properties = nullptr,
                        const std::vector<std::pair<std::string, Bytes>>& streams = {});
// A property-set stream as written by libgsf (by ole32 on Windows).
Bytes BuildPropertySet(const PropertyPlan& properties);

// A property-set stream written byte by byte, as PowerPoint writes one: a
// header, one section of the summary or document summary format, and the
// properties in the order given, each an id, a value type and the value's
// bytes after the type word.
struct RawProperty {
    uint32_t id = 0;
    uint32_t type = 0;  // 2 short, 3 long, 11 bool, 30 string, 64 FILETIME, 0x100C vector of variants, ...
    Bytes value;
};
enum class PropertySetFormat { Summary, DocumentSummary };
Bytes BuildRawPropertySet(PropertySetFormat format, const std::vector<RawProperty>& properties);
// The same with several sections, each its format identifier (16 bytes) and
// its properties; a dictionary (id 0) has its count where a value has its
// type.
struct RawSection {
    Bytes format;
    std::vector<RawProperty> properties;
};
Bytes BuildRawPropertySet(const std::vector<RawSection>& sections);
// The format identifiers of the summary, the document summary and its
// user-defined section.
extern const Bytes kSummaryFormat, kDocumentSummaryFormat, kUserDefinedFormat;
// Values of the common types, for RawProperty::value.
// The length with the zero, the bytes and the zero; padded to 4 bytes unless
// it stands inside a vector (PowerPoint packs the strings of a vector).
Bytes PropertyString(const std::string& text, bool padded = true);
Bytes PropertyLong(int32_t v);

// Thumbnails, the clipboard data of SummaryInformation's property 17 (after
// the 32-bit clipboard tag): a bitmap of a 40-byte header (the colours used
// as many as given), `colours` (blue, green, red, 0 each) and rows.
Bytes Dib(int32_t width, int32_t height, uint16_t bits, const Bytes& colours, const Bytes& rows,
          uint32_t compression = 0);
// As PowerPoint 7 saves it: the format 3 (a metafile picture), its 8-byte
// header, then a metafile whose records are a SetMapMode, a StretchDIBits of
// `dib` (its size in words `stretchWords`, or its own) and the end record.
Bytes MetafileClip(const Bytes& dib, uint32_t stretchWords = 0);
// The format 8 (a bitmap) and the bitmap.
Bytes DibClip(const Bytes& dib);
// A summary property set holding the code page 1252 and the clip as its
// thumbnail.
Bytes ThumbnailPropertySet(const Bytes& clip);
Bytes PropertyShort(int16_t v);  // two bytes (the value pads them to four)
Bytes PropertyFiletime(uint64_t hundredNanoseconds);
// A UTF-16 string: its length in characters with the terminator, the
// characters and the terminator.
Bytes PropertyWideString(const std::u16string& text);
// The pieces one after the other.
Bytes Concat(std::initializer_list<Bytes> pieces);

}  // namespace ppt7::test
