// The one guard of the entry points: every exported function that takes an
// instance runs its work through Guarded, which refuses a null instance and
// catches the abort that ends a walk on damaged data (core/abort.h).
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/abort.h"
#include "core/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

// What the guard frees when an abort ends the work: the blocks a walk holds
// across host calls, or (for the open) everything the instance holds.
void ReleaseWalkBlocks(ProcBlock* proc);
void ReleasePresentation(ProcBlock* proc);
using AbortRelease = void (*)(ProcBlock*);

// Runs `work(proc)` on the instance and returns its result. A null instance
// is refused: `refused` is returned and nothing runs. An abort raised inside
// the work frees what `release` names and answers KX_ERR_ABORTED (the
// instance stays marked as aborted). A host that leaves by longjmp from a
// routine jumps over this frame: nothing here has a destructor.
template <typename Result, typename Work>
Result Guarded(void* instance, Result refused, AbortRelease release, Work&& work) {
    static_assert(std::is_trivially_destructible_v<std::decay_t<Work>>,
                  "a longjmp out of a host routine may skip the work's frame");
    ProcBlock* proc = static_cast<ProcBlock*>(instance);
    if (proc == nullptr) return refused;
    try {
        return work(proc);
    } catch (const AbortSignal&) {
        release(proc);
        return static_cast<Result>(KX_ERR_ABORTED);
    }
}

// The guard for entry points that answer nothing and never walk the stream.
template <typename Work>
void Guarded(void* instance, Work&& work) {
    Guarded(instance, int16_t{KX_OK}, ReleaseWalkBlocks, [&work](ProcBlock* proc) {
        work(proc);
        return int16_t{KX_OK};
    });
}

}  // namespace ppt7
