// The fuzz host: output routines that read and count what they are handed,
// a memory stream, and the driver that reads one presentation to its end.
#include "fuzz_host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/routine_table.h"
#include "platform/memory.h"

namespace ppt7::fuzz {

void Fail(const char* what, uint64_t value, uint64_t bound) {
    std::fprintf(stderr, "ppt7 fuzz host: %s (%llu, bound %llu)\n", what, static_cast<unsigned long long>(value),
                 static_cast<unsigned long long>(bound));
    __builtin_trap();
}

// ----- Output routines ---------------------------------------------------
namespace {

// Every routine starts here: counts the call, and refuses output after an
// abort that the host returned from.
FuzzHost* enter(uintptr_t user1) {
    FuzzHost* host = reinterpret_cast<FuzzHost*>(user1);
    if (host->aborts != 0) Fail("output after SoAbort returned", host->routineCalls, 0);
    ++host->routineCalls;
    return host;
}

// Reads every byte the filter hands over.
void touch(FuzzHost* host, const void* data, size_t size) {
    if (size != 0 && data == nullptr) Fail("null data with a nonzero size", size, 0);
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint64_t sum = host->checksum;
    for (size_t i = 0; i < size; ++i) sum = sum * 31 + p[i];
    host->checksum = sum;
}

template <typename T>
void touchStruct(FuzzHost* host, const T* data) {
    if (data == nullptr) Fail("null structure", 0, 0);
    touch(host, data, sizeof(T));
}

// Every routine counts the call and reads what it is handed, by type: a
// number goes into the checksum, a structure is read whole, a string to its
// NUL, a word for an id must be there and gets one. The routines below also
// check or pace.
struct Routines {
    static FuzzHost& HostOf(uintptr_t user1, uintptr_t) { return *enter(user1); }

    template <typename T>
    static void Take(FuzzHost& h, T value) {
        if constexpr (std::is_integral_v<T>) {
            h.checksum += value;
        } else if constexpr (std::is_same_v<T, const char*>) {
            if (value == nullptr) Fail("null string", 0, 0);
            touch(&h, value, std::strlen(value) + 1);
        } else if constexpr (std::is_same_v<T, uint32_t*>) {
            if (value == nullptr) Fail("null id word", 0, 0);
            *value = 100;
        } else {
            static_assert(std::is_class_v<std::remove_cv_t<std::remove_pointer_t<T>>>,
                          "a routine with untyped data needs a handler of its own");
            touchStruct(&h, value);
        }
    }
    template <int N, typename... A>
    static host::RoutineResult<N> On(host::RoutineTag<N>, FuzzHost& h, A... args) {
        (Take(h, args), ...);
        return host::RoutineResult<N>();
    }

