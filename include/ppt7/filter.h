/*
 * ppt7filter public interface.
 *
 * A host loads the filter library, asks it for its entry table with
 * KxGetRtns and from then on calls it only through that table. Everything
 * the filter knows about one open presentation lives in an instance block
 * (the "proc") that KxAllocProc hands out and every later call takes back.
 *
 * The filter reads through a HostFile, a table of file operations of the
 * host's making, and describes the presentation by calling output routines
 * that the host installs by number with KxSetSoRtn. Every output routine is
 * called as  routine(<its arguments>, userWord1, userWord2)  where the two
 * user words are the ones installed with KxSetUser. A routine the host did
 * not install is never called; where the filter reads its result, the result
 * counts as 0.
 *
 * Layout rules: every structure below is packed byte to byte and has the
 * size asserted at the end of this file. Values that are pointers, and the
 * two user words, are pointer-sized; every other value has the fixed width
 * its type names. On a 32-bit target the layout is exactly the historic one.
 *
 * Plain C, includable from C and C++.
 */
#ifndef PPT7_FILTER_H
#define PPT7_FILTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PPT7_BUILDING_FILTER) && defined(__GNUC__)
#define PPT7_API __attribute__((visibility("default")))
#else
#define PPT7_API
#endif

/* ------------------------------------------------------------------ */
/* Status codes returned by the entry points.                          */
/* ------------------------------------------------------------------ */
enum {
    KX_OK = 0,
    KX_ERR_SEEK = -1,      /* the host file could not be moved           */
    KX_ERR_ABORTED = -2,   /* damaged data: the read was aborted         */
    KX_ERR_MEMORY = -3,    /* memory could not be had                    */
    KX_ERR_REFUSED = -4,   /* not a live instance, or called from inside a walk on it */
    KX_ERR_NO_STREAM = -5  /* a compound file without presentation stream */
};

/* The generic slot type of the entry table and of the routine table. A
 * routine is always cast back to its own type (below) before it is called. */
typedef void (*KxRoutine)(void);

/* ------------------------------------------------------------------ */
/* Host file objects.                                                  */
/* ------------------------------------------------------------------ */
typedef struct HostFile HostFile;
typedef struct KxOpenRequest KxOpenRequest;

typedef int32_t (*HostFileCloseFn)(HostFile* file);
typedef int32_t (*HostFileReadFn)(HostFile* file, void* buffer, uint32_t count, uint32_t* got);
typedef int32_t (*HostFileSeekFn)(HostFile* file, uint32_t origin, uint32_t position);
typedef int32_t (*HostFileTellFn)(HostFile* file, uint32_t* position);
typedef int32_t (*HostFileGetInfoFn)(HostFile* file, uint32_t item, void* out);
typedef int32_t (*HostFileOpenFn)(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag);

/* A HostFile begins with its seven operation slots; the host's own data
 * follows (embed HostFile as the first member of the host's object). */
struct HostFile {
    HostFileCloseFn close;     /* slot 0 */
    HostFileReadFn read;       /* slot 1 */
    KxRoutine unused;          /* slot 2, never called by the filter */
    HostFileSeekFn seek;       /* slot 3, origin is always 0 */
    HostFileTellFn tell;       /* slot 4 */
    HostFileGetInfoFn getInfo; /* slot 5, item 4: 0 means compound file */
    HostFileOpenFn open;       /* slot 6, opens a named child stream */
};

#define KX_FILE_INFO_COMPOUND 4u /* getInfo item: answer 0 for a compound file */
#define KX_OPEN_KIND_STREAM 11u  /* the kind the filter passes to open */
#define KX_OPEN_FLAG 1u          /* the flag the filter passes to open */

/* The request handed to the open operation; zero-filled before use. */
struct KxOpenRequest {
    HostFile* parent;
    char name[256];
};

#define KX_STREAM_NAME "PowerPoint Document"
#define KX_PROPERTY_STREAM_NAME "\005SummaryInformation"

