/*
 * slide_text: a host of the filter in plain C. Loads the filter library at
 * run time, opens a presentation (a compound file, through libgsf), and
 * prints the text of every slide: a line per paragraph, a form feed between
 * slides. It uses nothing of ppt7filter but the public header.
 *
 *   slide_text [--library PATH] deck.ppt
 *
 * Without --library the filter is taken from $PPT7_FILTER, else from
 * "libppt7filter.so" on the library search path. Exit status: 0 when the
 * whole deck was read, 1 for a file that cannot be opened or damaged data,
 * 2 for a filter that cannot be loaded or a wrong command line.
 */
#include <dlfcn.h>
#include <gsf/gsf.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ppt7/filter.h"

/* ------------------------------------------------------------------ */
/* A HostFile over a libgsf input: the compound file or one stream.    */
/* ------------------------------------------------------------------ */
typedef struct GsfHostFile {
    HostFile ops; /* first: a HostFile* is a GsfHostFile* */
    GsfInput* input;
    int compound; /* the whole compound file, not a stream of it */
} GsfHostFile;

static GsfHostFile* FileOf(HostFile* file) { return (GsfHostFile*)file; }

static GsfHostFile* NewHostFile(GsfInput* input, int compound);

static int32_t KX_CALL FileClose(HostFile* file) {
    g_object_unref(FileOf(file)->input);
    free(file);
    return 0;
}

static int32_t KX_CALL FileRead(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
    GsfInput* input = FileOf(file)->input;
    gsf_off_t left = gsf_input_remaining(input);
    uint32_t n = (gsf_off_t)count < left ? count : (uint32_t)left;
    if (n != 0 && gsf_input_read(input, n, buffer) == NULL) return -1;
    if (got != NULL) *got = n;
    return 0;
}

static int32_t KX_CALL FileSeek(HostFile* file, uint32_t origin, uint32_t position) {
    (void)origin; /* always 0: from the start */
    return gsf_input_seek(FileOf(file)->input, position, G_SEEK_SET) ? -1 : 0;
}

static int32_t KX_CALL FileTell(HostFile* file, uint32_t* position) {
    if (position != NULL) *position = (uint32_t)gsf_input_tell(FileOf(file)->input);
    return 0;
}

static int32_t KX_CALL FileGetInfo(HostFile* file, uint32_t item, void* out) {
    (void)out;
    if (item == KX_FILE_INFO_COMPOUND) return FileOf(file)->compound ? 0 : 1;
    return -1;
}

/* Opens the stream the filter names, a child of the compound file. */
static int32_t KX_CALL FileOpen(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag) {
    (void)kind;
    (void)flag;
    *out = NULL;
    if (request == NULL || request->parent == NULL || !FileOf(request->parent)->compound) return -1;
    GsfInput* child = gsf_infile_child_by_name(GSF_INFILE(FileOf(request->parent)->input), request->name);
    if (child == NULL) return -1;
    GsfHostFile* file = NewHostFile(child, 0);
    if (file == NULL) {
        g_object_unref(child);
        return -1;
    }
    *out = &file->ops;
    return 0;
}

static GsfHostFile* NewHostFile(GsfInput* input, int compound) {
    GsfHostFile* file = calloc(1, sizeof *file);
    if (file == NULL) return NULL;
    file->ops.close = FileClose;
    file->ops.read = FileRead;
    file->ops.seek = FileSeek;
    file->ops.tell = FileTell;
    file->ops.getInfo = FileGetInfo;
    file->ops.open = FileOpen;
    file->input = input;
    file->compound = compound;
    return file;
}

/* ------------------------------------------------------------------ */
/* The output routines: text only. User word 1 points at the Host.     */
/* ------------------------------------------------------------------ */
typedef struct Host {
    int inText;     /* between the text items of a text frame */
    int inProperty; /* inside a document property's tag: its text is not slide text */
    int lineOpen;   /* characters since the last paragraph break */
    int slides;
    int ended;
    int aborted;
    uint32_t lastBreak;
} Host;

static Host* HostOf(uintptr_t user1) { return (Host*)user1; }

/* Windows-1252 from 0x80 to 0x9F, as Unicode (0: not a character); the
 * bytes from 0xA0 up are the same in Unicode. */
static const uint16_t kWindows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                          0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                          0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

static void PutUtf8(uint32_t c) {
    if (c < 0x80) {
        putchar((int)c);
    } else if (c < 0x800) {
        putchar(0xC0 | (int)(c >> 6));
        putchar(0x80 | (int)(c & 0x3F));
    } else {
        putchar(0xE0 | (int)(c >> 12));
        putchar(0x80 | (int)((c >> 6) & 0x3F));
        putchar(0x80 | (int)(c & 0x3F));
    }
}

