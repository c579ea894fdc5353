// Pictures: picture shapes and the descriptions of picture fills, as
// references to the picture records of the presentation stream.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"

namespace ppt7 {

// Emits the picture shape whose records follow the current position: reads
// them up to its crop and picture reference atoms and sends the picture's
// place in the stream under the next picture-shape tag. Nothing is sent when
// the records end the object first or name a picture the list does not hold.
void EmitPicture(ProcBlock* proc);

// Describes picture `index` for a picture fill; returns its tag id (0 and
// nothing sent for an index the list does not hold).
uint32_t DescribePictureFill(uint32_t index, ProcBlock* proc);

}  // namespace ppt7
