// The null host's routines, its memory stream and its reading driver.
#include "null_host.h"

#include <cstring>

namespace ppt7::bench {
namespace {

NullHostState* State(uintptr_t user1) { return reinterpret_cast<NullHostState*>(user1); }

// ----- Memory stream -------------------------------------------------------
MemoryStream* Stream(HostFile* file) { return reinterpret_cast<MemoryStream*>(file); }

int32_t StreamClose(HostFile*) { return 0; }
int32_t StreamRead(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
    MemoryStream* s = Stream(file);
    uint32_t left = s->position < s->size ? s->size - s->position : 0;
    uint32_t n = count < left ? count : left;
    if (n != 0) std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    if (got != nullptr) *got = n;
    return 0;
}
int32_t StreamSeek(HostFile* file, uint32_t, uint32_t position) {
    Stream(file)->position = position;
    return 0;
}
int32_t StreamTell(HostFile* file, uint32_t* position) {
    if (position != nullptr) *position = Stream(file)->position;
    return 0;
}
int32_t StreamGetInfo(HostFile*, uint32_t item, void*) { return item == KX_FILE_INFO_COMPOUND ? 1 : 0; }
int32_t StreamOpen(HostFile**, uint32_t, KxOpenRequest*, uint32_t) { return -1; }

// ----- Output routines: each of its own type, none doing anything ----------
void CharOut(uint32_t, uintptr_t, uintptr_t) {}
void SpecialCharOut(uint32_t, uintptr_t, uintptr_t) {}
void TabStop(const TabStopInfo*, uintptr_t, uintptr_t) {}
int16_t BreakOut(uint32_t code, uint32_t, uintptr_t user1, uintptr_t) {
    State(user1)->lastBreak = code;
    return code == KX_BREAK_SECTION || code == KX_BREAK_END ? 1 : 0;
}
void SectionKind(uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t) {}
void Abort(uint32_t, uintptr_t user1, uintptr_t) { ++State(user1)->aborts; }
void PaletteBegin(uintptr_t, uintptr_t) {}
void PaletteEntry(uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t) {}
void PaletteEnd(uintptr_t, uintptr_t) {}
void FontName(uint32_t, const char*, uintptr_t, uintptr_t) {}
void DrawingHeaderOut(const DrawingHeader*, uintptr_t, uintptr_t) {}
void DrawObject(uint32_t, uint16_t, const void*, uintptr_t, uintptr_t) {}
void DrawAttr(uint32_t, uint16_t, const void*, uintptr_t, uintptr_t) {}
void GraphicObject(const GraphicDescriptor*, uintptr_t, uintptr_t) {}
void TagOpen(uint32_t, uint32_t, const void*, uintptr_t, uintptr_t) {}
void TagClose(uint32_t, uint32_t, uintptr_t, uintptr_t) {}
void Bullet(uint32_t, uint32_t, const BulletInfo*, uintptr_t, uintptr_t) {}
void GraphicPlacementOut(uint32_t, uint32_t, const GraphicPlacement*, uintptr_t, uintptr_t) {}
void TextColour(uint32_t, uint32_t, uintptr_t, uintptr_t) {}
void CharSet(uint32_t, uintptr_t, uintptr_t) {}
void PatternBitmapOut(uint32_t, uint32_t, uint32_t, const PatternBitmap*, uint32_t*, uintptr_t, uintptr_t) {}
void GradientFill(const GradientInfo*, uint32_t*, uintptr_t, uintptr_t) {}
void TextAttr(uint32_t, uint32_t, uint32_t, uint32_t, uintptr_t, uintptr_t) {}

// Checks at compile time that each routine has exactly the type of its
// number before it is stored as a KxRoutine.
template <typename Fn>
KxRoutine Routine(Fn routine) {
    return reinterpret_cast<KxRoutine>(routine);
}

template <typename Fn>
Fn Entry(const KxRoutine* table, int slot) {
    return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace

void MemoryStreamInit(MemoryStream* stream, const uint8_t* data, size_t size) {
    stream->ops.close = StreamClose;
    stream->ops.read = StreamRead;
    stream->ops.unused = nullptr;
    stream->ops.seek = StreamSeek;
    stream->ops.tell = StreamTell;
    stream->ops.getInfo = StreamGetInfo;
    stream->ops.open = StreamOpen;
    stream->data = data;
    stream->size = static_cast<uint32_t>(size);
    stream->position = 0;
}

NullHost::NullHost(KxGetRtnsFn getRtns) {
    getRtns(entries_, KX_TABLE_FULL_SLOTS);
    proc_ = Entry<KxAllocProcFn>(entries_, KX_SLOT_ALLOC_PROC)();
    if (proc_ == nullptr) return;
    auto set = Entry<KxSetSoRtnFn>(entries_, KX_SLOT_SET_SO_RTN);
    set(SO_CHAR_OUT, Routine<SoCharOutFn>(CharOut), proc_);
    set(SO_SPECIAL_CHAR_OUT, Routine<SoSpecialCharOutFn>(SpecialCharOut), proc_);
    set(SO_TAB_STOP, Routine<SoTabStopFn>(TabStop), proc_);
    set(SO_BREAK_OUT, Routine<SoBreakOutFn>(BreakOut), proc_);
    set(SO_SECTION_KIND, Routine<SoSectionKindFn>(SectionKind), proc_);
    set(SO_ABORT, Routine<SoAbortFn>(Abort), proc_);
    set(SO_PALETTE_BEGIN, Routine<SoPaletteBeginFn>(PaletteBegin), proc_);
    set(SO_PALETTE_ENTRY, Routine<SoPaletteEntryFn>(PaletteEntry), proc_);
    set(SO_PALETTE_END, Routine<SoPaletteEndFn>(PaletteEnd), proc_);
    set(SO_FONT_NAME, Routine<SoFontNameFn>(FontName), proc_);
    set(SO_DRAWING_HEADER, Routine<SoDrawingHeaderFn>(DrawingHeaderOut), proc_);
    set(SO_DRAW_OBJECT, Routine<SoDrawObjectFn>(DrawObject), proc_);
    set(SO_DRAW_ATTR, Routine<SoDrawAttrFn>(DrawAttr), proc_);
    set(SO_GRAPHIC_OBJECT, Routine<SoGraphicObjectFn>(GraphicObject), proc_);
    set(SO_TAG_OPEN, Routine<SoTagOpenFn>(TagOpen), proc_);
    set(SO_TAG_CLOSE, Routine<SoTagCloseFn>(TagClose), proc_);
    set(SO_BULLET, Routine<SoBulletFn>(Bullet), proc_);
    set(SO_GRAPHIC_PLACEMENT, Routine<SoGraphicPlacementFn>(GraphicPlacementOut), proc_);
    set(SO_TEXT_COLOUR, Routine<SoTextColourFn>(TextColour), proc_);
    set(SO_CHAR_SET, Routine<SoCharSetFn>(CharSet), proc_);
    set(SO_PATTERN_BITMAP, Routine<SoPatternBitmapFn>(PatternBitmapOut), proc_);
    set(SO_GRADIENT_FILL, Routine<SoGradientFillFn>(GradientFill), proc_);
    set(SO_TEXT_ATTR, Routine<SoTextAttrFn>(TextAttr), proc_);
    Entry<KxSetUserFn>(entries_, KX_SLOT_SET_USER)(reinterpret_cast<uintptr_t>(&state_), 0, proc_);
}

NullHost::~NullHost() {
    if (proc_ != nullptr) Entry<KxFreeProcFn>(entries_, KX_SLOT_FREE_PROC)(proc_);
}

ReadOutcome NullHost::ReadAll(HostFile* file, uint64_t maxReads) {
    ReadOutcome out;
    if (proc_ == nullptr) return out;
    state_ = NullHostState{};
    FilterInfo info{};
    out.openStatus = Entry<KxStreamOpenFn>(entries_, KX_SLOT_STREAM_OPEN)(file, 0, 0, &info, proc_);
    auto section = Entry<KxStreamFn>(entries_, KX_SLOT_STREAM_SECTION);
    auto read = Entry<KxStreamFn>(entries_, KX_SLOT_STREAM_READ);
    if (out.openStatus == 0 && state_.aborts == 0) {
        bool inSection = false;
        while (out.reads < maxReads && state_.aborts == 0) {
            if (!inSection) {
                if (section(file, proc_) != 0) break;
                ++out.sections;
                inSection = true;
            }
            state_.lastBreak = 0;
            if (read(file, proc_) != 0) break;
            ++out.reads;
            if (state_.lastBreak == KX_BREAK_END) {
                out.ended = true;
                break;
            }
            if (state_.lastBreak == KX_BREAK_SECTION) inSection = false;
        }
    }
    out.aborts = state_.aborts;
    Entry<KxStreamCloseFn>(entries_, KX_SLOT_STREAM_CLOSE)(file, proc_);
    return out;
}

int16_t NullHost::OpenClose(HostFile* file) {
    if (proc_ == nullptr) return KX_ERR_MEMORY;
    state_ = NullHostState{};
    FilterInfo info{};
    int16_t status = Entry<KxStreamOpenFn>(entries_, KX_SLOT_STREAM_OPEN)(file, 0, 0, &info, proc_);
    Entry<KxStreamCloseFn>(entries_, KX_SLOT_STREAM_CLOSE)(file, proc_);
    if (state_.aborts != 0) return KX_ERR_ABORTED;
    return status;
}

}  // namespace ppt7::bench