/* ------------------------------------------------------------------ */
/* What KxStreamOpen reports about the file.                           */
/* ------------------------------------------------------------------ */
typedef struct FilterInfo {
    uint32_t kindCode;   /* 7 */
    uint32_t charSet;    /* 0x30100 */
    char formatName[64]; /* "PowerPoint" */
} FilterInfo;

/* ------------------------------------------------------------------ */
/* Entry points, and their slots in the entry table.                   */
/* ------------------------------------------------------------------ */
enum {
    KX_SLOT_STREAM_OPEN = 0,
    KX_SLOT_STREAM_SECTION = 1,
    KX_SLOT_STREAM_READ = 2,
    KX_SLOT_STREAM_TELL = 3,
    KX_SLOT_STREAM_SEEK = 4,
    KX_SLOT_GET_INFO = 5,
    KX_SLOT_GET_DATA = 6,
    KX_SLOT_SET_DATA = 7,
    KX_SLOT_LOCAL_UP = 8,
    KX_SLOT_LOCAL_DOWN = 9,
    KX_SLOT_ALLOC_PROC = 10,
    KX_SLOT_FREE_PROC = 11,
    KX_SLOT_SET_USER = 12,
    KX_SLOT_SET_SO_RTN = 13,
    KX_SLOT_STREAM_CLOSE = 14,
    KX_SLOT_STREAM_READ_RECORD = 17,
    KX_SLOT_DO_SPECIAL = 18,
    KX_TABLE_MIN_SLOTS = 18,
    KX_TABLE_FULL_SLOTS = 22
};

/* Types of the entry points, for casting entry-table slots back. */
typedef void (*KxGetRtnsFn)(KxRoutine* table, uint16_t slots);
typedef int16_t (*KxGetInfoFn)(void* out, uint16_t item);
typedef void* (*KxAllocProcFn)(void);
typedef void (*KxFreeProcFn)(void* proc);
typedef void (*KxSetSoRtnFn)(int16_t number, KxRoutine routine, void* proc);
typedef void (*KxSetUserFn)(uintptr_t word1, uintptr_t word2, void* proc);
typedef void (*KxLocalUpFn)(uint32_t value, uint32_t* target, void* proc);
typedef void (*KxLocalDownFn)(uint32_t value, uint32_t* target);
typedef int16_t (*KxStreamOpenFn)(HostFile* file, uint32_t unused1, uint32_t unused2, FilterInfo* info,
                                  void* proc);
typedef void (*KxStreamCloseFn)(HostFile* file, void* proc);
typedef int16_t (*KxStreamFn)(HostFile* file, void* proc); /* Section, Read, Tell, Seek */
typedef void (*KxGetDataFn)(void* dest, void* proc);
typedef void (*KxSetDataFn)(const void* src, void* proc);
typedef void (*KxNoArgFn)(void);

PPT7_API void KxGetRtns(KxRoutine* table, uint16_t slots);
PPT7_API int16_t KxGetInfo(void* out, uint16_t item);
PPT7_API void* KxAllocProc(void);
PPT7_API void KxFreeProc(void* proc);
PPT7_API void KxSetSoRtn(int16_t number, KxRoutine routine, void* proc);
PPT7_API void KxSetUser(uintptr_t word1, uintptr_t word2, void* proc);
PPT7_API void KxLocalUp(uint32_t value, uint32_t* target, void* proc);
PPT7_API void KxLocalDown(uint32_t value, uint32_t* target);
PPT7_API int16_t KxStreamOpen(HostFile* file, uint32_t unused1, uint32_t unused2, FilterInfo* info, void* proc);
PPT7_API void KxStreamClose(HostFile* file, void* proc);
PPT7_API int16_t KxStreamSection(HostFile* file, void* proc);
PPT7_API int16_t KxStreamRead(HostFile* file, void* proc);
PPT7_API int16_t KxStreamTell(HostFile* file, void* proc);
PPT7_API int16_t KxStreamSeek(HostFile* file, void* proc);
PPT7_API void KxGetData(void* dest, void* proc);
PPT7_API void KxSetData(const void* src, void* proc);
PPT7_API void KxStreamReadRecord(void);
PPT7_API void KxDoSpecial(void);
PPT7_API void KxGetSectionData(void);
PPT7_API void KxSetSectionData(void);

