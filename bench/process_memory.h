// Resident memory of this process, for the benchmarks' memory figures.
//
// Linux keeps the peak of resident memory (VmHWM); writing 5 to
// /proc/self/clear_refs sets it back to the present resident size, so the
// peak of one piece of work can be taken on its own.
#pragma once

#include <cstdint>

namespace ppt7::bench {

// Resident bytes now and at the peak since the last reset; 0 when unknown.
uint64_t ResidentBytes();
uint64_t PeakResidentBytes();

// Sets the peak back to the present resident size. False when the system
// does not allow it (the peak then covers the whole run so far).
bool ResetPeakResident();

}  // namespace ppt7::bench
