// The one error type of the host toolkit: what went wrong, with which file,
// and for damaged data the byte position where reading stopped.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace ppt7::host {

enum class ErrorKind {
    FileMissing,           // no such file
    FileUnreadable,        // exists but cannot be opened or read
    NotPresentation,       // neither a compound file nor a presentation stream
    NoPresentationStream,  // a compound file without a readable "PowerPoint Document"
    Damaged,               // the filter met damaged data
    Amplified,             // the read passed its amplification limit (reader.h)
    ReadError,             // the file failed a read or a seek while the filter read it
    FilterLoad,            // the filter library could not be loaded
    Output,                // an output file or directory could not be written
    Stopped,               // reading took longer than its time limit (Reader::SetDeadline)
    Memory,                // the filter could not have the memory it needs
};

// A short name for each kind ("file-missing", "damaged", ...), stable for
// manifests and scripts.
const char* ErrorKindName(ErrorKind kind);

class Error : public std::runtime_error {
public:
    Error(ErrorKind kind, std::string file, const std::string& what, std::optional<uint32_t> position = {});

    ErrorKind kind() const { return kind_; }
    const std::string& file() const { return file_; }
    // Where reading stopped, for damaged data (a byte offset in the
    // presentation stream).
    std::optional<uint32_t> position() const { return position_; }
    // The what() text without the file name in front.
    const std::string& detail() const { return detail_; }

private:
    ErrorKind kind_;
    std::string file_;
    std::string detail_;
    std::optional<uint32_t> position_;
};

}  // namespace ppt7::host
