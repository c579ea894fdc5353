// The record reader: one record header at the current position of the
// stream, the atom decoded by reading mode, and the stream left at the first
// child (a container that is entered) or just past the record.
#pragma once

#include <cstdint>

#include "core/abort.h"
#include "core/atoms.h"
#include "core/proc_block.h"
#include "core/read_buffer.h"

namespace ppt7 {

// Reads one record. A type above 6000, a record whose end lies past 2^32, is
// damaged data: RaiseAbort (core/abort.h), which does not return.
RecordInfo ReadRecord(ProcBlock* proc, ReadMode mode);

// 16- and 32-bit values of the presentation stream, in its byte order. While
// the window holds the value's bytes they are taken in place (the byte fetch
// written out); otherwise byte by byte through the fill.
inline uint16_t Read16(ProcBlock* proc) {
    ReadBuffer* reader = StreamReader(proc);
    const bool little = proc->data.reader.read16 == BYTE_ORDER_LITTLE;
    if (reader->remaining >= 2) {
        const uint8_t* p = reader->cursor;
        reader->cursor += 2;
        reader->remaining = static_cast<int16_t>(reader->remaining - 2);
        return little ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    return little ? Read16LE(reader) : Read16BE(reader);
}

inline uint32_t Read32(ProcBlock* proc) {
    ReadBuffer* reader = StreamReader(proc);
    const bool little = proc->data.reader.read32 == BYTE_ORDER_LITTLE;
    if (reader->remaining >= 4) {
        const uint32_t value = LoadWord32(reader->cursor, little);
        reader->cursor += 4;
        reader->remaining = static_cast<int16_t>(reader->remaining - 4);
        return value;
    }
    return little ? Read32LE(reader) : Read32BE(reader);
}

// Moves the presentation stream's reader to an absolute position. A failed
// file seek leaves the reader empty at that position (the next fetch tries
// again there), so the walks need not look at the status.
inline void SeekStream(ProcBlock* proc, uint32_t position) { ReadBufferSeek(StreamReader(proc), position, 0); }

// Position of the next byte of the presentation stream.
inline uint32_t TellStream(ProcBlock* proc) { return ReadBufferTell(StreamReader(proc)); }

// Moves forward to a container's end that the walk computed from a length.
// A position before the current one would send the walk back over records
// it has read: that is damaged data (RaiseAbort).
inline void SeekForward(ProcBlock* proc, uint32_t position) {
    if (position < TellStream(proc)) RaiseAbort(proc);
    SeekStream(proc, position);
}

// Frees a record's block, if it has one.
inline void ReleaseRecord(const RecordInfo& record) {
    if (record.data != 0) MemFree(record.data);
}

}  // namespace ppt7
