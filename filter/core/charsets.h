// Character sets: the host codes of the double-byte sets, the lead-byte test
// of each, and the host set of a font's Windows character set.
#pragma once

#include <cstdint>

namespace ppt7 {

// True when `byte` begins a double-byte character in host character set `charSet`.
bool IsLeadByte(uint32_t charSet, uint16_t byte);

// True for the four double-byte host character sets.
bool IsDoubleByteSet(uint32_t charSet);

// The host character set code of a font's Windows character set.
uint32_t HostCharSet(int16_t windowsCharSet);

}  // namespace ppt7
