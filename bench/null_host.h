// The null host: a host whose output routines all do nothing, so that what
// a benchmark measures is the filter alone.
//
// Every routine of the routine table is installed with its own exact type
// (host/core/routine_table.h). The only routines with an effect are the two
// the filter's pacing depends on: SoBreakOut answers nonzero at section and end breaks (0 at object breaks,
// so a read runs a whole slide), and SoAbort notes the abort and returns
// (the filter then ends the walk itself). Both keep their note in the
// NullHostState the first user word points at.
//
// The presentation comes from a MemoryStream: a HostFile over bytes in
// memory that answers "not a compound file", so the bytes are the
// presentation stream itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ppt7/filter.h"

namespace ppt7::bench {

// A read-only HostFile over bytes that the caller keeps alive.
struct MemoryStream {
    HostFile ops;  // first, so that a HostFile* is a MemoryStream*
    const uint8_t* data;
    uint32_t size;
    uint32_t position;
};
void MemoryStreamInit(MemoryStream* stream, const uint8_t* data, size_t size);

struct NullHostState {
    uint32_t lastBreak = 0;
    uint32_t aborts = 0;
};

// What reading one presentation gave.
struct ReadOutcome {
    int16_t openStatus = 0;
    uint32_t sections = 0;  // KxStreamSection calls that returned 0
    uint64_t reads = 0;     // KxStreamRead calls
    bool ended = false;     // the end break was seen
    uint32_t aborts = 0;
};

class NullHost {
public:
    NullHost();
    ~NullHost();
    NullHost(const NullHost&) = delete;
    NullHost& operator=(const NullHost&) = delete;

    // Opens the presentation in `file`, reads every section to the end
    // break (or to an abort, or `maxReads` reads), closes it.
    ReadOutcome ReadAll(HostFile* file, uint64_t maxReads = UINT64_MAX);

    // The open alone: KxStreamOpen, then KxStreamClose.
    int16_t OpenClose(HostFile* file);

private:
    KxRoutine entries_[KX_TABLE_FULL_SLOTS] = {};
    KxProc* proc_ = nullptr;
    NullHostState state_;
};

}  // namespace ppt7::bench
