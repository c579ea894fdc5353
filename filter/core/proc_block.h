// The ProcBlock: everything the filter knows about one open presentation.
//
// Its instance data (1583 bytes) begins with the SaveData (745 bytes), the
// reading state a host may copy out and back; then come the readers, the atom
// places of the record reader, the index built at open and the working fields
// of the walks. After the instance data lie the host routine table, the two
// user words and the block's own handle.
//
// Memory blocks are named by 32-bit handles (platform/memory.h), so the sizes
// are the same on every target. Fields are packed: read and write them by
// name, never through a pointer to a multi-byte member.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/atoms.h"
#include "core/read_buffer.h"
#include "platform/memory.h"
#include "ppt7/filter.h"

// The instance type of the public interface: the ProcBlock is one, so that
// the entry points take it and hand it out with no cast.
struct KxProc {};

namespace ppt7 {

// Where the cursors of a text frame live, by `which`.
enum PayloadWhich : int { PAYLOAD_TEXT = 0, PAYLOAD_CHAR_RUNS = 1, PAYLOAD_PARA_RUNS = 2 };

#pragma pack(push, 1)

// A cursor over a record's payload, loaded in pieces of at most 1024 bytes.
// The block stays locked while the cursor is open; `bytes` is its address.
struct PayloadCursor {
    uint32_t start;
    uint32_t loaded;
    uint32_t toLoad;
    uint32_t unread;
    MemHandle block;
    uint8_t* bytes;
};

// The reading state a host may copy out and back (KxGetData, KxSetData),
// byte for byte in this order: the offsets are pinned below. Its fields lie
// in the order of the saved layout, not by owner; the comment after each
// names the walk that writes it (open, section, slide, text, fill, entry).
struct SaveData {
    uint32_t bodyStart;             // section: where the slide's own records begin
    uint32_t slideListStart;        // open: the slide list's first child
    uint32_t slideListSize;         // open
    uint16_t sectionCount;          // slide: sections begun before this one
    uint16_t paletteMainBase;       // section: palette place of the main master's colours
    uint16_t paletteSecondBase;     // section: of the second master's
    uint32_t mainMasterId;          // open
    uint32_t secondMasterId;        // open
    SlideFlagsAtom slideFlags;      // section (decoded by the record reader)
    uint32_t masterRef;             // section: the master the slide follows
    uint32_t readPos;               // entry: the position KxStreamTell saved
    uint32_t colourMode;            // section, slide: 0 the slide's scheme, 1 the main master's, 2 the second's
    uint32_t colourModeCopy;        // slide
    uint32_t masterPhase;           // section, slide: 1 while the master's objects are drawn
    uint32_t masterListEnd;         // slide
    uint32_t nextSectionStart;      // slide: where the next section starts
    uint32_t skipMasterStyle;       // section, slide
    HeaderFooterAtom headerFooter;  // section (decoded by the record reader)
    uint32_t hfText1Pos;            // section: the stored date text
    uint32_t hfText1Length;         // section
    uint32_t hfText3Pos;            // section: the footer text
    uint32_t hfText3Length;         // section
    uint8_t placeholderKind;        // slide: the placeholder drawn (6 date, 7 slide number, 8 footer; 0 none)
    ColourList slideColours;        // section (decoded by the record reader)
    uint32_t shapeRotated;          // drawing, text: a turned shape or frame is open
    ShapeAtom shapeAtom;            // records, section, drawing: the section frame / the shape's bounds
    uint32_t pictureShapeTag;       // fill: the next picture shape's tag
    uint32_t pictureFillTag;        // fill: the next picture fill's tag
    uint32_t bulletTag;             // text: the next bullet's tag
    uint16_t itemCounter;           // text, fill: frames and picture fills of the section
    uint32_t tabsActive;            // text: an earlier frame set tab stops
    uint8_t reserved[302];
};

// The readers of the presentation: owned by the open (the stream's) and the
// section start (the property set's, while its properties go out).
struct ReaderPart {
    MemHandle streamReader;    // ReadBuffer block of the presentation stream
    MemHandle propertyReader;  // ReadBuffer block of the property set, while it is read
    uint32_t read16;           // ByteOrder of the 16-bit reader
    uint32_t read32;           // ByteOrder of the 32-bit reader
    uint16_t ownStream;        // 1: the open opened the stream inside a compound file
    uint32_t charsetId;        // the document's host character set
};

// The index the open builds and releases; the walks only read it.
struct IndexPart {
    uint32_t slideListEmpty;
    MemHandle mainMasterColours;
    MemHandle secondMasterColours;
    MemHandle mainMasterStyle;
    MemHandle secondMasterStyle;
    uint32_t mainMasterStyleEnd;
    uint32_t secondMasterStyleEnd;
    MemHandle fontList;  // 32-bit entries: FontAtom handles or 0
    uint8_t fontCount;
    uint32_t fontListLength;  // entries the list holds (may exceed fontCount)
    MemHandle pictureList;    // PictureEntry items
    uint32_t pictureCount;
    uint32_t pictureListLength;
    MemHandle rulerList;  // RulerAtom items
    uint32_t rulerCount;
    uint32_t rulerListLength;
    MemHandle tabList;  // 32-bit entries: TabStopsAtom handles or 0
    uint32_t tabCount;
    uint32_t tabListLength;
};

// The fixed places into which the record reader decodes the geometry atoms
// of a slide; the drawing reads them. The record reader releases the points.
struct AtomPlaces {
    StyleAtom styleAtom;
    LineAtom lineAtom;
    PolygonAtom polygonAtom;
    ArcAtom arcAtom;
    MemHandle polygonPoints;
    uint32_t polygonPointsHeld;  // points the block really holds
};

// The background mode and raster operation last sent, which the drawing
// takes back after a pattern fill (fill) changed them.
struct DrawModes {
    uint32_t bkModeValue;
    uint32_t ropValue;
};

// The blocks of the text frame being gathered, owned and released by the
// text walk, held here across host calls so that closing the presentation
// frees them even when a host never let the walk finish.
struct TextPart {
    MemHandle frameFlags;      // TextFlagsAtom of the frame being gathered
    MemHandle frameAtom;       // TextFrameAtom of the frame being gathered
    PayloadCursor cursors[3];  // by PayloadWhich
};

struct InstanceData {
    SaveData save;
    ReaderPart reader;
    IndexPart index;
    AtomPlaces atoms;
    uint16_t paletteLimit;  // section, entry: colours of the slide's own list (paletteMainBase, restored with it)
    DrawModes draw;
    uint32_t aborted;        // entry: 1 after damaged data: every later read returns -2
    MemHandle sectionStyle;  // section: the slide's own style during the section start
    TextPart text;
    // Set by an atom decoder that met damaged data; the record reader frees
    // the atom's block and ends the walk.
    uint8_t decodeDamaged;
    // records, slide: the line ends of the object being read, cleared by its
    // geometry atom; read by the drawing.
    LineEndsAtom lineEnds;

