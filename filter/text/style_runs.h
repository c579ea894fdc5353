// The formatting steps of the style runs: paragraph formatting, bullets and
// character formatting, sent as host text attributes.
#pragma once

#include <cstdint>

#include "input/atoms.h"
#include "interface/proc_block.h"
#include "text/payload.h"

namespace ppt7 {

void EmitParagraphFormat(const ParaRun* para, const RulerAtom* ruler, ProcBlock* proc);

// Returns the character set of the font it selects.
uint32_t EmitBullet(const ParaRun* para, const CharRun* chars, const RulerAtom* ruler, ProcBlock* proc);

// Returns the character set of the font it selects.
uint32_t EmitCharFormat(const CharRun* chars, ProcBlock* proc);

}  // namespace ppt7
