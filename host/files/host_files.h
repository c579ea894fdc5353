// File objects: the HostFile implementations a host hands to the filter.
//
// Three kinds, all read-only byte streams with a 32-bit position:
//  - over bytes in memory (OpenMemory);
//  - over a plain file on disk, read with stdio (OpenPlainFile);
//  - over an OLE compound file, in memory or on disk, read through libgsf
//    on POSIX systems and Windows structured storage on Windows
//    (compound_storage.h; OpenCompound, OpenCompoundFile). Its get-information operation answers
//    0 for item 4, and its open operation opens a child stream of the root
//    storage by the name in the KxOpenRequest. The child is a new file object
//    owned by its parent; the filter closes it through its close operation.
//    Children opened under the same name share one libgsf stream, each with
//    its own position; a stream is read through libgsf in pieces of 8 KB,
//    the last few kept. A compound file on disk of at most `wholeLimit`
//    bytes (kWholeCompoundFile unless told otherwise) is read into memory at
//    once, so that libgsf takes its sectors from memory rather than with a
//    seek and a read each; a larger one is read from the disk as needed.
//    Read directly, a compound file gives its raw bytes.
// OpenPath picks the kind by the file's first eight bytes.
//
// Every object counts the operations called on it and can be told to fail
// its reads, seeks or opens, so that the callers' handling of such failures
// can be exercised. Closing an object through its close operation only marks
// it closed; the object, and its children, live until it is destroyed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/filter.h"

namespace ppt7::host {

// Operations called on a file object, by operation.
struct FileCalls {
    int close = 0, read = 0, seek = 0, tell = 0, getInfo = 0, open = 0;
    int total() const { return close + read + seek + tell + getInfo + open; }
};

// One call of the open operation, as the caller made it.
struct OpenCall {
    std::string name;
    uint32_t kind = 0;
    uint32_t flag = 0;
    bool succeeded = false;
};

class ByteSource;

class FileObject {
public:
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;
    virtual ~FileObject();

    // The HostFile to hand to the filter; valid for the object's life.
    HostFile* file() { return &slot_.ops; }
    // The object behind a HostFile that file() gave out.
    static FileObject* FromHostFile(HostFile* file);

    bool compound() const { return storage_ != nullptr; }
    // Bytes the stream holds, at most 0xFFFFFFFF (positions are 32-bit).
    uint32_t size() const { return size_; }
    uint32_t position() const { return position_; }
    // A stream name: the child's name, or the path / "memory" for a root.
    const std::string& name() const { return name_; }

    // What has been done to the object.
    FileCalls calls;
    bool closed = false;      // the close operation was called
    int callsAfterClose = 0;  // operations other than close called after it
    std::vector<OpenCall> openCalls;

    // The first read or seek that failed (an injected failure, the disk's,
    // or libgsf refusing a damaged sector chain), said in a few words with
    // the position; empty while none has.
    std::string failure;

    // Failures to inject.
    bool failRead = false;                   // every read fails (result -1, 0 bytes)
    bool failSeek = false;                   // every seek fails (result -1, position kept)
    bool failOpen = false;                   // every open of a child stream fails
    std::vector<std::string> failOpenNames;  // opens of these names fail

    // Child streams opened through this object, in the order opened.
    const std::vector<std::unique_ptr<FileObject>>& children() const { return children_; }
    // The last child opened with this name, or null.
    FileObject* child(const std::string& name) const;
    // Children opened and not closed yet.
    int openChildren() const;

    // Opens a child stream directly (what the open operation does); null
    // when this is not a compound file or it has no such stream. A damaged
    // directory may name several streams alike: `which` picks one of them
    // in directory order; a stream opened again by name (the open operation)
    // is the one opened last under that name.
    FileObject* OpenChild(const std::string& name, int which = 0);
    // How many streams of the root storage are named `name` (without
    // opening them); and the first `count` bytes (fewer when shorter) of
    // each, in directory order.
    int CountChildren(const std::string& name) const;
    std::vector<std::vector<uint8_t>> ChildHeads(const std::string& name, uint32_t count) const;

    // A stream cut short reads as `length` bytes: zeros past the bytes it
    // has. Children opened again later under this object's name share it.
    void PadTo(uint32_t length);

    // Reads `count` bytes at `offset` without moving the position or
    // counting a call (for hosts that read picture data themselves).
    bool ReadAt(uint32_t offset, void* buffer, uint32_t count) const;

    // For the factories below.
    struct Storage;
    FileObject(std::string name, std::shared_ptr<ByteSource> source, std::unique_ptr<Storage> storage);

private:
    // A HostFile followed by its owner: the operations find the object from
    // the HostFile pointer they are given (HostFile is the first member of a
    // standard-layout struct, so the two addresses are the same).
    struct Slot {
        HostFile ops;
        FileObject* owner;
    };
    struct Ops;
    friend struct Ops;

    Slot slot_;
    std::string name_;
    std::shared_ptr<ByteSource> source_;
    std::unique_ptr<Storage> storage_;
    uint32_t size_ = 0;
    uint32_t position_ = 0;
    std::vector<std::unique_ptr<FileObject>> children_;
};

// GLib's log messages, libgsf's warnings and failed assertions among them,
// never reach standard error: from the first compound file opened on, the
// messages of the domains libgsf* and GLib* that GLib's default handler
// would print are kept instead, the last eight of each thread, for
// TakeLibraryMessages (other domains go to the handler set before). A program (not a
// library) calls KeepLibraryMessages once at start to keep GLib's structured
// messages as well (it installs GLib's log writer, which a process has one
// of).
void KeepLibraryMessages();
std::vector<std::string> TakeLibraryMessages();

// The eight bytes that begin every OLE compound file.
bool HasCompoundSignature(const uint8_t* bytes, size_t count);

std::unique_ptr<FileObject> OpenMemory(std::vector<uint8_t> bytes, std::string name = "memory");
// Null when the file cannot be opened (the reason goes to *error).
std::unique_ptr<FileObject> OpenPlainFile(const std::string& path, std::string* error = nullptr);
// Null when the bytes are not a compound file libgsf can read.
std::unique_ptr<FileObject> OpenCompound(std::vector<uint8_t> bytes, std::string* error = nullptr);
inline constexpr uint64_t kWholeCompoundFile = 16ull << 20;
std::unique_ptr<FileObject> OpenCompoundFile(const std::string& path, std::string* error = nullptr,
                                             uint64_t wholeLimit = kWholeCompoundFile);
// A compound file when the file begins with the compound signature, else a
// plain file; null when it cannot be opened.
std::unique_ptr<FileObject> OpenPath(const std::string& path, std::string* error = nullptr);

}  // namespace ppt7::host
