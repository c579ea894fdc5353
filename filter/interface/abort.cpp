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
void freeHandle(MemHandle& handle) {
    if (handle != 0) MemFree(handle);
    handle = 0;
}
}  // namespace

void ReleaseWalkBlocks(ProcBlock* proc) {
    InstanceData& d = proc->data;
    MemHandle h = d.sectionStyle;
    freeHandle(h);
    d.sectionStyle = 0;
    h = d.frameFlags;
    freeHandle(h);
    d.frameFlags = 0;
    h = d.frameAtom;
    freeHandle(h);
    d.frameAtom = 0;
    for (PayloadCursor& cursor : d.cursors) {
        h = cursor.block;
        freeHandle(h);
        cursor = PayloadCursor{};
    }
    h = d.polygonPoints;
    freeHandle(h);
    d.polygonPoints = 0;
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