/* KxGetInfo items. */
enum {
    KX_INFO_SAVE_SIZE = 1,     /* 16-bit: 745 */
    KX_INFO_INSTANCE_SIZE = 2, /* 16-bit: 1583 */
    KX_INFO_FILE_TYPES = 7,    /* one 16-bit id per file type: 0x0607 */
    KX_INFO_BUILD_DATE = 8,    /* 12 bytes: "Mmm dd yyyy" */
    KX_INFO_BUILD_TIME = 9     /* 9 bytes: "hh:mm:ss" */
};
#define KX_SAVE_DATA_SIZE 745
#define KX_INSTANCE_DATA_SIZE 1583
/* Where a KxGetData copy holds the position saved by KxStreamTell (32-bit,
 * in the host's byte order): a host reads it to say where reading stopped. */
#define KX_SAVE_READ_POS_OFFSET 51
/* More of a KxGetData copy that a host may read at a stop to tell what the
 * objects it was sent are for (32-bit values in the host's byte order, the
 * placeholder kind a byte): where the slide's own records begin; the ids of
 * the main and the second master and of the master the slide uses; 1 while
 * the master's objects are drawn; the placeholder kind of the master object
 * being read (6 date, 7 slide number, 8 footer; else 0). */
#define KX_SAVE_BODY_START_OFFSET 0
#define KX_SAVE_MAIN_MASTER_ID_OFFSET 18
#define KX_SAVE_SECOND_MASTER_ID_OFFSET 22
#define KX_SAVE_MASTER_REF_OFFSET 47
#define KX_SAVE_MASTER_PHASE_OFFSET 63
#define KX_SAVE_PLACEHOLDER_KIND_OFFSET 121
/* A host that wants none of the master's objects on a slide passes over
 * them at the stop after KxStreamSection: when the copy says 1 at
 * KX_SAVE_MASTER_PHASE_OFFSET, it writes 0 there and the body start as the
 * read position, then KxSetData and KxStreamSeek. The slide is then read as
 * one that hides its master's objects: its own objects follow, their colours
 * by the slide's own scheme. */

/* ------------------------------------------------------------------ */
/* Host output routines: numbers and types.                            */
/* ------------------------------------------------------------------ */
enum {
    SO_CHAR_OUT = 1,
    SO_SPECIAL_CHAR_OUT = 2,
    SO_TAB_STOP = 4,
    SO_BREAK_OUT = 5,
    SO_SECTION_KIND = 18,
    SO_ABORT = 20,
    SO_PALETTE_BEGIN = 27,
    SO_PALETTE_ENTRY = 28,
    SO_PALETTE_END = 29,
    SO_FONT_NAME = 32,
    SO_DRAWING_HEADER = 37,
    SO_DRAW_OBJECT = 38,
    SO_DRAW_ATTR = 39,
    SO_GRAPHIC_OBJECT = 44,
    SO_TAG_OPEN = 49,
    SO_TAG_CLOSE = 50,
    SO_BULLET = 70,
    SO_GRAPHIC_PLACEMENT = 75,
    SO_TEXT_COLOUR = 88,
    SO_CHAR_SET = 90,
    SO_PATTERN_BITMAP = 91,
    SO_GRADIENT_FILL = 92,
    SO_TEXT_ATTR = 99,
    SO_ROUTINE_COUNT = 104
};

typedef struct TabStopInfo TabStopInfo;
typedef struct DrawingHeader DrawingHeader;
typedef struct GraphicDescriptor GraphicDescriptor;
typedef struct BulletInfo BulletInfo;
typedef struct GraphicPlacement GraphicPlacement;
typedef struct PatternBitmap PatternBitmap;
typedef struct GradientInfo GradientInfo;

