/*
 * ppt7filter public interface.
 *
 * A host loads the filter library, asks it for its entry table with
 * KxGetRtns and from then on calls it only through that table. Everything
 * the filter knows about one open presentation lives in an instance (a
 * KxProc) that KxAllocProc hands out and every later call takes back.
 *
 * The filter reads through a HostFile, a table of file operations of the
 * host's making, and describes the presentation by calling output routines
 * that the host installs by number with KxSetSoRtn (the routines and what
 * each is handed: ppt7/routines.h). Every output routine is called as
 * routine(<its arguments>, userWord1, userWord2)  where the two user words
 * are the ones installed with KxSetUser. A routine the host did not install
 * is never called; where the filter reads its result, the result counts as 0.
 *
 * The order of calls:
 *   KxGetRtns                       the entry table (KxGetInfo at any time)
 *   KxAllocProc                     one instance per presentation
 *   KxSetSoRtn ..., KxSetUser       the output routines and the user words
 *   KxStreamOpen                    open the presentation in a HostFile
 *   KxStreamSection                 start a section (the first, or the next
 *                                   after a section break)
 *   KxStreamRead ...                read on until a break the host stops at;
 *                                   around any call: KxStreamTell + KxGetData
 *                                   save the place, KxSetData + KxStreamSeek
 *                                   go back to it
 *   KxStreamClose, KxFreeProc       after the end break (or an abort)
 * Different instances may be used from different threads at once; one
 * instance by one thread at a time.
 *
 * Calling convention: __cdecl on 32-bit Windows for every entry point,
 * output routine and file operation (KX_CALL, below).
 *
 * Layout rules: every structure below is packed byte to byte and has the
 * size asserted at the end of this file. Values that are pointers, and the
 * two user words, are pointer-sized; every other value has the fixed width
 * its type names. On a 32-bit target the layout is exactly the historic one.
 *
 * Plain C (C11 or later), includable from C and C++.
 */
#ifndef PPT7_FILTER_H
#define PPT7_FILTER_H

#include <stddef.h>
#include <stdint.h>

/* ------------------------------------------------------------------ */
/* Version of this interface and of the library (KX_INFO_VERSION).     */
/* ------------------------------------------------------------------ */
#define PPT7_VERSION_MAJOR 0
#define PPT7_VERSION_MINOR 1
#define PPT7_VERSION_PATCH 0
/* One 32-bit number: major in bits 16-31, minor in 8-15, patch in 0-7. */
#define PPT7_VERSION_ENCODE(major, minor, patch) \
    ((uint32_t)(((uint32_t)(major) << 16) | ((uint32_t)(minor) << 8) | (uint32_t)(patch)))
#define PPT7_VERSION PPT7_VERSION_ENCODE(PPT7_VERSION_MAJOR, PPT7_VERSION_MINOR, PPT7_VERSION_PATCH)
/* The same as text: "0.1.0". */
#define PPT7_VERSION_TEXT_(x) #x
#define PPT7_VERSION_TEXT(x) PPT7_VERSION_TEXT_(x)
#define PPT7_VERSION_STRING               \
    PPT7_VERSION_TEXT(PPT7_VERSION_MAJOR) \
    "." PPT7_VERSION_TEXT(PPT7_VERSION_MINOR) "." PPT7_VERSION_TEXT(PPT7_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PPT7_BUILDING_FILTER) && defined(__GNUC__) && !defined(_WIN32)
#define PPT7_API __attribute__((visibility("default")))
#else
#define PPT7_API
#endif

/* The calling convention of every entry point and of every host routine:
 * __cdecl on 32-bit Windows (the caller removes the arguments), whatever
 * default convention the host is compiled with (/Gz, /Gr, -mrtd). It stands
 * on every declaration and every routine pointer type below; a host writes
 * it on the routines it installs and the file operations it hands over, e.g.
 *     static void KX_CALL MyCharOut(uint32_t code, uintptr_t u1, uintptr_t u2);
 * Elsewhere there is one convention and the macro is empty. On Windows the
 * library is ppt7filter.dll and exports the twenty Kx names undecorated. */
#if defined(_WIN32) && !defined(_WIN64)
#define KX_CALL __cdecl
#else
#define KX_CALL
#endif

