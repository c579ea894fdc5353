// The formatting steps of the style runs: paragraph formatting, bullets and
// character formatting, sent as host text attributes.
//
// A font is found in fontList by the run's font rule; a font index outside
// the list, or a reserved (null) slot, sends the empty name and the
// single-byte character set. An indent level of 5 or more takes the indents
// 0 and 0.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"
#include "text/payload.h"

namespace ppt7 {

// Alignment, the indents of the run's level from the ruler entry, and the
// three spacings.
void EmitParagraphFormat(const ParaRun* para, const RulerAtom* ruler, ProcBlock* proc);

// The bullet of a paragraph: its formatting span, SoBullet and the mark
// after it; bulletTag grows by one. Returns the character set of its font.
uint32_t EmitBullet(const ParaRun* para, const CharRun* chars, const RulerAtom* ruler, ProcBlock* proc);

// Size, style switches, attribute 64, font, character set and colour.
// Returns the character set of the font it selects.
uint32_t EmitCharFormat(const CharRun* chars, ProcBlock* proc);

}  // namespace ppt7
