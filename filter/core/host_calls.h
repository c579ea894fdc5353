// Calls of the host output routines, one typed wrapper per routine.
//
// A routine is stored as a KxRoutine and cast back to its own type before it
// is called, so no routine is ever called through a pointer of another type.
// A slot the host never filled is null: the call is passed over, and a
// result read from it is 0.
//
// SoAbort is not called from here but through RaiseAbort (core/abort.h),
// which also ends the walk.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

template <typename Fn>
inline Fn HostRoutine(const ProcBlock* proc, int number) {
    return reinterpret_cast<Fn>(proc->routines[RoutineSlot(number)]);
}

#define PPT7_HOST_CALL(fnType, number, ...)                                        \
    do {                                                                           \
        if (auto routine_ = HostRoutine<fnType>(proc, number))                     \
            routine_(__VA_ARGS__ __VA_OPT__(, ) proc->userWord1, proc->userWord2); \
    } while (0)

inline void SoCharOut(ProcBlock* proc, uint32_t code) { PPT7_HOST_CALL(SoCharOutFn, SO_CHAR_OUT, code); }
inline void SoSpecialCharOut(ProcBlock* proc, uint32_t code) {
    PPT7_HOST_CALL(SoSpecialCharOutFn, SO_SPECIAL_CHAR_OUT, code);
}
inline void SoTabStop(ProcBlock* proc, const TabStopInfo* stop) { PPT7_HOST_CALL(SoTabStopFn, SO_TAB_STOP, stop); }
inline int16_t SoBreakOut(ProcBlock* proc, uint32_t code) {
    if (auto routine = HostRoutine<SoBreakOutFn>(proc, SO_BREAK_OUT))
        return routine(code, 0, proc->userWord1, proc->userWord2);
    return 0;
}
inline void SoSectionKind(ProcBlock* proc, uint32_t kind) {
    PPT7_HOST_CALL(SoSectionKindFn, SO_SECTION_KIND, kind, 0u, 0u);
}
inline void SoPaletteBegin(ProcBlock* proc) { PPT7_HOST_CALL(SoPaletteBeginFn, SO_PALETTE_BEGIN); }
inline void SoPaletteEntry(ProcBlock* proc, uint32_t red, uint32_t green, uint32_t blue) {
    PPT7_HOST_CALL(SoPaletteEntryFn, SO_PALETTE_ENTRY, red, green, blue);
}
inline void SoPaletteEnd(ProcBlock* proc) { PPT7_HOST_CALL(SoPaletteEndFn, SO_PALETTE_END); }
inline void SoFontName(ProcBlock* proc, const char* name) { PPT7_HOST_CALL(SoFontNameFn, SO_FONT_NAME, 1u, name); }
inline void SoDrawingHeader(ProcBlock* proc, const DrawingHeader* header) {
    PPT7_HOST_CALL(SoDrawingHeaderFn, SO_DRAWING_HEADER, header);
}
inline void SoDrawObject(ProcBlock* proc, uint32_t code, uint16_t size, const void* data) {
    PPT7_HOST_CALL(SoDrawObjectFn, SO_DRAW_OBJECT, code, size, data);
}
inline void SoDrawAttr(ProcBlock* proc, uint32_t code, uint16_t size, const void* data) {
    PPT7_HOST_CALL(SoDrawAttrFn, SO_DRAW_ATTR, code, size, data);
}
// Attributes whose data is one 32-bit value, passed from an aligned copy.
inline void SoDrawAttrValue(ProcBlock* proc, uint32_t code, uint32_t value) { SoDrawAttr(proc, code, 4, &value); }
// Only to a host that asked for line ends at the open.
inline void SoLineEnds(ProcBlock* proc, const LineEndsInfo* ends) {
    if ((proc->openOptions & KX_OPEN_LINE_ENDS) == 0) return;
    PPT7_HOST_CALL(SoLineEndsFn, SO_LINE_ENDS, ends);
}
inline void SoGraphicObject(ProcBlock* proc, const GraphicDescriptor* descriptor) {
    PPT7_HOST_CALL(SoGraphicObjectFn, SO_GRAPHIC_OBJECT, descriptor);
}
inline void SoTagOpen(ProcBlock* proc, uint32_t kind, uint32_t id, const void* data) {
    PPT7_HOST_CALL(SoTagOpenFn, SO_TAG_OPEN, kind, id, data);
}
inline void SoTagClose(ProcBlock* proc, uint32_t kind, uint32_t id) {
    PPT7_HOST_CALL(SoTagCloseFn, SO_TAG_CLOSE, kind, id);
}
inline void SoBullet(ProcBlock* proc, const BulletInfo* bullet) {
    PPT7_HOST_CALL(SoBulletFn, SO_BULLET, 10u, 0u, bullet);
}
inline void SoGraphicPlacement(ProcBlock* proc, uint32_t tag, const GraphicPlacement* placement) {
    PPT7_HOST_CALL(SoGraphicPlacementFn, SO_GRAPHIC_PLACEMENT, 0u, tag, placement);
}
inline void SoTextColour(ProcBlock* proc, uint32_t colour) {
    PPT7_HOST_CALL(SoTextColourFn, SO_TEXT_COLOUR, 0u, colour);
}
inline void SoCharSet(ProcBlock* proc, uint32_t charSet) { PPT7_HOST_CALL(SoCharSetFn, SO_CHAR_SET, charSet); }
// The host writes the id; it stays 0 when no routine is installed.
inline uint32_t SoPatternBitmap(ProcBlock* proc, const PatternBitmap* bitmap) {
    uint32_t id = 0;
    PPT7_HOST_CALL(SoPatternBitmapFn, SO_PATTERN_BITMAP, 1u, 40u, 1u, bitmap, &id);
    return id;
}
inline uint32_t SoGradientFill(ProcBlock* proc, const GradientInfo* gradient) {
    uint32_t id = 0;
    PPT7_HOST_CALL(SoGradientFillFn, SO_GRADIENT_FILL, gradient, &id);
    return id;
}
inline void SoTextAttr(ProcBlock* proc, uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    PPT7_HOST_CALL(SoTextAttrFn, SO_TEXT_ATTR, code, a, b, c);
}

#undef PPT7_HOST_CALL

}  // namespace ppt7
