// The document properties of the "SummaryInformation" property set.
#pragma once

#include "core/proc_block.h"

namespace ppt7 {

// Reads the property set through propertyReader and hands the text
// properties to the host, each as a tagged run of characters.
void EmitDocumentProperties(ProcBlock* proc);

}  // namespace ppt7
