// The root storage of an OLE compound file and the streams in it: read
// through libgsf on POSIX systems (compound_gsf.cpp) and through Windows
// structured storage, ole32's StgOpenStorageEx and IStorage::OpenStream, on
// Windows (compound_windows.cpp). The file objects (host_files.h) reach
// compound files only through this interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "byte_source.h"

namespace ppt7::host {

class CompoundStorage {
public:
    virtual ~CompoundStorage() = default;
    // The `which`-th stream of the root storage with this name (UTF-8; a
    // damaged directory may hold a name twice); null when there is none, or
    // it is a storage. Sources go before their storage.
    virtual std::shared_ptr<ByteSource> OpenStream(const std::string& name, int which = 0) = 0;
    // How many entries of the root storage have this name.
    virtual int CountStreams(const std::string& name) = 0;
};

// Over `size` bytes at `data`, which outlive the storage and its streams.
// Null when they are not a compound file that can be read (the reason goes
// to *error).
std::unique_ptr<CompoundStorage> OpenCompoundStorage(const uint8_t* data, size_t size, std::string* error);
// Over a file on disk, read as needed.
std::unique_ptr<CompoundStorage> OpenCompoundStorageFile(const std::string& path, std::string* error);

}  // namespace ppt7::host