/* ------------------------------------------------------------------ */
/* Status codes returned by the entry points.                          */
/* ------------------------------------------------------------------ */
/* Only KxStreamSeek answers KX_ERR_SEEK. Inside KxStreamOpen,
 * KxStreamSection and KxStreamRead a host file that fails a read or a move
 * ends the data where it failed: the walk meets the end of its data, calls
 * SoAbort and returns KX_ERR_ABORTED, as for damaged data. A host that must
 * tell its own file's failure from damage knows it from its file object
 * (the toolkit reports it as a read error). */
enum {
    KX_OK = 0,
    KX_ERR_SEEK = -1,     /* the host file could not be moved           */
    KX_ERR_ABORTED = -2,  /* damaged data: the read was aborted         */
    KX_ERR_MEMORY = -3,   /* memory could not be had                    */
    KX_ERR_REFUSED = -4,  /* not a live instance, or called from inside a walk on it */
    KX_ERR_NO_STREAM = -5 /* a compound file without presentation stream */
};

/* A status code in words, for messages; never null. Part of this header,
 * not of the library (which exports only its twenty Kx entry points). */
static inline const char* Ppt7StatusString(int status) {
    switch (status) {
        case KX_OK: return "ok";
        case KX_ERR_SEEK: return "the host file could not be moved";
        case KX_ERR_ABORTED: return "damaged data: the read was aborted";
        case KX_ERR_MEMORY: return "out of memory";
        case KX_ERR_REFUSED: return "refused: not a live instance, or a call from inside a routine";
        case KX_ERR_NO_STREAM: return "no presentation stream in the file";
        default: return "unknown status";
    }
}

/* The generic slot type of the entry table and of the routine table. A
 * routine is always cast back to its own type (below) before it is called. */
/* clang-format off */
typedef void (KX_CALL *KxRoutine)(void);
/* clang-format on */

/* One instance of the filter: opaque to the host, which only passes the
 * pointer KxAllocProc gave back to the calls that take it. */
typedef struct KxProc KxProc;

/* ------------------------------------------------------------------ */
/* Host file objects.                                                  */
/* ------------------------------------------------------------------ */
typedef struct HostFile HostFile;
typedef struct KxOpenRequest KxOpenRequest;

/* Each operation returns 0 on success, anything else on failure. */
/* clang-format off */
typedef int32_t (KX_CALL *HostFileCloseFn)(HostFile* file);
typedef int32_t (KX_CALL *HostFileReadFn)(HostFile* file, void* buffer, uint32_t count, uint32_t* got);
typedef int32_t (KX_CALL *HostFileSeekFn)(HostFile* file, uint32_t origin, uint32_t position);
typedef int32_t (KX_CALL *HostFileTellFn)(HostFile* file, uint32_t* position);
typedef int32_t (KX_CALL *HostFileGetInfoFn)(HostFile* file, uint32_t item, void* out);
typedef int32_t (KX_CALL *HostFileOpenFn)(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag);
/* clang-format on */

/* A HostFile begins with its seven operation slots; the host's own data
 * follows (embed HostFile as the first member of the host's object). */
