// Fields: the slide-number text and the generated date field.
#pragma once

#include <cstdint>

#include "core/proc_block.h"

namespace ppt7 {

// The decimal text of the slide number, sectionCount + 1 (kept to 16 bits),
// NUL-terminated (at least 6 bytes).
void NumberText(char* buffer, uint16_t sectionCount);

// The special characters of a generated date for a date format code.
void EmitDateField(uint16_t code, ProcBlock* proc);

}  // namespace ppt7
