// The abort on damaged data.
#include "core/abort.h"

#include "core/host_calls.h"

namespace ppt7 {

void RaiseAbort(ProcBlock* proc) {
    proc->data.aborted = 1;
    if (auto routine = HostRoutine<SoAbortFn>(proc, SO_ABORT)) routine(1, proc->userWord1, proc->userWord2);
    throw AbortSignal{};
}

}  // namespace ppt7
