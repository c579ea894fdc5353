// Drawing items shared by the outlines: point lists sent as 0x307, 0x313
// items of at most 128 points, 0x308.
#pragma once

#include <cstdint>

#include "interface/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

constexpr uint32_t kPointsPerItem = 128;

void EmitPointList(ProcBlock* proc, uint32_t listKind, const KxPoint* points, uint32_t count);

}  // namespace ppt7