/* Single-byte text is Windows-1252 and is written as UTF-8; a double-byte
 * code (Asian character sets) is written as its two bytes, unconverted. */
static void KX_CALL CharOut(uint32_t code, uintptr_t user1, uintptr_t user2) {
    Host* host = HostOf(user1);
    (void)user2;
    if (!host->inText || host->inProperty || code == 0) return;
    if (code > 0xFF) {
        putchar((int)(code >> 8));
        putchar((int)(code & 0xFF));
    } else if (code >= 0x80 && code < 0xA0) {
        if (kWindows1252[code - 0x80] != 0) PutUtf8(kWindows1252[code - 0x80]);
    } else if (code >= 0x20) {
        PutUtf8(code);
    }
    host->lineOpen = 1;
}

static void KX_CALL SpecialCharOut(uint32_t code, uintptr_t user1, uintptr_t user2) {
    Host* host = HostOf(user1);
    (void)user2;
    if (!host->inText || host->inProperty) return;
    if (code == KX_SPECIAL_TAB) putchar('\t');
    if (code == KX_SPECIAL_LINE_BREAK) putchar('\n');
    host->lineOpen = 1;
}

static void EndLine(Host* host) {
    putchar('\n');
    host->lineOpen = 0;
}

/* Stops the read at section and end breaks only, so that each call of
 * KxStreamRead reads one whole slide. */
static int16_t KX_CALL BreakOut(uint32_t code, uint32_t zero, uintptr_t user1, uintptr_t user2) {
    Host* host = HostOf(user1);
    (void)zero;
    (void)user2;
    switch (code) {
        case KX_BREAK_PARAGRAPH:
            if (host->inText) EndLine(host);
            return 0;
        case KX_BREAK_SECTION:
        case KX_BREAK_END: host->lastBreak = code; return 1;
        default: return 0;
    }
}

static void KX_CALL SectionKind(uint32_t kind, uint32_t zero1, uint32_t zero2, uintptr_t user1, uintptr_t user2) {
    Host* host = HostOf(user1);
    (void)kind;
    (void)zero1;
    (void)zero2;
    (void)user2;
    if (host->slides++ > 0) putchar('\f');
}

static void KX_CALL DrawObject(uint32_t code, uint16_t size, const void* data, uintptr_t user1, uintptr_t user2) {
    Host* host = HostOf(user1);
    (void)size;
    (void)data;
    (void)user2;
    if (code == KX_ITEM_TEXT_BEGIN) {
        host->inText = 1;
        host->lineOpen = 0;
    } else if (code == KX_ITEM_TEXT_END) {
        if (host->lineOpen) EndLine(host);
        host->inText = 0;
    }
}

static void KX_CALL TagOpen(uint32_t kind, uint32_t id, const void* data, uintptr_t user1, uintptr_t user2) {
    (void)id;
    (void)data;
    (void)user2;
    if (kind == KX_TAG_PROPERTY) HostOf(user1)->inProperty = 1;
}

static void KX_CALL TagClose(uint32_t kind, uint32_t id, uintptr_t user1, uintptr_t user2) {
    (void)id;
    (void)user2;
    if (kind == KX_TAG_PROPERTY) HostOf(user1)->inProperty = 0;
}

static void KX_CALL Abort(uint32_t code, uintptr_t user1, uintptr_t user2) {
    (void)code;
    (void)user2;
    HostOf(user1)->aborted = 1; /* returning is allowed: the filter ends the read itself */
}

/* ------------------------------------------------------------------ */
/* Loading the filter, and the read.                                   */
/* ------------------------------------------------------------------ */
static KxRoutine Entry(KxRoutine* table, int slot) { return table[slot]; }

/* The entry table of the filter at `path`, or 0 with a message. */
static int LoadFilter(const char* path, KxRoutine* table) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "slide_text: cannot load the filter: %s\n", dlerror());
        return 0;
    }
    /* dlsym gives an object pointer; the function pointer is taken from its bytes. */
    void* symbol = dlsym(library, "KxGetRtns");
    KxGetRtnsFn getRtns;
    if (symbol == NULL) {
        fprintf(stderr, "slide_text: %s is not a filter library (no KxGetRtns)\n", path);
        return 0;
    }
    memcpy(&getRtns, &symbol, sizeof getRtns);
    getRtns(table, KX_TABLE_FULL_SLOTS);

    uint32_t version = 0;
    if (((KxGetInfoFn)Entry(table, KX_SLOT_GET_INFO))(&version, KX_INFO_VERSION) != 1 ||
        version >> 16 != PPT7_VERSION_MAJOR) {
        fprintf(stderr, "slide_text: the filter's version %u.%u.%u does not match the header's %d.%d.%d\n",
                (unsigned)(version >> 16), (unsigned)((version >> 8) & 0xFF), (unsigned)(version & 0xFF),
                PPT7_VERSION_MAJOR, PPT7_VERSION_MINOR, PPT7_VERSION_PATCH);
        return 0;
    }
    return 1;
}

