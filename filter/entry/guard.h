// The one guard of the entry points: every exported function that takes an
// instance runs its work through Guarded, which refuses what is not a live
// instance and calls into an instance from inside a walk on it, and catches
// the abort that ends a walk on damaged data (core/abort.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/abort.h"
#include "core/proc_block.h"
#include "entry/instances.h"
#include "ppt7/filter.h"

namespace ppt7 {

// What the guard frees when an abort ends the work: the blocks a walk holds
// across host calls, or (for the open) everything the instance holds.
void ReleaseWalkBlocks(ProcBlock* proc);
void ReleasePresentation(ProcBlock* proc);
using AbortRelease = void (*)(ProcBlock*);

// Runs `work(proc)` on the instance and returns its result. Refused with
// KX_ERR_REFUSED, and nothing runs, when `instance` is not a live instance
// (null, never allocated, freed already) or when an entry point is already
// working on it (a host routine calling back into the instance), unless the
// instance is aborted: then the walk ends as soon as SoAbort returns, or was
// left by longjmp, and the calls that follow are sound. An abort raised
// inside the work frees what `release` names and answers KX_ERR_ABORTED (the
// instance stays marked as aborted). Work that freed the instance (KxFreeProc)
// leaves it untouched afterwards. A host that leaves SoAbort by longjmp jumps
// over this frame: nothing here has a destructor.
template <typename Result, typename Work>
Result Guarded(void* instance, AbortRelease release, Work&& work) {
    static_assert(std::is_trivially_destructible_v<std::decay_t<Work>>,
                  "a longjmp out of a host routine may skip the work's frame");
    const InstanceTicket ticket = FindInstance(instance);
    if (ticket.serial == 0) return static_cast<Result>(KX_ERR_REFUSED);
    ProcBlock* proc = static_cast<ProcBlock*>(instance);
    if (proc->inWalk != 0 && proc->data.aborted == 0) return static_cast<Result>(KX_ERR_REFUSED);
    proc->inWalk = 1;
    try {
        const Result result = work(proc);
        if (StillAlive(instance, ticket)) proc->inWalk = 0;
        return result;
    } catch (const AbortSignal&) {
        if (StillAlive(instance, ticket)) {
            release(proc);
            proc->inWalk = 0;
        }
        return static_cast<Result>(KX_ERR_ABORTED);
    }
}

// The guard for entry points that answer nothing and never walk the stream.
template <typename Work>
void Guarded(void* instance, Work&& work) {
    Guarded<int16_t>(instance, ReleaseWalkBlocks, [&work](ProcBlock* proc) {
        work(proc);
        return int16_t{KX_OK};
    });
}

}  // namespace ppt7
