// The host the fuzz targets drive the filter with.
//
// It installs every output routine the filter calls, reads every byte of
// every structure the filter hands it (so that AddressSanitizer sees a
// structure that is shorter than its call says), counts the calls, and
// drives one presentation the way a host does: open, every section, reads
// until each break, a save/read-on/restore/read-again at a few breaks, close.
//
// What it asserts, on any input (a failure prints a line and traps, so that
// libFuzzer keeps the input):
//  - the work of every section is bounded: the output calls and the file
//    calls of one section stay below kCallsPerByte times the input size plus
//    kCallsConstant, and the entry calls of a section below a linear bound;
//  - the number of sections is below a linear bound, so every run ends;
//  - memory follows the input: the live bytes of the memory layer never rise
//    more than kMemoryPerByte times the input size plus kMemoryConstant;
//  - KxStreamRead returns only after a section, end or object break, also
//    when the host answers the section and end breaks with 0;
//  - after an abort, every further KxStreamSection and KxStreamRead returns
//    -2 at once, without a single output call;
//  - after KxStreamClose and KxFreeProc no block of the memory layer is live.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/host_files.h"
#include "ppt7/filter.h"

namespace ppt7::fuzz {

// Bounds of the work of one section, in calls per input byte plus a constant.
constexpr uint64_t kCallsPerByte = 64;
constexpr uint64_t kCallsConstant = 4096;
// Bound of the memory a presentation holds at any time, likewise.
constexpr uint64_t kMemoryPerByte = 8;
constexpr uint64_t kMemoryConstant = 256 * 1024;

enum class AbortMode { Return, LongJmp };

class FuzzHost {
public:
    // `inputSize` sets the bounds; `abortMode` says how SoAbort is left;
    // `zeroAtBreaks` makes the host answer the section and end breaks with 0.
    FuzzHost(size_t inputSize, AbortMode abortMode, bool zeroAtBreaks);

    // Opens the presentation in `file`, reads all of it and closes it.
    // `fileCalls` gives the calls made so far on the file and its children.
    void Run(HostFile* file, std::function<uint64_t()> fileCalls);

    // Output calls seen so far, and the work of the section being read.
    uint64_t routineCalls = 0;
    uint32_t lastBreak = 0;
    int aborts = 0;
    uint64_t objectBreaks = 0;
    uint64_t checksum = 0;  // every byte handed over is added in here
    bool endBreak = false;  // KxStreamRead reported the end break

    // Where SoAbort jumps in LongJmp mode.
    std::jmp_buf abortJump;
    AbortMode abortMode;
    bool zeroAtBreaks;

private:
    int16_t Call(int slot, HostFile* file);  // one stream entry point, catching a longjmp out of SoAbort
    void ReadAll(HostFile* file);
    bool ReadSection(HostFile* file);  // false: the read ended (end break, abort, error)
    void SaveReadRestore(HostFile* file, bool atSection);
    void CheckSectionWork();
    void CheckAbortedStaysQuiet(HostFile* file, bool opened);

    KxRoutine table_[KX_TABLE_FULL_SLOTS] = {};
    KxProc* proc_ = nullptr;
    size_t inputSize_;
    std::function<uint64_t()> fileCalls_;
    uint64_t sectionStartCalls_ = 0;
    uint64_t sectionStartFileCalls_ = 0;
    uint64_t sectionEntries_ = 0;
    bool sectionRestored_ = false;
};

// Calls made on a file object and on every child stream opened through it.
uint64_t FileCallsOf(const host::FileObject& file);

// Reads the presentation in `file` to its end with a FuzzHost. The host's
// ways follow the input's size: sizes that leave 3 when divided by 4 get a
// host that leaves SoAbort by longjmp, and every other group of four sizes a
// host that answers 0 at section and end breaks.
struct ReadEnd {
    bool aborted = false;   // the filter called SoAbort
    bool endBreak = false;  // the read ended with the end break
};
ReadEnd ReadPresentation(host::FileObject& file, size_t inputSize);

// Prints what went wrong and traps (the fault libFuzzer reports).
[[noreturn]] void Fail(const char* what, uint64_t value = 0, uint64_t bound = 0);

}  // namespace ppt7::fuzz
