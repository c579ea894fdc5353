// Error: the toolkit's exception, with a message that names the file.
#include "ppt7/host/error.h"

namespace ppt7::host {

// The switch has no default, so a compiler that warns about unhandled enumerators can point at a
// kind added later; a value outside the enumeration ends up as "error".
const char* ErrorKindName(ErrorKind kind) {
    switch (kind) {
        case ErrorKind::FileMissing: return "file-missing";
        case ErrorKind::FileUnreadable: return "file-unreadable";
        case ErrorKind::NotPresentation: return "not-a-presentation";
        case ErrorKind::NoPresentationStream: return "no-presentation-stream";
        case ErrorKind::Damaged: return "damaged";
        case ErrorKind::Amplified: return "amplified";
        case ErrorKind::ReadError: return "read-error";
        case ErrorKind::FilterLoad: return "filter-load";
        case ErrorKind::Output: return "output";
        case ErrorKind::Stopped: return "stopped";
        case ErrorKind::Memory: return "memory";
    }
    return "error";
}

namespace {
// Without a file name the message stands alone, with no leading colon.
std::string Compose(const std::string& file, const std::string& what) {
    return file.empty() ? what : file + ": " + what;
}
}  // namespace

// Compose reads file while the base class is built, before the move into file_ empties it; detail_
// keeps the message without the name.
Error::Error(ErrorKind kind, std::string file, const std::string& what, std::optional<uint32_t> position)
    : std::runtime_error(Compose(file, what)),
      kind_(kind),
      file_(std::move(file)),
      detail_(what),
      position_(position) {}

}  // namespace ppt7::host
