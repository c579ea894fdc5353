// ReadBuffer: the 2048-byte window over a host file, its fill and seek, and
// the 16/32-bit readers of both byte orders.
#include "core/read_buffer.h"

namespace ppt7 {
namespace {

// Past the end of the data every fetch still counts one byte, and
// `remaining` goes one further below zero each time. Before it can wrap, the
// bytes counted so far are moved into `windowStart` (the window is empty
// then, so the position stays the same).
constexpr int16_t kFoldBelow = -16384;

}  // namespace

ReadBuffer* ReadBufferCreate(HostFile* file) {
    MemHandle handle = MemAlloc(MEM_FIXED | MEM_ZEROINIT, sizeof(ReadBuffer));
    if (handle == 0) return nullptr;
    ReadBuffer* buffer = static_cast<ReadBuffer*>(MemLock(handle));
    buffer->cursor = buffer->window;
    buffer->file = file;
    buffer->memHandle = handle;
    return buffer;
}

HostFile* ReadBufferDestroy(ReadBuffer* buffer) {
    if (buffer == nullptr) return nullptr;
    HostFile* file = buffer->file;
    MemHandle handle = buffer->memHandle;
    MemUnlock(handle);
    MemFree(handle);
    return file;
}

int16_t ReadBufferFill(ReadBuffer* buffer) {
    buffer->windowStart += buffer->windowLength;
    buffer->windowLength = 0;

    HostFile* file = buffer->file;
    uint32_t position = 0;
    bool told = file->tell != nullptr && file->tell(file, &position) == 0;
    if (!told || position != buffer->windowStart) {
        if (file->seek != nullptr) file->seek(file, 0, buffer->windowStart);
    }

    uint32_t got = 0;
    if (file->read == nullptr || file->read(file, buffer->window, kWindowSize, &got) != 0) got = 0;
    if (got > kWindowSize) got = kWindowSize;  // never serve bytes the window does not hold
    buffer->windowLength = got;

    if (got == 0) {
        if (buffer->remaining < kFoldBelow) {
            buffer->windowStart = ReadBufferTell(buffer);
            buffer->remaining = 0;
        }
        return -1;
    }
    buffer->remaining = static_cast<int16_t>(got - 1);
    buffer->cursor = buffer->window + 1;
    return buffer->window[0];
}

int16_t ReadBufferSeekFar(ReadBuffer* buffer, uint32_t position) {
    buffer->remaining = 0;
    buffer->windowLength = 0;
    HostFile* file = buffer->file;
    bool moved = file->seek != nullptr && file->seek(file, 0, position) == 0;
    buffer->windowStart = position;
    return moved ? 0 : -1;
}

// A byte that could not be read enters the arithmetic as -1 (all bits set).
uint16_t Read16BE(ReadBuffer* buffer) {
    int32_t first = ReadByte(buffer);
    int32_t second = ReadByte(buffer);
    return static_cast<uint16_t>(first * 256 + second);
}

uint16_t Read16LE(ReadBuffer* buffer) {
    int32_t first = ReadByte(buffer);
    int32_t second = ReadByte(buffer);
    return static_cast<uint16_t>(first + second * 256);
}

namespace {
uint32_t Bits(int16_t byte) { return static_cast<uint32_t>(static_cast<int32_t>(byte)); }
}  // namespace

uint32_t Read32BE(ReadBuffer* buffer) {
    uint32_t value = Bits(ReadByte(buffer)) << 24;
    value |= Bits(ReadByte(buffer)) << 16;
    value |= Bits(ReadByte(buffer)) << 8;
    value |= Bits(ReadByte(buffer));
    return value;
}

uint32_t Read32LE(ReadBuffer* buffer) {
    uint32_t value = Bits(ReadByte(buffer));
    value |= Bits(ReadByte(buffer)) << 8;
    value |= Bits(ReadByte(buffer)) << 16;
    value |= Bits(ReadByte(buffer)) << 24;
    return value;
}

}  // namespace ppt7
