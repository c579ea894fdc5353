// The items that open and close a text frame: the turned frame (when the
// shape is turned or the text vertical), the frame start (0x324, 0x400 and
// the frame-start attribute), the paragraph break and the frame end.
#pragma once

#include "core/atoms.h"
#include "core/host_calls.h"
#include "core/proc_block.h"

namespace ppt7 {

// The mark of attribute KX_TEXT_PARAGRAPH after a paragraph break.
constexpr uint32_t kParagraphMark = 10;

// The turned frame: opened when the shape is turned or the text is
// vertical, and the shape allows it; shapeRotated says whether it is open.
void EmitTurnedFrame(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc);

// The frame's rectangle and flags, the text start and the frame-start attribute.
void EmitFrameStart(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc);

// The end of a paragraph: the paragraph break and its mark.
inline void EmitParagraphBreak(ProcBlock* proc) {
    SoBreakOut(proc, KX_BREAK_PARAGRAPH);
    SoTextAttr(proc, KX_TEXT_PARAGRAPH, kParagraphMark, 0, 0);
}

// The last paragraph's end, the text end and the frame end.
inline void EmitFrameEnd(ProcBlock* proc) {
    EmitParagraphBreak(proc);
    SoDrawObject(proc, KX_ITEM_TEXT_END, 0, nullptr);
    SoDrawObject(proc, KX_ITEM_TEXT_FRAME_END, 0, nullptr);
}

}  // namespace ppt7
