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

#include "core/atoms.h"
#include "core/read_buffer.h"
#include "platform/memory.h"
#include "ppt7/filter.h"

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

struct SaveData {
    uint32_t bodyStart;
    uint32_t slideListStart;
    uint32_t slideListSize;
    uint16_t sectionCount;
    uint16_t paletteMainBase;
    uint16_t paletteSecondBase;
    uint32_t mainMasterId;
    uint32_t secondMasterId;
    SlideFlagsAtom slideFlags;
    uint32_t masterRef;
    uint32_t readPos;
    uint32_t colourMode;
    uint32_t colourModeCopy;
    uint32_t masterPhase;
    uint32_t masterListEnd;
    uint32_t nextSectionStart;
    uint32_t skipMasterStyle;
    HeaderFooterAtom headerFooter;
    uint32_t hfText1Pos;
    uint32_t hfText1Length;
    uint32_t hfText3Pos;
    uint32_t hfText3Length;
    uint8_t placeholderKind;
    ColourList slideColours;
    uint32_t shapeRotated;
    ShapeAtom shapeAtom;  // its frame is the section frame / the shape's bounds
    uint32_t pictureShapeTag;
    uint32_t pictureFillTag;
    uint32_t bulletTag;
    uint16_t itemCounter;
    uint32_t tabsActive;
    uint8_t reserved[302];
};

struct InstanceData {
    SaveData save;

    // Readers (handles of ReadBuffer blocks; byte order selectors).
    MemHandle streamReader;
    MemHandle propertyReader;
    uint32_t read16;  // ByteOrder of the 16-bit reader
    uint32_t read32;  // ByteOrder of the 32-bit reader
    uint16_t ownStream;
    uint32_t charsetId;

    // The index built by the scan at open.
    uint32_t slideListEmpty;
    MemHandle mainMasterColours;
    MemHandle secondMasterColours;
    MemHandle mainMasterStyle;
    MemHandle secondMasterStyle;
    uint32_t mainMasterStyleEnd;
    uint32_t secondMasterStyleEnd;
    MemHandle fontList;     // 32-bit entries: FontAtom handles or 0
    uint8_t fontCount;
    uint32_t fontListLength;  // entries the list holds (may exceed fontCount)
    MemHandle pictureList;  // PictureEntry items
    uint32_t pictureCount;
    uint32_t pictureListLength;
    MemHandle rulerList;  // RulerAtom items
    uint32_t rulerCount;
    uint32_t rulerListLength;
    MemHandle tabList;  // 32-bit entries: TabStopsAtom handles or 0
    uint32_t tabCount;
    uint32_t tabListLength;

    // Fixed places of the record reader.
    StyleAtom styleAtom;
    LineAtom lineAtom;
    PolygonAtom polygonAtom;
    ArcAtom arcAtom;
    MemHandle polygonPoints;
    uint32_t polygonPointsHeld;  // points the block really holds

    // Working fields of the walks.
    uint16_t paletteLimit;
    uint32_t bkModeValue;
    uint32_t ropValue;
    uint32_t aborted;  // 1 after damaged data: every later read returns -2

    // Blocks a walk holds across host calls, so that closing the
    // presentation frees them even when a host never let the walk finish.
    MemHandle sectionStyle;   // the slide's own style during the section start
    MemHandle frameFlags;     // TextFlagsAtom of the frame being gathered
    MemHandle frameAtom;      // TextFrameAtom of the frame being gathered
    PayloadCursor cursors[3];  // by PayloadWhich

    // Set by an atom decoder that met damaged data; the record reader frees
    // the atom's block and ends the walk.
    uint8_t decodeDamaged;

    uint8_t reserved[518 - 3 * sizeof(uint8_t*)];
};

#pragma pack(pop)

static_assert(sizeof(SaveData) == KX_SAVE_DATA_SIZE, "SaveData is 745 bytes");
static_assert(sizeof(InstanceData) == KX_INSTANCE_DATA_SIZE, "the instance data is 1583 bytes");

struct ProcBlock {
    InstanceData data;
    KxRoutine routines[SO_ROUTINE_COUNT];  // slot order: 1..35, 104, 36..103
    uintptr_t userWord1;
    uintptr_t userWord2;
    MemHandle ownHandle;
};

static_assert(offsetof(ProcBlock, data) == 0, "the instance data comes first");

// Table position (from 0) of host routine `number` (1 to 104).
constexpr int RoutineSlot(int number) { return number <= 35 ? number - 1 : number == 104 ? 35 : number; }

// The presentation stream's reader.
inline ReadBuffer* StreamReader(ProcBlock* proc) {
    return static_cast<ReadBuffer*>(MemAddress(proc->data.streamReader));
}

}  // namespace ppt7
