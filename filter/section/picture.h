// Pictures: picture shapes and the descriptions of picture fills, as
// references to the picture records of the presentation stream.
#pragma once

#include <cstdint>

#include "interface/proc_block.h"

namespace ppt7 {

// Emits the picture shape whose records follow the current position.
void EmitPicture(ProcBlock* proc);

// Describes picture `index` for a picture fill; returns its tag id.
uint32_t DescribePictureFill(uint32_t index, ProcBlock* proc);

}  // namespace ppt7