static void Install(KxRoutine* table, KxProc* proc, int number, KxRoutine routine) {
    ((KxSetSoRtnFn)Entry(table, KX_SLOT_SET_SO_RTN))((int16_t)number, routine, proc);
}

/* Reads the deck in `file` to its end; returns the exit status. */
static int ReadDeck(KxRoutine* table, HostFile* file, const char* name) {
    KxProc* proc = ((KxAllocProcFn)Entry(table, KX_SLOT_ALLOC_PROC))();
    if (proc == NULL) {
        fprintf(stderr, "slide_text: %s\n", Ppt7StatusString(KX_ERR_MEMORY));
        return 1;
    }
    /* Each routine is stored as a KxRoutine and called by the filter through its own type. */
    Install(table, proc, SO_CHAR_OUT, (KxRoutine)(SoCharOutFn)CharOut);
    Install(table, proc, SO_SPECIAL_CHAR_OUT, (KxRoutine)(SoSpecialCharOutFn)SpecialCharOut);
    Install(table, proc, SO_BREAK_OUT, (KxRoutine)(SoBreakOutFn)BreakOut);
    Install(table, proc, SO_SECTION_KIND, (KxRoutine)(SoSectionKindFn)SectionKind);
    Install(table, proc, SO_DRAW_OBJECT, (KxRoutine)(SoDrawObjectFn)DrawObject);
    Install(table, proc, SO_TAG_OPEN, (KxRoutine)(SoTagOpenFn)TagOpen);
    Install(table, proc, SO_TAG_CLOSE, (KxRoutine)(SoTagCloseFn)TagClose);
    Install(table, proc, SO_ABORT, (KxRoutine)(SoAbortFn)Abort);
    Host host;
    memset(&host, 0, sizeof host);
    ((KxSetUserFn)Entry(table, KX_SLOT_SET_USER))((uintptr_t)&host, 0, proc);

    KxStreamFn section = (KxStreamFn)Entry(table, KX_SLOT_STREAM_SECTION);
    KxStreamFn read = (KxStreamFn)Entry(table, KX_SLOT_STREAM_READ);
    FilterInfo info;
    memset(&info, 0, sizeof info);
    int status = ((KxStreamOpenFn)Entry(table, KX_SLOT_STREAM_OPEN))(file, 0, 0, &info, proc);
    if (status == KX_OK) status = section(file, proc);
    while (status == KX_OK && !host.aborted) {
        host.lastBreak = 0;
        status = read(file, proc);
        if (status != KX_OK || host.lastBreak == KX_BREAK_END) break;
        if (host.lastBreak == KX_BREAK_SECTION) status = section(file, proc);
    }
    if (host.aborted && status == KX_OK) status = KX_ERR_ABORTED;
    ((KxStreamCloseFn)Entry(table, KX_SLOT_STREAM_CLOSE))(file, proc);
    ((KxFreeProcFn)Entry(table, KX_SLOT_FREE_PROC))(proc);
    fflush(stdout);
    if (status != KX_OK) {
        fprintf(stderr, "slide_text: %s: %s\n", name, Ppt7StatusString(status));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    const char* library = getenv("PPT7_FILTER");
    if (library == NULL || library[0] == '\0') library = "libppt7filter.so";
    int arg = 1;
    if (argc > 2 && strcmp(argv[1], "--library") == 0) {
        library = argv[2];
        arg = 3;
    }
    if (argc != arg + 1) {
        fprintf(stderr, "usage: slide_text [--library PATH] deck.ppt\n");
        return 2;
    }
    const char* name = argv[arg];

    KxRoutine table[KX_TABLE_FULL_SLOTS];
    memset(table, 0, sizeof table);
    if (!LoadFilter(library, table)) return 2;

    GError* error = NULL;
    GsfInput* input = gsf_input_stdio_new(name, &error);
    if (input == NULL) {
        fprintf(stderr, "slide_text: %s: %s\n", name, error != NULL ? error->message : "cannot open");
        if (error != NULL) g_error_free(error);
        return 1;
    }
    GsfInfile* compound = gsf_infile_msole_new(input, NULL);
    GsfHostFile* file = compound != NULL ? NewHostFile(GSF_INPUT(compound), 1) : NewHostFile(input, 0);
    if (compound != NULL) g_object_unref(input);
    if (file == NULL) return 1;
    int status = ReadDeck(table, &file->ops, name);
    FileClose(&file->ops);
    return status;
}
