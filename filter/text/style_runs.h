// The formatting steps of the style runs: paragraph formatting, bullets and
// character formatting, sent as host text attributes, and the font rules
// that find a run's font in fontList.
#pragma once

#include <cstdint>

#include "input/atoms.h"
#include "interface/proc_block.h"
#include "text/payload.h"

namespace ppt7 {

// The index into fontList of a character run's font: fontRef 0 or more
// takes fontIndex, -1 and -2 the last entry, -3 or less entry -3 - fontRef.
int32_t CharFontIndex(const CharRun* chars, const ProcBlock* proc);

// The index of a bullet's own font: bulletFontRef 2 takes bulletFontIndex,
// 3 or more entry bulletFontRef - 3, anything else entry 0.
int32_t BulletFontIndex(const ParaRun* para);

// Sends SoFontName and SoCharSet for entry `index` of fontList and returns
// its character set. An index outside the list, or a reserved (null) slot,
// sends the empty name and the single-byte set.
uint32_t EmitFont(int32_t index, ProcBlock* proc);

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
