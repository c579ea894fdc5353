// A text frame's ruler: attribute 88 and the tab stops of its entry in the
// index.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"

namespace ppt7 {

// Attribute 88 from the ruler, then the tab stops: those of the ruler entry
// `index`, or, when it has none and an earlier frame set some, an empty list
// that clears them. Only the stops that the TabStopsAtom holds are sent.
void EmitRulerAndTabs(const RulerAtom& ruler, uint32_t index, ProcBlock* proc);

}  // namespace ppt7
