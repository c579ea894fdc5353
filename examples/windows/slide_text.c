/*
 * A Windows host of ppt7filter.dll in plain C: prints the text of every
 * slide of a presentation.
 *
 *   slide_text DECK.ppt
 *
 * It loads the DLL, takes the entry table from KxGetRtns, installs the few
 * output routines it needs and reads the presentation section by section.
 * A compound file is opened with ole32 here and the filter is handed a file
 * object over the "PowerPoint Document" stream's bytes (a host may instead
 * answer "compound" and open the streams the filter asks for). Every
 * routine the host installs is written with KX_CALL, so the host may be
 * compiled with any default calling convention (the tests build it with
 * -mrtd, under which undecorated functions are __stdcall).
 */
#define COBJMACROS
#include <windows.h>

#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "ppt7/filter.h"

/* A file object over bytes in memory: HostFile first, then the bytes. */
typedef struct MemoryFile {
    HostFile ops;
    unsigned char* data;
    uint32_t size, position;
} MemoryFile;

static int32_t KX_CALL FileClose(HostFile* file) {
    (void)file;
    return 0;
}

static int32_t KX_CALL FileRead(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
    MemoryFile* f = (MemoryFile*)file;
    uint32_t n = f->position >= f->size ? 0 : f->size - f->position;
    if (n > count) n = count;
    memcpy(buffer, f->data + f->position, n);
    f->position += n;
    *got = n;
    return 0;
}

static int32_t KX_CALL FileSeek(HostFile* file, uint32_t origin, uint32_t position) {
    (void)origin;
    ((MemoryFile*)file)->position = position;
    return 0;
}

static int32_t KX_CALL FileTell(HostFile* file, uint32_t* position) {
    *position = ((MemoryFile*)file)->position;
    return 0;
}

/* Item 4: nonzero, "not a compound file": the bytes are the stream itself. */
static int32_t KX_CALL FileGetInfo(HostFile* file, uint32_t item, void* out) {
    (void)file;
    (void)item;
    (void)out;
    return 1;
}

static int32_t KX_CALL FileOpen(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag) {
    (void)kind;
    (void)request;
    (void)flag;
    *out = NULL;
    return -1;
}

/* The output routines: characters, tabs and line breaks, and the breaks. */
typedef struct Counts {
    unsigned sections, ended, aborts;
} Counts;

static void KX_CALL CharOut(uint32_t code, uintptr_t user1, uintptr_t user2) {
    (void)user1;
    (void)user2;
    if (code < 0x100)
        putchar((int)code); /* Windows-1252 bytes as they are */
    else
        putchar('?'); /* a double-byte character */
}

static void KX_CALL SpecialCharOut(uint32_t code, uintptr_t user1, uintptr_t user2) {
    (void)user1;
    (void)user2;
    if (code == KX_SPECIAL_TAB) putchar('\t');
    if (code == KX_SPECIAL_LINE_BREAK) putchar('\n');
}

static int16_t KX_CALL BreakOut(uint32_t code, uint32_t zero, uintptr_t user1, uintptr_t user2) {
    Counts* counts = (Counts*)user1;
    (void)zero;
    (void)user2;
    if (code == KX_BREAK_PARAGRAPH) putchar('\n');
    if (code == KX_BREAK_END) counts->ended = 1;
    /* Stop at the section and end breaks; read on after every object. */
    return (int16_t)(code == KX_BREAK_SECTION || code == KX_BREAK_END);
}

static void KX_CALL Abort(uint32_t code, uintptr_t user1, uintptr_t user2) {
    (void)code;
    (void)user2;
    ((Counts*)user1)->aborts++;
}

/* The bytes of the presentation stream: a compound file's "PowerPoint
 * Document" stream, or the whole file. */