typedef void (*SoCharOutFn)(uint32_t code, uintptr_t user1, uintptr_t user2);
typedef void (*SoSpecialCharOutFn)(uint32_t code, uintptr_t user1, uintptr_t user2);
typedef void (*SoTabStopFn)(const TabStopInfo* stop, uintptr_t user1, uintptr_t user2);
typedef int16_t (*SoBreakOutFn)(uint32_t code, uint32_t zero, uintptr_t user1, uintptr_t user2);
typedef void (*SoSectionKindFn)(uint32_t kind, uint32_t zero1, uint32_t zero2, uintptr_t user1, uintptr_t user2);
typedef void (*SoAbortFn)(uint32_t code, uintptr_t user1, uintptr_t user2);
typedef void (*SoPaletteBeginFn)(uintptr_t user1, uintptr_t user2);
typedef void (*SoPaletteEntryFn)(uint32_t red, uint32_t green, uint32_t blue, uintptr_t user1, uintptr_t user2);
typedef void (*SoPaletteEndFn)(uintptr_t user1, uintptr_t user2);
typedef void (*SoFontNameFn)(uint32_t one, const char* name, uintptr_t user1, uintptr_t user2);
typedef void (*SoDrawingHeaderFn)(const DrawingHeader* header, uintptr_t user1, uintptr_t user2);
typedef void (*SoDrawObjectFn)(uint32_t code, uint16_t size, const void* data, uintptr_t user1, uintptr_t user2);
typedef void (*SoDrawAttrFn)(uint32_t code, uint16_t size, const void* data, uintptr_t user1, uintptr_t user2);
typedef void (*SoGraphicObjectFn)(const GraphicDescriptor* descriptor, uintptr_t user1, uintptr_t user2);
typedef void (*SoTagOpenFn)(uint32_t kind, uint32_t id, const void* data, uintptr_t user1, uintptr_t user2);
typedef void (*SoTagCloseFn)(uint32_t kind, uint32_t id, uintptr_t user1, uintptr_t user2);
typedef void (*SoBulletFn)(uint32_t ten, uint32_t zero, const BulletInfo* bullet, uintptr_t user1, uintptr_t user2);
typedef void (*SoGraphicPlacementFn)(uint32_t zero, uint32_t tag, const GraphicPlacement* placement,
                                     uintptr_t user1, uintptr_t user2);
typedef void (*SoTextColourFn)(uint32_t zero, uint32_t colour, uintptr_t user1, uintptr_t user2);
typedef void (*SoCharSetFn)(uint32_t charSet, uintptr_t user1, uintptr_t user2);
typedef void (*SoPatternBitmapFn)(uint32_t one, uint32_t size, uint32_t one2, const PatternBitmap* bitmap,
                                  uint32_t* id, uintptr_t user1, uintptr_t user2);
typedef void (*SoGradientFillFn)(const GradientInfo* gradient, uint32_t* id, uintptr_t user1, uintptr_t user2);
typedef void (*SoTextAttrFn)(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uintptr_t user1, uintptr_t user2);

/* Break codes of SoBreakOut. */
enum { KX_BREAK_PARAGRAPH = 1, KX_BREAK_END = 2, KX_BREAK_SECTION = 3, KX_BREAK_OBJECT = 10 };

/* Special characters of SoSpecialCharOut. */
enum { KX_SPECIAL_TAB = 1, KX_SPECIAL_LINE_BREAK = 5, KX_SPECIAL_DATE = 9, KX_SPECIAL_TIME = 10 };

/* Tag kinds of SoTagOpen / SoTagClose. */
#define KX_TAG_PROPERTY 0xA0010004u
#define KX_TAG_PICTURE_SHAPE 0xA0090000u
#define KX_TAG_PICTURE_FILL 0xA0150000u
#define KX_TAG_BULLET 0xA0120000u

/* Host character set codes. */
#define KX_CHARSET_SINGLE 0x30100u
#define KX_CHARSET_SHIFT_JIS 0x13A40000u
#define KX_CHARSET_GB2312 0x13A80000u
#define KX_CHARSET_KOREAN 0x13B50000u
#define KX_CHARSET_BIG5 0x13B60000u

