// The entry points of the walks (open, section start, read) and of the close,
// each through the guard, and the release of an instance's blocks owner by
// owner.
#include "entry/guard.h"
#include "open/open.h"
#include "records/atom_decoders.h"
#include "section/section_start.h"
#include "slide/read_loop.h"
#include "text/frame_gather.h"

namespace ppt7 {

// The order matters to the host only for its files: the property set's file
// is closed before the presentation stream.
void ReleaseWalkBlocks(ProcBlock* proc) {
    ReleaseFrameBlocks(proc);
    ReleasePolygonPoints(proc);
    ReleaseSectionBlocks(proc);
}

void ReleasePresentation(ProcBlock* proc) {
    ReleaseIndex(proc);
    ReleaseWalkBlocks(proc);
    ReleaseStream(proc);
}

}  // namespace ppt7

using namespace ppt7;

extern "C" {

int16_t KX_CALL KxStreamOpen(HostFile* file, uint32_t options, uint32_t, FilterInfo* info, KxProc* instance) {
    return Guarded<int16_t>(instance, ReleasePresentation, [file, options, info](ProcBlock* proc) {
        ReleasePresentation(proc);  // a presentation the host opened here before and never closed
        proc->openOptions = options & kOpenOptionsHonoured;
        const int16_t status = OpenPresentation(file, info, proc);
        if (status != KX_OK) ReleasePresentation(proc);
        return status;
    });
}

int16_t KX_CALL KxStreamSection(HostFile* file, KxProc* instance) {
    return Guarded<int16_t>(instance, ReleaseWalkBlocks, [file](ProcBlock* proc) {
        if (proc->data.aborted != 0) return int16_t{KX_ERR_ABORTED};
        if (proc->data.reader.streamReader == 0) return int16_t{KX_OK};  // no presentation open: nothing to start
        StartSection(file, proc);
        return int16_t{KX_OK};
    });
}

int16_t KX_CALL KxStreamRead(HostFile*, KxProc* instance) {
    return Guarded<int16_t>(instance, ReleaseWalkBlocks, [](ProcBlock* proc) {
        if (proc->data.reader.streamReader == 0 || proc->data.aborted != 0) return int16_t{KX_ERR_ABORTED};
        ReadSlide(proc);
        return int16_t{KX_OK};
    });
}

void KX_CALL KxStreamClose(HostFile*, KxProc* instance) { Guarded(instance, ReleasePresentation); }

}  // extern "C"
