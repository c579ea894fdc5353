// Record types, RecordInfo and the decoded atoms.
//
// Every structure here is packed byte to byte: these are the layouts the
// atom decoders write and the rest of the filter reads, and several of them
// live inside the instance data, whose size is fixed.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/memory.h"

namespace ppt7 {

// Record types the filter knows by number.
enum RecordType : uint32_t {
    RT_DOCUMENT = 3,
    RT_ENVIRONMENT = 1010,
    RT_SLIDE = 1006,  // a slide, or the second master inside the master list
    RT_SLIDE_FLAGS = 1005,
    RT_SLIDE_ATOM = 1007,
    RT_SLIDE_SKIPPED = 1008,
    RT_COLOUR_LIST = 1012,
    RT_MAIN_MASTER = 1016,
    RT_LIST = 2000,  // instance 10: slide list, 11: master list
    RT_SLIDE_LIST_ATOM = 2001,
    RT_FONT_LIST = 2005,
    RT_PICTURE_LIST = 2006,
    RT_PICTURE = 2012,
    RT_RESERVED_SLOT = 2018,
    RT_RUN_HEADER = 2028,
    RT_TEXT_RECORD = 2030,
    RT_STYLE = 3005,
    RT_LINE_ENDS = 3007,
    RT_SHAPE = 3009,
    RT_MASTER_OBJECT = 3010,
    RT_PLACEHOLDER = 3011,
    RT_SKIPPED_OBJECT = 3012,
    RT_LINE = 3015,
    RT_POLYGON = 3017,
    RT_ARC = 3019,
    RT_POLYGON_POINTS = 3035,
    RT_TEXT_CONTAINER = 4001,
    RT_TEXT_FLAGS = 4000,
    RT_TEXT_FRAME = 4003,
    RT_CROP = 4015,
    RT_RULER_LIST = 4016,
    RT_RULER = 4019,
    RT_TEXT_RULER = 4021,
    RT_FONT = 4023,
    RT_TEXT_ATOM = 4026,
    RT_PICTURE_ALT = 4033,
    RT_PICTURE_REF = 4036,
    RT_HEADER_FOOTER = 4057,
    RT_HEADER_FOOTER_ATOM = 4058,
    RT_TAB_STOPS = 4070,
    RT_HIGHEST_VALID = 6000,
};

constexpr uint32_t kContainerKind = 0xFFFF;
constexpr uint32_t kSlideListInstance = 10;
constexpr uint32_t kMasterListInstance = 11;

// Reading modes of ReadRecord.
enum ReadMode : int { RM_SCAN = 0, RM_SECTION = 1, RM_SLIDE = 2, RM_INNER = 3 };

// The result of ReadRecord: the four header words, where the stream stands
// afterwards, and the handle of the decoded atom's block (0 when none).
struct RecordInfo {
    uint32_t type;
    uint32_t kind;
    uint32_t length;
    uint32_t instance;
    uint32_t nextPos;
    MemHandle data;
};
static_assert(std::is_trivially_destructible_v<RecordInfo>, "the walks hold records across host calls");

#pragma pack(push, 1)

// 1005, into slideFlags.
struct SlideFlagsAtom {
    uint32_t values[4];
    uint8_t showMasterObjects;
    uint8_t followMasterScheme;
    uint16_t unused;
    uint8_t followMasterBackground;
};

// 1007, block of 8 bytes.
struct SlideAtom {
    uint32_t identifier;
    uint32_t masterRef;
};

// 1012, into slideColours or a block of 264 bytes.
struct ColourEntry {
    uint16_t unused;
    uint16_t red, green, blue;
};
constexpr int kColourListRoom = 32;
struct ColourList {
    uint8_t unused[6];
    int16_t count;  // never above kColourListRoom, never negative
    ColourEntry entries[kColourListRoom];
};

// 2001, block of 4 bytes (scan mode only).
struct SlideListAtom {
    uint32_t value;
};

// 3005, into styleAtom or a block of 49 bytes.
struct StyleAtom {
    uint8_t lineNone;
    uint8_t lineDash;
    uint8_t lineByte3;
    uint8_t lineWidth;
    uint32_t lineColour;
    uint32_t lineValue2;
    uint8_t fillNone;
    uint8_t fillKind;
    uint32_t fillParam;
    uint32_t fillColour;
    uint32_t fillBackColour;
    uint8_t unusedBytes[2];
    uint32_t unusedValue;
    uint32_t unusedValues[2];
    uint8_t unusedByte;
    int32_t styleRotation;
    int32_t styleFlip;
};

// 3009, into shapeAtom or a block of 35 bytes. Its frame fields are also the
// section frame and the bounds of the shape being drawn.
struct ShapeAtom {
    uint32_t shapeKind;  // form in bits 0-11, orientation in bits 12-15
    uint32_t adjust;
    uint8_t flip;
    int32_t frameLeft, frameTop, frameRight, frameBottom;
    int32_t rotation;  // 1/16 degree
    uint32_t unusedValue;
    uint8_t textFlag;
    uint8_t pictureFlag;
};

// 3011, block of 1 byte.
struct PlaceholderAtom {
    uint8_t kind;  // 6 date, 7 slide number, 8 footer
};

// 3007, into lineEnds: the line-end codes of the line, arc or polygon whose
// geometry atom came before (0 none; real decks show 4 on their arrows).
// Real decks write it between the geometry atom and the style atom.
struct LineEndsAtom {
    uint8_t start;  // at the first point
    uint8_t end;    // at the last point
};

// 3015, into lineAtom.
struct LineAtom {
    int32_t x1, y1, x2, y2;
};

// 3017, into polygonAtom.
struct PolygonAtom {
    int32_t first[4];   // left, top, right, bottom: the frame the points are given in
    int32_t second[4];  // the frame the polygon is drawn in
    uint32_t pointCount;
    uint8_t closed;
};

// 3019, into arcAtom.
struct ArcAtom {
    int32_t left, top, right, bottom;
    int32_t startAngle;  // 1/16 degree
    int32_t sweep;       // 1/16 degree
    int32_t rotation;    // 1/16 degree
};

// 4000, block of 6 bytes (counted from 1 in the text of the frame output).
struct TextFlagsAtom {
    uint8_t bytes[6];
};

// 4003, block of 34 bytes.
struct TextFrameAtom {
    uint32_t textKind;
    uint8_t unused[10];
    int32_t values[5];  // values[1..4]: left, top, right, bottom of the text rectangle
};

// 4015, block of 120 bytes.
struct CropAtom {
    uint8_t unused[12];
    uint32_t cropTop, cropLeft, cropBottom, cropRight;  // ten-thousandths
    uint8_t rest[92];
};

// 4019, block of 52 bytes; also an entry of rulerList.
struct RulerAtom {
    uint32_t words[13];  // five indent pairs, two values, the tab stop count
};

// 4021 and 4036, block of 4 bytes.
struct IndexAtom {
    uint32_t value;
};

// 4023, block of 37 bytes.
struct FontAtom {
    char name[33];  // always NUL-terminated
    uint32_t fontCharSet;
};

// 4058, into headerFooter.
struct HeaderFooterAtom {
    uint32_t showDate;
    uint32_t autoDate;
    uint16_t dateFormat;
    uint32_t fixedDate;
    uint32_t showSlideNumber;
    uint32_t unusedFlag;
    uint32_t showFooter;
};

// 4070: a block of `length` bytes holding length / 8 pairs.
struct TabStopPair {
    uint32_t position;
    uint32_t kind;
};

// An entry of pictureList.
struct PictureEntry {
    uint32_t recordPos;  // header position of a 2012 or 4033 record
    uint32_t tag;
    uint16_t stamp;
};

#pragma pack(pop)

static_assert(sizeof(SlideFlagsAtom) == 21);
static_assert(sizeof(SlideAtom) == 8);
static_assert(sizeof(ColourList) == 264);
static_assert(sizeof(StyleAtom) == 49);
static_assert(sizeof(ShapeAtom) == 35);
static_assert(sizeof(LineAtom) == 16);
static_assert(sizeof(LineEndsAtom) == 2);
static_assert(sizeof(PolygonAtom) == 37);
static_assert(sizeof(ArcAtom) == 28);
static_assert(sizeof(TextFlagsAtom) == 6);
static_assert(sizeof(TextFrameAtom) == 34);
static_assert(sizeof(CropAtom) == 120);
static_assert(sizeof(RulerAtom) == 52);
static_assert(sizeof(FontAtom) == 37);
static_assert(sizeof(HeaderFooterAtom) == 26);
static_assert(sizeof(PictureEntry) == 10);

}  // namespace ppt7