/* Host property ids handed with KX_TAG_PROPERTY. */
enum {
    KX_PROP_KEYWORDS = 2,
    KX_PROP_LAST_AUTHOR = 3,
    KX_PROP_AUTHOR = 4,
    KX_PROP_SUBJECT = 5, /* also comments */
    KX_PROP_TITLE = 6,
    KX_PROP_REVISION = 48
};

/* Drawing attributes (SoDrawAttr). */
enum {
    KX_ATTR_PEN = 0x101,
    KX_ATTR_BRUSH = 0x102,
    KX_ATTR_ROP = 0x105,
    KX_ATTR_TEXT_COLOUR = 0x106,
    KX_ATTR_BK_MODE = 0x107,
    KX_ATTR_BK_COLOUR = 0x108,
    KX_ATTR_TRANSFORM = 0x109,
    KX_ATTR_PICTURE_FILL = 0x10F
};

/* Drawing items (SoDrawObject). */
enum {
    KX_ITEM_START = 0x103,
    KX_ITEM_RECTANGLE = 0x303,
    KX_ITEM_LINE = 0x305,
    KX_ITEM_POINTS_BEGIN = 0x307,
    KX_ITEM_POINTS_END = 0x308,
    KX_ITEM_ELLIPSE = 0x309,
    KX_ITEM_PATH_BEGIN = 0x30A,
    KX_ITEM_PATH_END = 0x30B,
    KX_ITEM_PATH_DRAW = 0x30D,
    KX_ITEM_TURNED_FRAME_BEGIN = 0x30E,
    KX_ITEM_TURNED_FRAME_END = 0x30F,
    KX_ITEM_ROUND_RECT = 0x310,
    KX_ITEM_POINTS = 0x313,
    KX_ITEM_ARC = 0x314,
    KX_ITEM_ARC_NEGATIVE = 0x320,
    KX_ITEM_TEXT_FRAME_BEGIN = 0x324,
    KX_ITEM_TEXT_FRAME_END = 0x325,
    KX_ITEM_TEXT_BEGIN = 0x400,
    KX_ITEM_TEXT_END = 0x401
};

/* Point list kinds of PointListHeader. */
enum { KX_POINTS_OPEN = 1, KX_POINTS_POLYGON = 2, KX_POINTS_BEZIER = 3 };

/* Transform entry flags. */
enum {
    KX_TRANSFORM_RESET = 0x01,
    KX_TRANSFORM_TURN = 0x02,
    KX_TRANSFORM_SCALE_X = 0x10,
    KX_TRANSFORM_SCALE_XY = 0x30,
    KX_TRANSFORM_OFFSET_SCALE = 0x3C
};

/* Text attribute codes (SoTextAttr). */
enum {
    KX_TEXT_SWITCH = 8,
    KX_TEXT_SIZE = 9,
    KX_TEXT_ALIGN = 12,
    KX_TEXT_INDENT = 13,
    KX_TEXT_LINE_SPACING = 14,
    KX_TEXT_TABS_BEGIN = 21,
    KX_TEXT_TABS_END = 23,
    KX_TEXT_FRAME_START = 27,
    KX_TEXT_BULLET_MARK = 31,
    KX_TEXT_CODE64 = 64,
    KX_TEXT_RULER = 88,
    KX_TEXT_PARAGRAPH = 93,
    KX_TEXT_SPACE_BEFORE = 98,
    KX_TEXT_SPACE_AFTER = 99
};

/* ------------------------------------------------------------------ */
/* Structures handed to the host. All little-endian, packed.           */
/* ------------------------------------------------------------------ */
#pragma pack(push, 1)

struct DrawingHeader {
    uint32_t size; /* 48 */
    int32_t left, top, right, bottom;
    uint32_t horizontalResolution; /* 576 */
    uint32_t verticalResolution;   /* 576 */
    uint32_t flags;                /* 0x10000002 */
    uint32_t background;           /* host colour, or 0 */
    uint32_t brushStyle, brushColour, brushExtra;
};

typedef struct PenInfo {
    uint32_t style;
    uint32_t width;
    uint32_t width2;
    uint32_t colour;
} PenInfo;

