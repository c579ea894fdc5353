// Fields: the slide-number text and the generated date field.
#pragma once

#include <cstdint>

#include "core/proc_block.h"

namespace ppt7 {

// The decimal text of sectionCount + 1, NUL-terminated (at least 6 bytes).
void NumberText(char* buffer, const ProcBlock* proc);

// The special characters of a generated date for a date format code.
void EmitDateField(uint16_t code, ProcBlock* proc);

}  // namespace ppt7