    static int16_t On(host::RoutineTag<SO_BREAK_OUT>, FuzzHost& h, uint32_t code, uint32_t) {
        switch (code) {
            case KX_BREAK_PARAGRAPH: return 0;
            case KX_BREAK_OBJECT:
                // Stop after every other object, so that calls both return and read on.
                if ((++h.objectBreaks & 1) == 0) return 0;
                h.lastBreak = code;
                return 1;
            case KX_BREAK_SECTION:
            case KX_BREAK_END:
                h.lastBreak = code;  // the call ends here whatever the answer
                return h.zeroAtBreaks ? 0 : 1;
            default: Fail("unknown break code", code, 0);
        }
    }
    static void On(host::RoutineTag<SO_SECTION_KIND>, FuzzHost&, uint32_t kind, uint32_t, uint32_t) {
        if (kind != 7) Fail("section kind other than 7", kind, 7);
    }
    static void On(host::RoutineTag<SO_ABORT>, FuzzHost& h, uint32_t code) {
        if (code != 1) Fail("abort code other than 1", code, 1);
        h.aborts = 1;
        if (h.abortMode == AbortMode::LongJmp) std::longjmp(h.abortJump, 1);
    }
    static void On(host::RoutineTag<SO_DRAW_OBJECT>, FuzzHost& h, uint32_t, uint16_t size, const void* data) {
        touch(&h, data, size);
    }
    static void On(host::RoutineTag<SO_DRAW_ATTR>, FuzzHost& h, uint32_t, uint16_t size, const void* data) {
        touch(&h, data, size);
    }
    static void On(host::RoutineTag<SO_TAG_OPEN>, FuzzHost& h, uint32_t kind, uint32_t, const void* data) {
        if (kind == KX_TAG_PROPERTY) touch(&h, data, 4);
    }
};

}  // namespace

// ----- Entry for the targets ---------------------------------------------
uint64_t FileCallsOf(const host::FileObject& file) {
    uint64_t calls = static_cast<uint64_t>(file.calls.total());
    for (const auto& child : file.children()) calls += FileCallsOf(*child);
    return calls;
}

ReadEnd ReadPresentation(host::FileObject& file, size_t inputSize) {
    FuzzHost host(inputSize, inputSize % 4 == 3 ? AbortMode::LongJmp : AbortMode::Return, (inputSize / 4) % 2 == 1);
    host.Run(file.file(), [&file] { return FileCallsOf(file); });
    if (file.openChildren() != 0) Fail("a child stream the filter opened is still open", file.openChildren(), 0);
    return ReadEnd{host.aborts != 0, host.endBreak};
}

// ----- The driver --------------------------------------------------------
FuzzHost::FuzzHost(size_t inputSize, AbortMode mode, bool zero)
    : abortMode(mode), zeroAtBreaks(zero), inputSize_(inputSize) {}

int16_t FuzzHost::Call(int slot, HostFile* file) {
    KxStreamFn fn = reinterpret_cast<KxStreamFn>(table_[slot]);
    if (setjmp(abortJump) != 0) return KX_ERR_ABORTED;  // the host left SoAbort by longjmp
    return fn(file, proc_);
}

void FuzzHost::Run(HostFile* file, std::function<uint64_t()> fileCalls) {
    fileCalls_ = std::move(fileCalls);
    uint64_t liveBefore = memtest::LiveBlocks();
    uint64_t bytesBefore = memtest::LiveBytes();
    memtest::ResetPeak();
    KxGetRtns(table_, KX_TABLE_FULL_SLOTS);
    proc_ = reinterpret_cast<KxAllocProcFn>(table_[KX_SLOT_ALLOC_PROC])();
    if (proc_ == nullptr) Fail("KxAllocProc failed", 0, 0);
    host::InstallRoutines<Routines>(reinterpret_cast<KxSetSoRtnFn>(table_[KX_SLOT_SET_SO_RTN]), proc_);
    reinterpret_cast<KxSetUserFn>(table_[KX_SLOT_SET_USER])(reinterpret_cast<uintptr_t>(this), 0, proc_);

    FilterInfo info{};
    int16_t status;
    auto open = reinterpret_cast<KxStreamOpenFn>(table_[KX_SLOT_STREAM_OPEN]);
    sectionStartCalls_ = routineCalls;
    sectionStartFileCalls_ = fileCalls_();
    if (setjmp(abortJump) == 0) {
        status = open(file, KX_OPEN_LINE_ENDS, 0, &info, proc_);  // every call there is, the line ends too
    } else {
        status = KX_ERR_ABORTED;
    }
    CheckSectionWork();
    if (status == KX_OK) {
        ReadAll(file);
    } else if (status != KX_ERR_ABORTED && status != KX_ERR_NO_STREAM && status != KX_ERR_MEMORY) {
        Fail("KxStreamOpen returned an undefined status", static_cast<uint64_t>(static_cast<int64_t>(status)), 0);
    }
    if (aborts != 0 || status == KX_ERR_ABORTED) CheckAbortedStaysQuiet(file, status == KX_OK);

    reinterpret_cast<KxStreamCloseFn>(table_[KX_SLOT_STREAM_CLOSE])(file, proc_);
    reinterpret_cast<KxFreeProcFn>(table_[KX_SLOT_FREE_PROC])(proc_);
    proc_ = nullptr;
    if (memtest::LiveBlocks() != liveBefore)
        Fail("blocks live after KxStreamClose and KxFreeProc", memtest::LiveBlocks() - liveBefore, 0);
    const uint64_t memoryBound = kMemoryPerByte * inputSize_ + kMemoryConstant;
    if (memtest::PeakLiveBytes() - bytesBefore > memoryBound)
        Fail("memory beyond what the input can supply", memtest::PeakLiveBytes() - bytesBefore, memoryBound);
}

void FuzzHost::ReadAll(HostFile* file) {
    const uint64_t maxSections = inputSize_ / 16 + 8;
    for (uint64_t sections = 1;; ++sections) {
        if (sections > maxSections) Fail("more sections than the input can hold", sections, maxSections);
        sectionStartCalls_ = routineCalls;
        sectionStartFileCalls_ = fileCalls_();
        sectionEntries_ = 0;
        if (!ReadSection(file)) return;
    }
}

// One section: KxStreamSection, then KxStreamRead until a section break.
bool FuzzHost::ReadSection(HostFile* file) {
    const uint64_t maxEntries = inputSize_ / 4 + 64;
    lastBreak = 0;
    if (Call(KX_SLOT_STREAM_SECTION, file) != KX_OK) return false;
    for (;;) {
        lastBreak = 0;
        if (Call(KX_SLOT_STREAM_READ, file) != KX_OK) return false;
        if (++sectionEntries_ > maxEntries) Fail("entry calls of one section unbounded", sectionEntries_, maxEntries);
        CheckSectionWork();
        uint32_t code = lastBreak;
        lastBreak = 0;
        switch (code) {
            case KX_BREAK_END: endBreak = true; return false;
            case KX_BREAK_SECTION:
                if (!sectionRestored_) {
                    sectionRestored_ = true;
                    SaveReadRestore(file, true);
                }
                return true;
            case KX_BREAK_OBJECT:
                if (objectBreaks == 3 || objectBreaks == 13) SaveReadRestore(file, false);
                break;
            default: Fail("KxStreamRead returned without a break", code, 0);
        }
    }
}

// Saves the reading state at the break just reported, reads on a little,
// restores the state and lets the caller read the same part again.
void FuzzHost::SaveReadRestore(HostFile* file, bool atSection) {
    uint8_t saved[KX_SAVE_DATA_SIZE];
    Call(KX_SLOT_STREAM_TELL, file);
    reinterpret_cast<KxGetDataFn>(table_[KX_SLOT_GET_DATA])(saved, proc_);
    // Read on: at a section break the next section starts here; at an object
    // break the section reads on.
    bool goOn = !atSection || Call(KX_SLOT_STREAM_SECTION, file) == KX_OK;
    for (int i = 0; goOn && i < 3; ++i) {
        lastBreak = 0;
        goOn = Call(KX_SLOT_STREAM_READ, file) == KX_OK && lastBreak == KX_BREAK_OBJECT;
    }
    reinterpret_cast<KxSetDataFn>(table_[KX_SLOT_SET_DATA])(saved, proc_);
    Call(KX_SLOT_STREAM_SEEK, file);
    lastBreak = 0;
}

void FuzzHost::CheckSectionWork() {
    const uint64_t bound = kCallsPerByte * inputSize_ + kCallsConstant;
    uint64_t calls = routineCalls - sectionStartCalls_;
    if (calls > bound) Fail("output calls of one section unbounded", calls, bound);
    uint64_t fileCalls = fileCalls_() - sectionStartFileCalls_;
    if (fileCalls > bound) Fail("file calls of one section unbounded", fileCalls, bound);
}

// After an abort the presentation reads as aborted: -2 at once, no output.
// An open that aborted leaves no presentation: the calls must only fail quietly.
void FuzzHost::CheckAbortedStaysQuiet(HostFile* file, bool opened) {
    int savedAborts = aborts;
    aborts = 0;  // any output now is counted, not refused
    uint64_t before = routineCalls;
    int16_t section = Call(KX_SLOT_STREAM_SECTION, file);
    int16_t read = Call(KX_SLOT_STREAM_READ, file);
    int16_t want = opened ? static_cast<int16_t>(KX_ERR_ABORTED) : section;
    if (section != want || section == KX_OK) Fail("KxStreamSection after an abort did not fail with -2", section, 0);
    if (read != want) Fail("KxStreamRead after an abort did not fail like KxStreamSection", read, 0);
    if (routineCalls != before) Fail("output after an abort", routineCalls - before, 0);
    aborts = savedAborts;
}

}  // namespace ppt7::fuzz