static unsigned char* ReadPresentation(const char* path, uint32_t* size) {
    wchar_t wide[MAX_PATH];
    IStorage* storage = NULL;
    unsigned char* data = NULL;
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    if (SUCCEEDED(StgOpenStorageEx(wide, STGM_READ | STGM_SHARE_DENY_WRITE, STGFMT_STORAGE, 0, NULL, NULL,
                                   &IID_IStorage, (void**)&storage))) {
        IStream* stream = NULL;
        STATSTG stat;
        ULONG got = 0;
        if (SUCCEEDED(IStorage_OpenStream(storage, L"PowerPoint Document", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                          &stream)) &&
            SUCCEEDED(IStream_Stat(stream, &stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart < 0xFFFFFFFFu) {
            data = malloc((size_t)stat.cbSize.QuadPart + 1);
            if (data && SUCCEEDED(IStream_Read(stream, data, (ULONG)stat.cbSize.QuadPart, &got))) *size = got;
        }
        if (stream) IStream_Release(stream);
        IStorage_Release(storage);
    } else {
        FILE* f = fopen(path, "rb");
        if (f) {
            fseek(f, 0, SEEK_END);
            *size = (uint32_t)ftell(f);
            fseek(f, 0, SEEK_SET);
            data = malloc(*size + 1);
            if (data) *size = (uint32_t)fread(data, 1, *size, f);
            fclose(f);
        }
    }
    return data;
}

int __cdecl main(int argc, char** argv) {
    KxRoutine table[KX_TABLE_FULL_SLOTS] = {0};
    MemoryFile file = {{FileClose, FileRead, NULL, FileSeek, FileTell, FileGetInfo, FileOpen}, NULL, 0, 0};
    FilterInfo info;
    Counts counts = {0, 0, 0};
    HMODULE dll;
    KxGetRtnsFn getRtns;
    void* proc;
    int16_t status;

    if (argc != 2) {
        fprintf(stderr, "usage: slide_text DECK.ppt\n");
        return 2;
    }
    dll = LoadLibraryA("ppt7filter.dll");
    getRtns = dll ? (KxGetRtnsFn)(void (*)(void))GetProcAddress(dll, "KxGetRtns") : NULL;
    if (getRtns == NULL) {
        fprintf(stderr, "slide_text: cannot load ppt7filter.dll\n");
        return 1;
    }
    file.data = ReadPresentation(argv[1], &file.size);
    if (file.data == NULL) {
        fprintf(stderr, "slide_text: cannot read %s\n", argv[1]);
        return 1;
    }

    getRtns(table, KX_TABLE_FULL_SLOTS);
    proc = ((KxAllocProcFn)table[KX_SLOT_ALLOC_PROC])();
    ((KxSetSoRtnFn)table[KX_SLOT_SET_SO_RTN])(SO_CHAR_OUT, (KxRoutine)CharOut, proc);
    ((KxSetSoRtnFn)table[KX_SLOT_SET_SO_RTN])(SO_SPECIAL_CHAR_OUT, (KxRoutine)SpecialCharOut, proc);
    ((KxSetSoRtnFn)table[KX_SLOT_SET_SO_RTN])(SO_BREAK_OUT, (KxRoutine)BreakOut, proc);
    ((KxSetSoRtnFn)table[KX_SLOT_SET_SO_RTN])(SO_ABORT, (KxRoutine)Abort, proc);
    ((KxSetUserFn)table[KX_SLOT_SET_USER])((uintptr_t)&counts, 0, proc);

    status = ((KxStreamOpenFn)table[KX_SLOT_STREAM_OPEN])(&file.ops, 0, 0, &info, proc);
    while (status == KX_OK && !counts.ended && counts.aborts == 0 &&
           ((KxStreamFn)table[KX_SLOT_STREAM_SECTION])(&file.ops, proc) == KX_OK) {
        ++counts.sections;
        printf("--- slide %u\n", counts.sections);
        /* Each read returns at a section or end break (see BreakOut). */
        ((KxStreamFn)table[KX_SLOT_STREAM_READ])(&file.ops, proc);
        putchar('\n');
    }
    ((KxStreamCloseFn)table[KX_SLOT_STREAM_CLOSE])(&file.ops, proc);
    ((KxFreeProcFn)table[KX_SLOT_FREE_PROC])(proc);
    free(file.data);
    printf("--- %u slides, %s\n", counts.sections, counts.ended ? "to the end" : "not to the end");
    return status == KX_OK && counts.ended ? 0 : 1;
}
