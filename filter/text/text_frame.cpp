// Text frames: one text container emitted, its jobs each in a file of its
// own: the gathering of the children (frame_gather), the frame items
// (frame_items), the ruler and tab stops (ruler_tabs) and the walk over the
// characters (char_walk).
#include "text/text_frame.h"

#include "core/index_lists.h"
#include "text/char_walk.h"
#include "text/frame_gather.h"
#include "text/frame_items.h"
#include "text/ruler_tabs.h"

namespace ppt7 {

void EmitTextFrame(TextMode mode, ProcBlock* proc, uint32_t containerEnd) {
    InstanceData& d = proc->data;
    d.save.itemCounter = static_cast<uint16_t>(d.save.itemCounter + 1);

    Gathered gathered{};
    if (!GatherFrame(mode, proc, containerEnd, gathered)) {
        // Nothing at all is sent for this frame, and no turned frame is open.
        d.save.shapeRotated = 0;
        return;
    }

    EmitTurnedFrame(gathered.flags, gathered.frame, proc);
    EmitFrameStart(gathered.flags, gathered.frame, proc);
    const RulerAtom ruler = RulerAt(d.index, gathered.rulerIndex);
    EmitRulerAndTabs(ruler, gathered.rulerIndex, proc);
    WalkText(mode, gathered.charCount, ruler, proc);
    EmitFrameEnd(proc);
    ReleaseFrameBlocks(proc);
}

}  // namespace ppt7
