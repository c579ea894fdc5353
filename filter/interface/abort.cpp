// The abort on damaged data, and the release of what a walk holds.
#include "interface/abort.h"

#include "input/read_buffer.h"
#include "interface/host_calls.h"

namespace ppt7 {

void RaiseAbort(ProcBlock* proc) {
    proc->data.aborted = 1;
    if (auto routine = HostRoutine<SoAbortFn>(proc, SO_ABORT)) routine(1, proc->userWord1, proc->userWord2);
    throw AbortSignal{};
}

namespace {
// Frees a block, if there is one; the handle to store back in its place.
MemHandle released(MemHandle handle) {
    if (handle != 0) MemFree(handle);
    return 0;
}
}  // namespace

void ReleaseWalkBlocks(ProcBlock* proc) {
    InstanceData& d = proc->data;
    d.sectionStyle = released(d.sectionStyle);
    d.frameFlags = released(d.frameFlags);
    d.frameAtom = released(d.frameAtom);
    for (PayloadCursor& cursor : d.cursors) {
        released(cursor.block);
        cursor = PayloadCursor{};
    }
    d.polygonPoints = released(d.polygonPoints);
    d.polygonPointsHeld = 0;
    if (d.propertyReader != 0) {
        ReadBuffer* reader = static_cast<ReadBuffer*>(MemAddress(d.propertyReader));
        d.propertyReader = 0;
        if (reader != nullptr) {
            HostFile* file = ReadBufferDestroy(reader);
            if (file != nullptr && file->close != nullptr) file->close(file);
        }
    }
}

}  // namespace ppt7
