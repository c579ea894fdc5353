// The open walk (KxStreamOpen): the presentation stream found, its reader
// and byte order set up, and the scan that builds the index; and the release
// of what the open built.
#pragma once

#include <cstdint>

#include "core/proc_block.h"
#include "ppt7/filter.h"

namespace ppt7 {

// Clears the instance data and opens the presentation of `file` into it
// (`info`, when given, gets the document kind, character set and format
// name). KX_OK; KX_ERR_NO_STREAM for no file or a compound file without the
// presentation stream; KX_ERR_MEMORY when the reader or an index list cannot
// be had. Damaged data raises the abort (core/abort.h). On every way out the
// blocks built so far stay reachable from the instance, for ReleaseIndex and
// ReleaseStream.
int16_t OpenPresentation(HostFile* file, FilterInfo* info, ProcBlock* proc);

// Frees the index: the masters' colour lists and styles, the four lists and
// the blocks they name; every handle and count back to 0.
void ReleaseIndex(ProcBlock* proc);

// Frees the presentation stream's reader, and closes the stream when the
// open opened it inside a compound file.
void ReleaseStream(ProcBlock* proc);

}  // namespace ppt7