typedef struct BrushInfo {
    uint32_t style;
    uint32_t colour;
    uint32_t extra;
} BrushInfo;

typedef struct TransformEntry {
    uint32_t flags;
    int32_t originX, originY;
    int32_t offsetX, offsetY;
    int16_t xScaleNum, xScaleDen;
    int16_t yScaleNum, yScaleDen;
    uint32_t reserved[2];
    int32_t angle; /* tenths of a degree */
} TransformEntry;

#define KX_TRANSFORM_MAX 3
typedef struct TransformList {
    uint32_t count;
    TransformEntry entries[KX_TRANSFORM_MAX]; /* size sent: 4 + 40 * count */
} TransformList;

typedef struct PointListHeader {
    uint32_t kind;
    uint32_t count;
} PointListHeader;

typedef struct KxPoint {
    int32_t x, y;
} KxPoint;

typedef struct PathHeader {
    uint32_t size; /* 24, with or without the entry */
    int32_t left, top, right, bottom;
    uint32_t transformCount; /* 0 or 1 */
    TransformEntry entry;    /* sent only when transformCount is 1 (size 64) */
} PathHeader;

typedef struct TextFrameInfo {
    int32_t left, top, right, bottom;
    uint32_t flags;
    int32_t width;
    uint32_t reserved[3];
} TextFrameInfo;

struct TabStopInfo {
    uint32_t kind;
    uint32_t character;
    uint32_t zero;
    int32_t position;
};

struct BulletInfo {
    uint32_t field0;
    uint32_t bulletChar;
    uint32_t field8;
    uint32_t field12;
    int32_t indentDelta;
    uint32_t field20;
    uint32_t tagId;
    uint32_t field28;
    uint32_t field32; /* 8 */
};

struct GraphicDescriptor {
    uint32_t size;     /* 0: 1180 */
    uint32_t field4;   /* 4 */
    uint32_t field8;   /* 8 */
    uint32_t kind;     /* 12: 5000 picture shape, 5009 picture fill */
    uint32_t frameHeight;   /* 16 */
    uint32_t frameWidth;    /* 20 */
    uint32_t topCrop;       /* 24 */
    uint32_t leftCrop;      /* 28 */
    uint32_t bottomCrop;    /* 32 */
    uint32_t rightCrop;     /* 36 */
    uint32_t visibleHeight; /* 40 */
    uint32_t visibleWidth;  /* 44 */
    uint8_t reserved48[80];
    uint32_t field128; /* 128 */
    uint32_t field132; /* 132 */
    uint8_t reserved136[256];
    char streamName[256];  /* 392 */
    uint32_t dataPosition; /* 648 */
    uint32_t dataLength;   /* 652 */
    uint8_t reserved656[524];
};

struct GraphicPlacement {
    uint32_t field0; /* 1 */
    uint32_t field4; /* 2 */
    int32_t left;    /* 8 */
    int32_t top;     /* 12 */
    uint8_t reserved16[56];
    uint32_t field72; /* 0 */
    int32_t width;    /* 76 */
    int32_t height;   /* 80 */
    uint8_t reserved84[104];
};

struct PatternBitmap {
    uint32_t type;        /* 0 */
    uint32_t width;       /* 8 */
    uint32_t height;      /* 8 */
    uint32_t bytesPerRow; /* 2 */
    uint32_t planes;      /* 1 */
    uint32_t bitsPerPixel; /* 1 */
    uint16_t rows[8];
};

struct GradientInfo {
    uint32_t shape; /* 0 linear, 2 centred */
    uint32_t horizontalFocus;
    uint32_t verticalFocus;
    uint32_t angle;
    uint32_t last; /* 0 */
};

#pragma pack(pop)

/* The picture-fill attribute data of SoDrawAttr(0x10F, 20, ...). */
#define KX_PICTURE_FILL_ATTR_SIZE 20

#ifdef __cplusplus
} /* extern "C" */
#endif

