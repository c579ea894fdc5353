// Fields and special characters: the lead-byte test of the double-byte
// character sets, the slide-number text and the generated date field.
#pragma once

#include <cstdint>

#include "interface/proc_block.h"

namespace ppt7 {

// True when `byte` begins a double-byte character in host character set `charSet`.
bool IsLeadByte(uint32_t charSet, uint16_t byte);

// True for the four double-byte host character sets.
bool IsDoubleByteSet(uint32_t charSet);

// The decimal text of sectionCount + 1, NUL-terminated (at least 6 bytes).
void NumberText(char* buffer, const ProcBlock* proc);

// The special characters of a generated date for a date format code.
void EmitDateField(uint16_t code, ProcBlock* proc);

}  // namespace ppt7
