// Byte sources: random access to the bytes of one stream, behind every file
// object (host_files.h) and every stream of a compound file
// (compound_storage.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ppt7::host {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `count` bytes at `offset` (inside the size).
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
    // Why the last read failed, as words to follow "the read failed".
    virtual std::string Why() const { return ""; }
};

}  // namespace ppt7::host
