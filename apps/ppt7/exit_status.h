// Exit statuses of the ppt7 command, one per kind of failure, and the
// mapping from the toolkit's error kinds.
#pragma once

#include "ppt7/host/error.h"

namespace ppt7::cli {

// Errors after which what was read is still written: damaged data, a file
// that failed while it was read, and a read stopped at the amplification limit.
inline bool KeepsWhatWasRead(const host::Error& e) {
    return e.kind() == host::ErrorKind::Damaged || e.kind() == host::ErrorKind::ReadError ||
           e.kind() == host::ErrorKind::Amplified;
}

enum ExitStatus : int {
    kExitOk = 0,
    kExitInternal = 1,         // an unexpected failure inside ppt7
    kExitUsage = 2,            // bad command line
    kExitFileMissing = 3,      // no such file
    kExitFileUnreadable = 4,   // the file exists but cannot be read
    kExitNotPresentation = 5,  // neither a compound file nor a presentation stream
    kExitNoStream = 6,         // a compound file without a PowerPoint 7 presentation stream
    kExitDamaged = 7,          // damaged data: reading stopped
    kExitOutput = 8,           // an output file or directory cannot be written
    kExitFilter = 9,           // the filter library cannot be loaded
    kExitBatchFailed = 10,     // batch: at least one file failed or was damaged
    kExitNoSuchSlide = 11,     // --slides names slides the presentation has not
    kExitMemory = 12,          // out of memory
    kExitReadError = 13,       // the file failed while it was read
    kExitAmplified = 14,       // the read passed its amplification limit (--max-amplification)
    kExitNothing = 15,         // batch: no presentation to convert (empty directories, an empty list)
};

inline int StatusFor(host::ErrorKind kind) {
    switch (kind) {
        case host::ErrorKind::FileMissing: return kExitFileMissing;
        case host::ErrorKind::FileUnreadable: return kExitFileUnreadable;
        case host::ErrorKind::NotPresentation: return kExitNotPresentation;
        case host::ErrorKind::NoPresentationStream: return kExitNoStream;
        case host::ErrorKind::Damaged: return kExitDamaged;
        case host::ErrorKind::Amplified: return kExitAmplified;
        case host::ErrorKind::ReadError: return kExitReadError;
        case host::ErrorKind::Memory: return kExitMemory;
        case host::ErrorKind::Output: return kExitOutput;
        case host::ErrorKind::FilterLoad: return kExitFilter;
        case host::ErrorKind::Stopped: return kExitBatchFailed;  // only batch sets a time limit
    }
    return kExitInternal;
}

// The table printed by --help and written in the manual page.
constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0   success\n"
    "  1   internal error\n"
    "  2   bad command line\n"
    "  3   no such file\n"
    "  4   the file cannot be read\n"
    "  5   not a presentation (neither a compound file nor a presentation stream)\n"
    "  6   no PowerPoint 7 presentation stream in the compound file\n"
    "  7   damaged data (the messages say where; what could be read is written)\n"
    "  8   an output file or directory cannot be written\n"
    "  9   the filter library cannot be loaded\n"
    "  10  batch: at least one file failed or was damaged (see the manifest)\n"
    "  11  --slides names slides the presentation does not have (the others are written)\n"
    "  12  out of memory (no output file is left incomplete)\n"
    "  13  read error: the file failed while it was read (what was read before is written)\n"
    "  14  the presentation makes far more output than its size (its master's objects drawn again on every\n"
    "      slide): reading stopped at the amplification limit (--max-amplification)\n"
    "  15  batch: no presentation to convert (the directories given hold none, the list is empty)\n";

}  // namespace ppt7::cli
