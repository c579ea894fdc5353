// Document: a presentation file opened for the filter.
//
// A compound file (an OLE file holding the stream "PowerPoint Document" at its
// root) or a bare presentation stream, on disk or in memory. Opening checks
// what the file is, so that a file the filter cannot read is refused with a
// clear reason before reading starts. The Document also hands out bytes of
// the presentation stream, where the pictures lie.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ppt7/filter.h"

namespace ppt7::host {

class Document {
public:
    // Throws Error: FileMissing, FileUnreadable, NotPresentation or
    // NoPresentationStream (whose message names what a compound file of
    // another program holds: a later PowerPoint, Word or Excel file, an
    // encrypted one).
    static std::unique_ptr<Document> Open(const std::string& path);
    static std::unique_ptr<Document> FromBytes(std::vector<uint8_t> bytes, const std::string& name);
    // The bytes of standard input (a pipe, say), named "standard input".
    static std::unique_ptr<Document> FromStandardInput();
    ~Document();

    // The file object to hand to the filter (Reader::Open).
    HostFile* file();
    const std::string& name() const { return name_; }
    bool compound() const { return compound_; }

    // The presentation stream: its size, and `length` bytes at `offset`
    // (fewer when the stream ends before).
    uint32_t streamSize() const;
    // Bytes cut off the end of the presentation stream: a stream shorter
    // than its outer container says (by up to 1 MiB) is read at its full
    // length, zeros past the cut, so that every record that is there is read.
    // 0 for a whole stream.
    uint32_t missingBytes() const;
    std::vector<uint8_t> ReadStream(uint32_t offset, uint32_t length) const;
    // What is odd about the file but does not keep it from being read (two
    // streams named "PowerPoint Document"), one sentence each.
    const std::vector<std::string>& warnings() const;
    // The compound file also holds a copy of the deck in the later
    // PowerPoint 97 format (the storage "PP97_DUALSTORAGE"), which is not
    // read: the PowerPoint 7 stream is.
    bool laterFormatCopy() const;
    // The first read or seek of the file that failed while the filter read
    // it, in a few words ("the read at byte 4096 failed: Input/output
    // error"); empty while none has (Reader::SetFileCheck).
    std::string fileFailure() const;
    // The bytes of a stream at the root of a compound file (a property set),
    // whole; empty when there is no such stream, it is larger than `limit`
    // or the file is not compound.
    std::vector<uint8_t> ReadRootStream(const std::string& name, size_t limit) const;
    // How far into the presentation stream the filter has read.
    std::optional<uint32_t> streamPosition() const;

    struct Impl;

private:
    Document(std::unique_ptr<Impl> impl, std::string name, bool compound);
    std::unique_ptr<Impl> impl_;
    std::string name_;
    bool compound_ = false;
};

}  // namespace ppt7::host
