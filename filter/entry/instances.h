// The live instances: every ProcBlock that KxAllocProc made and KxFreeProc
// has not freed, so that an entry point can refuse a pointer that is not one
// of them (never allocated, or freed already) without reading through it.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/proc_block.h"

namespace ppt7 {

// At most this many instances are alive at once; KxAllocProc answers null
// beyond it.
constexpr uint32_t kMaxLiveInstances = 4096;

// Where a live instance stands in the table and which allocation it is; a
// freed instance whose address a later allocation takes again is another one.
struct InstanceTicket {
    uint32_t slot;
    uint64_t serial;  // 0: not a live instance
};

// The table, seen here so that the look-ups of every entry call are inline.
namespace instancetable {
struct Slot {
    std::atomic<const void*> instance{nullptr};
    std::atomic<uint64_t> serial{0};
};
extern Slot gSlots[kMaxLiveInstances];
extern std::atomic<uint32_t> gSlotsUsed;  // slots ever used, from the first
}  // namespace instancetable

// Enters a new instance; false when the table is full.
bool EnterInstance(ProcBlock* proc);

// Removes a live instance; false when `instance` is not one.
bool RemoveInstance(const void* instance);

// The ticket of a live instance (serial 0 when `instance` is not one).
inline InstanceTicket FindInstance(const void* instance) {
    using namespace instancetable;
    if (instance == nullptr) return InstanceTicket{0, 0};
    const uint32_t used = gSlotsUsed.load(std::memory_order_acquire);
    for (uint32_t i = 0; i < used; ++i) {
        if (gSlots[i].instance.load(std::memory_order_acquire) == instance)
            return InstanceTicket{i, gSlots[i].serial.load(std::memory_order_acquire)};
    }
    return InstanceTicket{0, 0};
}

// True while the instance of `ticket` is still alive.
inline bool StillAlive(const void* instance, InstanceTicket ticket) {
    const instancetable::Slot& slot = instancetable::gSlots[ticket.slot];
    return ticket.serial != 0 && slot.instance.load(std::memory_order_acquire) == instance &&
           slot.serial.load(std::memory_order_acquire) == ticket.serial;
}

}  // namespace ppt7