/* Sizes and offsets, checked at compile time. */
#ifdef __cplusplus
#define PPT7_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define PPT7_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
PPT7_STATIC_ASSERT(sizeof(DrawingHeader) == 48, "DrawingHeader is 48 bytes");
PPT7_STATIC_ASSERT(offsetof(DrawingHeader, background) == 32, "DrawingHeader background at 32");
PPT7_STATIC_ASSERT(offsetof(DrawingHeader, brushStyle) == 36, "DrawingHeader brush at 36");
PPT7_STATIC_ASSERT(sizeof(PenInfo) == 16, "PenInfo is 16 bytes");
PPT7_STATIC_ASSERT(sizeof(BrushInfo) == 12, "BrushInfo is 12 bytes");
PPT7_STATIC_ASSERT(sizeof(TransformEntry) == 40, "TransformEntry is 40 bytes");
PPT7_STATIC_ASSERT(offsetof(TransformEntry, xScaleNum) == 20, "x scale at 20");
PPT7_STATIC_ASSERT(offsetof(TransformEntry, yScaleNum) == 24, "y scale at 24");
PPT7_STATIC_ASSERT(offsetof(TransformEntry, angle) == 36, "angle at 36");
PPT7_STATIC_ASSERT(sizeof(TransformList) == 4 + 40 * KX_TRANSFORM_MAX, "TransformList holds three entries");
PPT7_STATIC_ASSERT(sizeof(PointListHeader) == 8, "PointListHeader is 8 bytes");
PPT7_STATIC_ASSERT(sizeof(KxPoint) == 8, "a point is 8 bytes");
PPT7_STATIC_ASSERT(sizeof(PathHeader) == 64, "PathHeader is 64 bytes with its entry");
PPT7_STATIC_ASSERT(offsetof(PathHeader, entry) == 24, "PathHeader entry at 24");
PPT7_STATIC_ASSERT(sizeof(TextFrameInfo) == 36, "TextFrameInfo is 36 bytes");
PPT7_STATIC_ASSERT(sizeof(TabStopInfo) == 16, "TabStopInfo is 16 bytes");
PPT7_STATIC_ASSERT(sizeof(BulletInfo) == 36, "BulletInfo is 36 bytes");
PPT7_STATIC_ASSERT(offsetof(BulletInfo, indentDelta) == 16, "bullet indent at 16");
PPT7_STATIC_ASSERT(offsetof(BulletInfo, tagId) == 24, "bullet tag at 24");
PPT7_STATIC_ASSERT(sizeof(GraphicDescriptor) == 1180, "GraphicDescriptor is 1180 bytes");
PPT7_STATIC_ASSERT(offsetof(GraphicDescriptor, visibleWidth) == 44, "visible width at 44");
PPT7_STATIC_ASSERT(offsetof(GraphicDescriptor, field128) == 128, "field at 128");
PPT7_STATIC_ASSERT(offsetof(GraphicDescriptor, streamName) == 392, "stream name at 392");
PPT7_STATIC_ASSERT(offsetof(GraphicDescriptor, dataPosition) == 648, "data position at 648");
PPT7_STATIC_ASSERT(offsetof(GraphicDescriptor, dataLength) == 652, "data length at 652");
PPT7_STATIC_ASSERT(sizeof(GraphicPlacement) == 188, "GraphicPlacement is 188 bytes");
PPT7_STATIC_ASSERT(offsetof(GraphicPlacement, field72) == 72, "placement field at 72");
PPT7_STATIC_ASSERT(offsetof(GraphicPlacement, width) == 76, "placement width at 76");
PPT7_STATIC_ASSERT(sizeof(PatternBitmap) == 40, "PatternBitmap is 40 bytes");
PPT7_STATIC_ASSERT(offsetof(PatternBitmap, rows) == 24, "pattern rows at 24");
PPT7_STATIC_ASSERT(sizeof(GradientInfo) == 20, "GradientInfo is 20 bytes");
PPT7_STATIC_ASSERT(sizeof(KxOpenRequest) == sizeof(HostFile*) + 256, "open request: parent and name");
PPT7_STATIC_ASSERT(sizeof(FilterInfo) == 72, "FilterInfo is 72 bytes");

#endif /* PPT7_FILTER_H */