    uint8_t reserved[516 - 3 * sizeof(uint8_t*)];
};

#pragma pack(pop)

// The saved layout, pinned field by field.
static_assert(offsetof(SaveData, bodyStart) == 0);
static_assert(offsetof(SaveData, slideListStart) == 4);
static_assert(offsetof(SaveData, slideListSize) == 8);
static_assert(offsetof(SaveData, sectionCount) == 12);
static_assert(offsetof(SaveData, paletteMainBase) == 14);
static_assert(offsetof(SaveData, paletteSecondBase) == 16);
static_assert(offsetof(SaveData, mainMasterId) == 18);
static_assert(offsetof(SaveData, secondMasterId) == 22);
static_assert(offsetof(SaveData, slideFlags) == 26);
static_assert(offsetof(SaveData, masterRef) == 47);
static_assert(offsetof(SaveData, readPos) == 51);
static_assert(offsetof(SaveData, colourMode) == 55);
static_assert(offsetof(SaveData, colourModeCopy) == 59);
static_assert(offsetof(SaveData, masterPhase) == 63);
static_assert(offsetof(SaveData, masterListEnd) == 67);
static_assert(offsetof(SaveData, nextSectionStart) == 71);
static_assert(offsetof(SaveData, skipMasterStyle) == 75);
static_assert(offsetof(SaveData, headerFooter) == 79);
static_assert(offsetof(SaveData, hfText1Pos) == 105);
static_assert(offsetof(SaveData, hfText1Length) == 109);
static_assert(offsetof(SaveData, hfText3Pos) == 113);
static_assert(offsetof(SaveData, hfText3Length) == 117);
static_assert(offsetof(SaveData, placeholderKind) == 121);
static_assert(offsetof(SaveData, slideColours) == 122);
static_assert(offsetof(SaveData, shapeRotated) == 386);
static_assert(offsetof(SaveData, shapeAtom) == 390);
static_assert(offsetof(SaveData, pictureShapeTag) == 425);
static_assert(offsetof(SaveData, pictureFillTag) == 429);
static_assert(offsetof(SaveData, bulletTag) == 433);
static_assert(offsetof(SaveData, itemCounter) == 437);
static_assert(offsetof(SaveData, tabsActive) == 439);
static_assert(offsetof(SaveData, reserved) == 443);

// The instance data, part by part, as before the parts were named.
static_assert(offsetof(InstanceData, reader) == 745);
static_assert(offsetof(InstanceData, index) == 767);
static_assert(offsetof(InstanceData, atoms) == 840);
static_assert(offsetof(InstanceData, paletteLimit) == 978);
static_assert(offsetof(InstanceData, draw) == 980);
static_assert(offsetof(InstanceData, aborted) == 988);
static_assert(offsetof(InstanceData, sectionStyle) == 992);
static_assert(offsetof(InstanceData, text) == 996);
static_assert(offsetof(InstanceData, decodeDamaged) == 996 + sizeof(TextPart));  // the cursors hold a pointer each
static_assert(offsetof(InstanceData, lineEnds) == offsetof(InstanceData, decodeDamaged) + 1);
static_assert(offsetof(InstanceData, reserved) == offsetof(InstanceData, lineEnds) + sizeof(LineEndsAtom));

static_assert(sizeof(SaveData) == KX_SAVE_DATA_SIZE, "SaveData is 745 bytes");
static_assert(sizeof(InstanceData) == KX_INSTANCE_DATA_SIZE, "the instance data is 1583 bytes");

struct ProcBlock : KxProc {
    InstanceData data;
    KxRoutine routines[SO_ROUTINE_COUNT];  // slot order: 1..35, 104, 36..103
    uintptr_t userWord1;
    uintptr_t userWord2;
    MemHandle ownHandle;
    uint8_t inWalk;  // 1 while an entry point works on the instance (entry/guard.h)
    // The KX_OPEN_* output the host asked for at the open (those the library
    // honours); kept until the next open.
    uint32_t openOptions;
};

static_assert(offsetof(ProcBlock, data) == 0, "the instance data comes first");
static_assert(std::is_standard_layout_v<ProcBlock>, "a ProcBlock is its instance data, byte for byte");

// The KX_OPEN_* bits the library honours; KxStreamOpen drops the others.
constexpr uint32_t kOpenOptionsHonoured = KX_OPEN_LINE_ENDS;

// Table position (from 0) of host routine `number` (1 to 104).
constexpr int RoutineSlot(int number) { return number <= 35 ? number - 1 : number == 104 ? 35 : number; }

// The presentation stream's reader.
inline ReadBuffer* StreamReader(ProcBlock* proc) {
    return static_cast<ReadBuffer*>(MemAddress(proc->data.reader.streamReader));
}

}  // namespace ppt7