struct HostFile {
    HostFileCloseFn close;     /* slot 0: closes a child stream the filter opened */
    HostFileReadFn read;       /* slot 1: up to count bytes; *got says how many */
    KxRoutine unused;          /* slot 2, never called by the filter */
    HostFileSeekFn seek;       /* slot 3, origin is always 0 (from the start) */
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

/* The streams the filter opens in a compound file. */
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
/* clang-format off */
typedef void (KX_CALL *KxGetRtnsFn)(KxRoutine* table, uint16_t slots);
typedef int16_t (KX_CALL *KxGetInfoFn)(void* out, uint16_t item);
typedef KxProc* (KX_CALL *KxAllocProcFn)(void);
typedef void (KX_CALL *KxFreeProcFn)(KxProc* proc);
typedef void (KX_CALL *KxSetSoRtnFn)(int16_t number, KxRoutine routine, KxProc* proc);
typedef void (KX_CALL *KxSetUserFn)(uintptr_t word1, uintptr_t word2, KxProc* proc);
typedef void (KX_CALL *KxLocalUpFn)(uint32_t value, uint32_t* target, KxProc* proc);
typedef void (KX_CALL *KxLocalDownFn)(uint32_t value, uint32_t* target);
typedef int16_t (KX_CALL *KxStreamOpenFn)(HostFile* file, uint32_t options, uint32_t unused, FilterInfo* info,
                                         KxProc* proc);
typedef void (KX_CALL *KxStreamCloseFn)(HostFile* file, KxProc* proc);
typedef int16_t (KX_CALL *KxStreamFn)(HostFile* file, KxProc* proc); /* Section, Read, Tell, Seek */
typedef void (KX_CALL *KxGetDataFn)(void* dest, KxProc* proc);
typedef void (KX_CALL *KxSetDataFn)(const void* src, KxProc* proc);
typedef void (KX_CALL *KxNoArgFn)(void);
/* clang-format on */

/* Every entry point that takes an instance refuses a pointer that is not a
 * live instance (null, never allocated, freed already), and a call into an
 * instance from inside one of its output routines while an entry point works
 * on it (after an abort, closing and freeing from SoAbort are sound): one
 * with a status answers KX_ERR_REFUSED, the others leave the instance alone. */

/* Fills the host's entry table, never a slot past `slots`: slots 0 to 17
 * (15 and 16 null), slot 18 when `slots` is at least 19, slots 19 to 21
 * (null) when it is at least 22; a full table has KX_TABLE_FULL_SLOTS. The
 * only entry a host needs to look up by name; every other call goes through
 * the table. */
PPT7_API void KX_CALL KxGetRtns(KxRoutine* table, uint16_t slots);

/* Writes the answer of information item `item` (KX_INFO_*, below) to `out`
 * and returns 1; returns 0 and writes nothing for an item it does not know
 * or a null `out`. Needs no instance; may be called at any time. */
PPT7_API int16_t KX_CALL KxGetInfo(void* out, uint16_t item);

/* A new instance, zero-filled; null when memory is exhausted or the
 * filter's table of live instances is full. */
PPT7_API KxProc* KX_CALL KxAllocProc(void);

/* Frees an instance, and closes a presentation it still has open. */
PPT7_API void KX_CALL KxFreeProc(KxProc* proc);

/* Installs output routine `number` (SO_*, 1 to 104; other numbers are
 * ignored); a null routine uninstalls it. The routine must be of the type
 * of its number (So*Fn), stored as a KxRoutine. Before KxStreamOpen, and
 * again after KxLocalUp. */
PPT7_API void KX_CALL KxSetSoRtn(int16_t number, KxRoutine routine, KxProc* proc);

/* Installs the two user words every output routine is handed last; the
 * filter never looks at them. */
PPT7_API void KX_CALL KxSetUser(uintptr_t word1, uintptr_t word2, KxProc* proc);

/* Stores `value` at `target` (when not null), then uninstalls every output
 * routine of the instance. */
PPT7_API void KX_CALL KxLocalUp(uint32_t value, uint32_t* target, KxProc* proc);

/* Stores `value` at `target` (when not null). */
PPT7_API void KX_CALL KxLocalDown(uint32_t value, uint32_t* target);

/* Opens the presentation in `file`: a compound file (getInfo item 4
 * answers 0), whose "PowerPoint Document" stream it opens as a child, or the
 * presentation stream itself. Fills `info` (when not null) and scans the
 * presentation's index. Closes any presentation the instance still had
 * open. The routines and user words are installed before. Returns KX_OK,
 * KX_ERR_NO_STREAM (no file, or no presentation stream), KX_ERR_MEMORY, or
 * KX_ERR_ABORTED (the index is damaged; SoAbort was called).
 * `options` asks for output beyond the historic calls, KX_OPEN_* bits, for
 * this open presentation; 0 gives the historic output, call for call, and
 * bits the library does not know (KX_INFO_OPEN_OPTIONS) are ignored. The
 * unused word is not read. */
PPT7_API int16_t KX_CALL KxStreamOpen(HostFile* file, uint32_t options, uint32_t unused, FilterInfo* info,
                                      KxProc* proc);

/* The options of KxStreamOpen. KX_OPEN_LINE_ENDS: SoLineEnds (when
 * installed) before the outline of every shape whose line ends in an
 * arrowhead or another line end. */
#define KX_OPEN_LINE_ENDS 0x1u

/* Releases what KxStreamOpen and the reads hold (and the child streams the
 * filter opened); sound after any open, also a failed one, and twice. */
PPT7_API void KX_CALL KxStreamClose(HostFile* file, KxProc* proc);

/* Starts the next section (slide): its palette, drawing header and
 * background. After KxStreamOpen, and after each section break. Returns
 * KX_OK (also with no presentation open: nothing is sent), or KX_ERR_ABORTED
 * after an abort, then on every later call. */
PPT7_API int16_t KX_CALL KxStreamSection(HostFile* file, KxProc* proc);

/* Reads on from where the last call stopped, sending the section's shapes,
 * pictures and text, until SoBreakOut answers nonzero at an object break, or
 * at a section break or the end break (where a call always returns). After
 * KxStreamSection. Returns KX_OK, or KX_ERR_ABORTED after an abort (then on
 * every later call) or when no presentation is open. */
PPT7_API int16_t KX_CALL KxStreamRead(HostFile* file, KxProc* proc);

/* Notes the reading position in the saved state (KX_SAVE_READ_POS_OFFSET),
 * for a KxGetData that follows. Returns KX_OK. */
PPT7_API int16_t KX_CALL KxStreamTell(HostFile* file, KxProc* proc);

/* Moves the reader to the position in the saved state, after a KxSetData.
 * Returns KX_OK, or KX_ERR_SEEK when the host file could not be moved. */
PPT7_API int16_t KX_CALL KxStreamSeek(HostFile* file, KxProc* proc);

/* Copies the saved state (KX_SAVE_DATA_SIZE bytes) out to `dest`, after a
 * KxStreamTell. Both pointers must be valid. */
PPT7_API void KX_CALL KxGetData(void* dest, KxProc* proc);

/* Copies a saved state that KxGetData gave (KX_SAVE_DATA_SIZE bytes) back
 * in; follow it with KxStreamSeek. Both pointers must be valid. */
PPT7_API void KX_CALL KxSetData(const void* src, KxProc* proc);

/* These four do nothing (the last two are not in the entry table). */
PPT7_API void KX_CALL KxStreamReadRecord(void);
PPT7_API void KX_CALL KxDoSpecial(void);
PPT7_API void KX_CALL KxGetSectionData(void);
PPT7_API void KX_CALL KxSetSectionData(void);

/* KxGetInfo items, and what each writes to `out`. */
enum {
    KX_INFO_SAVE_SIZE = 1,     /* 16-bit: 745, KX_SAVE_DATA_SIZE */
    KX_INFO_INSTANCE_SIZE = 2, /* 16-bit: 1583, KX_INSTANCE_DATA_SIZE */
    KX_INFO_RESERVED_3 = 3,    /* 16-bit: 608 */
    KX_INFO_RESERVED_4 = 4,    /* 16-bit: 400 */
    KX_INFO_RESERVED_5 = 5,    /* 16-bit: 440 */
    KX_INFO_RESERVED_6 = 6,    /* 16-bit: 1 */
    KX_INFO_FILE_TYPES = 7,    /* one 16-bit id per file type: 0x0607 */
    KX_INFO_BUILD_DATE = 8,    /* 12 bytes: "Mmm dd yyyy" and a NUL */
    KX_INFO_BUILD_TIME = 9,    /* 9 bytes: "hh:mm:ss" and a NUL */
    KX_INFO_RESERVED_10 = 10,  /* 16-bit: 0 */
    KX_INFO_RESERVED_11 = 11,  /* 16-bit: 0 */
    KX_INFO_MARK = 12,         /* 32-bit: 0x12345678, a fixed word */
    KX_INFO_RESERVED_13 = 13,  /* 32-bit: 0 */
    KX_INFO_VERSION = 256,     /* 32-bit: the library's PPT7_VERSION */
    KX_INFO_OPEN_OPTIONS = 257 /* 32-bit: the KX_OPEN_* bits the library honours */
};
#define KX_SAVE_DATA_SIZE 745
#define KX_INSTANCE_DATA_SIZE 1583
#define KX_FILE_TYPE_ID 0x0607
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
/* The rest of what a host that keeps a master's objects once read reads and
 * writes (ppt7::host::MasterObjects::Kept): the slide's flags (21 bytes), its
 * header and footer settings (26 bytes), its colour list (264 bytes), the
 * last shape atom (35 bytes), the lengths of the stored date and footer
 * texts, the colour modes, the end of the master list, the master's style
 * still to pass, a turned shape open, the tab stops held, and the counters
 * of picture shapes, picture fills and bullets (32-bit) and of frames
 * (16-bit). */
#define KX_SAVE_PALETTE_BASES_OFFSET 14
#define KX_SAVE_SLIDE_FLAGS_OFFSET 26
#define KX_SAVE_SLIDE_FLAGS_SIZE 21
#define KX_SAVE_COLOUR_MODE_OFFSET 55
#define KX_SAVE_COLOUR_MODE_COPY_OFFSET 59
#define KX_SAVE_MASTER_LIST_END_OFFSET 67
#define KX_SAVE_SKIP_MASTER_STYLE_OFFSET 75
#define KX_SAVE_HEADER_FOOTER_OFFSET 79
#define KX_SAVE_HEADER_FOOTER_SIZE 26
#define KX_SAVE_HF_TEXT1_POS_OFFSET 105
#define KX_SAVE_HF_TEXT1_LENGTH_OFFSET 109
#define KX_SAVE_HF_TEXT3_POS_OFFSET 113
#define KX_SAVE_HF_TEXT3_LENGTH_OFFSET 117
#define KX_SAVE_SLIDE_COLOURS_OFFSET 122
#define KX_SAVE_SLIDE_COLOURS_SIZE 264
#define KX_SAVE_SHAPE_ROTATED_OFFSET 386
#define KX_SAVE_SHAPE_ATOM_OFFSET 390
#define KX_SAVE_SHAPE_ATOM_SIZE 35
#define KX_SAVE_PICTURE_SHAPE_TAG_OFFSET 425
#define KX_SAVE_PICTURE_FILL_TAG_OFFSET 429
#define KX_SAVE_BULLET_TAG_OFFSET 433
#define KX_SAVE_ITEM_COUNTER_OFFSET 437
#define KX_SAVE_TABS_ACTIVE_OFFSET 439
#define KX_SAVE_SECTION_COUNT_OFFSET 12
/* A host that wants none of the master's objects on a slide passes over
 * them at the stop after KxStreamSection: when the copy says 1 at
 * KX_SAVE_MASTER_PHASE_OFFSET, it writes 0 there and the body start as the
 * read position, then KxSetData and KxStreamSeek. The slide is then read as
 * one that hides its master's objects: its own objects follow, their colours
 * by the slide's own scheme. */

/* ------------------------------------------------------------------ */
/* Host output routines: numbers and types, from ppt7/routines.h.      */
/* ------------------------------------------------------------------ */
typedef struct TabStopInfo TabStopInfo;
typedef struct DrawingHeader DrawingHeader;
typedef struct GraphicDescriptor GraphicDescriptor;
typedef struct BulletInfo BulletInfo;
typedef struct GraphicPlacement GraphicPlacement;
typedef struct PatternBitmap PatternBitmap;
typedef struct GradientInfo GradientInfo;
typedef struct LineEndsInfo LineEndsInfo;

#include "routines.h"

/* SO_CHAR_OUT = 1, ...: the routine numbers. */
#define PPT7_ROUTINE_NUMBER(number, constant, name, result, parameters) constant = (number),
enum { PPT7_HOST_ROUTINES(PPT7_ROUTINE_NUMBER) SO_ROUTINE_COUNT = 104 /* the routine table's slots */ };
#undef PPT7_ROUTINE_NUMBER

/* SoCharOutFn, ...: the type of each routine. */
#define PPT7_ROUTINE_TYPE(number, constant, name, result, parameters) \
    typedef result(KX_CALL* name##Fn) parameters; /* NOLINT(bugprone-macro-parentheses): a type */
PPT7_HOST_ROUTINES(PPT7_ROUTINE_TYPE)
#undef PPT7_ROUTINE_TYPE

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
    uint32_t size;          /* 0: 1180 */
    uint32_t field4;        /* 4 */
    uint32_t field8;        /* 8 */
    uint32_t kind;          /* 12: 5000 picture shape, 5009 picture fill */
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
    uint32_t type;         /* 0 */
    uint32_t width;        /* 8 */
    uint32_t height;       /* 8 */
    uint32_t bytesPerRow;  /* 2 */
    uint32_t planes;       /* 1 */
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

/* The line ends of the outline that follows (SoLineEnds): `start` at the
 * outline's first point (a line's x1, y1; a point list's first point; an
 * arc's start angle), `end` at its last. Each is the deck's line-end code:
 * KX_LINE_END_NONE, or another value for a line end drawn there; real decks
 * show KX_LINE_END_ARROW on their arrows, and 1 once, on an open freeform.
 * Its size is the pen's: it grows with the pen width. */
struct LineEndsInfo {
    uint32_t start;
    uint32_t end;
};
enum { KX_LINE_END_NONE = 0, KX_LINE_END_ARROW = 4 };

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
PPT7_STATIC_ASSERT(sizeof(LineEndsInfo) == 8, "LineEndsInfo is 8 bytes");
PPT7_STATIC_ASSERT(sizeof(KxOpenRequest) == sizeof(HostFile*) + 256, "open request: parent and name");
PPT7_STATIC_ASSERT(sizeof(FilterInfo) == 72, "FilterInfo is 72 bytes");

#endif /* PPT7_FILTER_H */
