// The table of live instances: slots of an instance pointer and its serial,
// filled and emptied with atomic exchanges, so that the threads of a batch,
// each with its own instances, need no lock. A look-up walks the slots up to
// the highest ever used, a handful for every real host.
#include "entry/instances.h"

namespace ppt7 {
namespace instancetable {
Slot gSlots[kMaxLiveInstances];
std::atomic<uint32_t> gSlotsUsed{0};
}  // namespace instancetable

namespace {
std::atomic<uint64_t> gNextSerial{1};
}  // namespace

using namespace instancetable;

bool EnterInstance(ProcBlock* proc) {
    const uint64_t serial = gNextSerial.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t i = 0; i < kMaxLiveInstances; ++i) {
        const void* empty = nullptr;
        Slot& slot = gSlots[i];
        if (slot.instance.load(std::memory_order_relaxed) != nullptr) continue;
        // No other thread looks the instance up before KxAllocProc returns it,
        // so the serial may follow the pointer.
        if (!slot.instance.compare_exchange_strong(empty, proc, std::memory_order_acq_rel)) continue;
        slot.serial.store(serial, std::memory_order_release);
        uint32_t used = gSlotsUsed.load(std::memory_order_relaxed);
        while (used < i + 1 && !gSlotsUsed.compare_exchange_weak(used, i + 1, std::memory_order_release)) {}
        return true;
    }
    return false;
}

bool RemoveInstance(const void* instance) {
    const InstanceTicket ticket = FindInstance(instance);
    if (ticket.serial == 0) return false;
    Slot& slot = gSlots[ticket.slot];
    slot.serial.store(0, std::memory_order_release);
    const void* expected = instance;
    return slot.instance.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

}  // namespace ppt7
