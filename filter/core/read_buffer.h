// ReadBuffer: a 2048-byte window over a HostFile, with the byte fetch and
// the 16/32-bit readers of both byte orders.
//
// Past the end of the data every fetch gives -1 and still counts as one
// byte; the 16-bit readers then give 0xFEFF and the 32-bit ones 0xFFFFFFFF.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "ppt7/filter.h"

namespace ppt7 {

constexpr uint32_t kWindowSize = 2048;

struct ReadBuffer {
    int16_t remaining;      // unread bytes left in the window; negative: used up
    uint32_t windowLength;  // bytes the last read placed in the window
    uint32_t windowStart;   // stream position of the window's first byte
    uint8_t window[kWindowSize];
    uint8_t* cursor;  // next unread byte
    HostFile* file;
    MemHandle memHandle;  // the block the buffer lives in
};

// A new buffer over `file` (a fixed, zero-filled block); null when memory
// cannot be had. The first fetch loads the window from position 0.
ReadBuffer* ReadBufferCreate(HostFile* file);

// Frees the buffer and gives back its file, for the caller to close if it owns it.
HostFile* ReadBufferDestroy(ReadBuffer* buffer);

// Loads the next window; the first byte of it, or -1 when no byte could be read.
int16_t ReadBufferFill(ReadBuffer* buffer);

// Position of the next byte. (`remaining` is signed: past the end it counts
// the failed fetches.)
inline uint32_t ReadBufferTell(const ReadBuffer* buffer) {
    return buffer->windowStart + buffer->windowLength - static_cast<uint32_t>(static_cast<int32_t>(buffer->remaining));
}

// A seek to a position outside the window: the window is emptied and the
// file moved. 0, or -1 when the file's seek fails.
int16_t ReadBufferSeekFar(ReadBuffer* buffer, uint32_t position);

// origin 0: absolute; origin 1: relative to ReadBufferTell (wrapping modulo
// 2^32, as the positions do). 0, or -1 when the file's seek fails. A seek
// inside the window makes no file call.
inline int16_t ReadBufferSeek(ReadBuffer* buffer, uint32_t position, int origin) {
    if (origin == 1) position += ReadBufferTell(buffer);
    if (position >= buffer->windowStart && position - buffer->windowStart < buffer->windowLength) {
        uint32_t offset = position - buffer->windowStart;
        buffer->remaining = static_cast<int16_t>(buffer->windowLength - offset);
        buffer->cursor = buffer->window + offset;
        return 0;
    }
    return ReadBufferSeekFar(buffer, position);
}

// The byte fetch: 0 to 255, or -1 past the end of the data.
inline int16_t ReadByte(ReadBuffer* buffer) {
    if (--buffer->remaining >= 0) return *buffer->cursor++;
    return ReadBufferFill(buffer);
}

// A 32-bit value from four bytes in place, little-endian or big-endian.
inline uint32_t LoadWord32(const uint8_t* p, bool little) {
    if (little)
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           static_cast<uint32_t>(p[3]);
}

uint16_t Read16BE(ReadBuffer* buffer);
uint16_t Read16LE(ReadBuffer* buffer);
uint32_t Read32BE(ReadBuffer* buffer);
uint32_t Read32LE(ReadBuffer* buffer);

// The reader pairs, selected once per presentation by the stream's first byte.
enum ByteOrder : uint32_t { BYTE_ORDER_BIG = 0, BYTE_ORDER_LITTLE = 1 };
using Read16Fn = uint16_t (*)(ReadBuffer*);
using Read32Fn = uint32_t (*)(ReadBuffer*);

}  // namespace ppt7
