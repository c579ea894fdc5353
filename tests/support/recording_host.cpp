// The recording host: its output routines (made from the routine table, each
// of its exact type), the entry calls through the table, and the test files.
#include "support/recording_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>

#include "core/routine_table.h"
#include "trace/trace_format.h"

namespace ppt7::test {

namespace {

// The host whose entry call is running on this thread; the routines find it
// here and check the user words against it.
thread_local RecordingHost* tActive = nullptr;

}  // namespace

// ----- Test files -------------------------------------------------------------------

std::unique_ptr<TestFile> MemoryFile(Bytes bytes) { return host::OpenMemory(std::move(bytes)); }

std::unique_ptr<TestFile> PlainFile(const std::string& path) { return host::OpenPlainFile(path); }

std::unique_ptr<TestFile> CompoundFile(Bytes bytes) { return host::OpenCompound(std::move(bytes)); }

std::unique_ptr<TestFile> CompoundFileAt(const std::string& path) { return host::OpenCompoundFile(path); }

std::string CorpusFile(const std::string& name) {
    std::filesystem::path p = std::filesystem::path(PPT7_CORPUS_DIR) / name;
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec) ? p.string() : std::string();
}

// ----- The routines -------------------------------------------------------------------

struct RecorderRoutines {
    // The host named by the user words (also when a test calls a part of the
    // filter directly, outside an entry call); words that do not name one
    // fall back to the host of the running entry call and are counted.
    static RecordingHost& HostOf(uintptr_t user1, uintptr_t user2) {
        RecordingHost* h = nullptr;
        if (user2 == RecordingHost::kUserWord2 && user1 != 0) h = reinterpret_cast<RecordingHost*>(user1);
        if (!h || (tActive && h != tActive)) {
            if (!tActive) {
                std::fprintf(stderr, "recording host: an output routine got foreign user words\n");
                std::abort();
            }
            h = tActive;
            ++h->badUserWords;
        }
        return *h;
    }

    // The three items every KxStreamRead call begins with, in order.
    static bool IsEntryItem(RecordingHost& h, bool attr, uint32_t code) {
        if (h.entryItemsToSkip_ <= 0) return false;
        int k = 3 - h.entryItemsToSkip_;
        bool match = (k == 0 && attr && code == KX_ATTR_BK_MODE) || (k == 1 && attr && code == KX_ATTR_ROP) ||
                     (k == 2 && !attr && code == KX_ITEM_START);
        h.entryItemsToSkip_ = match ? h.entryItemsToSkip_ - 1 : 0;
        return match;
    }

    // Every routine records its line; the ones below do more.
    template <int N, typename... A>
    static void On(host::RoutineTag<N>, RecordingHost& h, A... args) {
        h.Record(trace::LineOf<N>{}(args...));
    }

    static void On(host::RoutineTag<SO_CHAR_OUT>, RecordingHost& h, uint32_t code) {
        h.Record(trace::SoCharOut(code));
        if (code > 0xFF) h.text_ += static_cast<char>((code >> 8) & 0xFF);
        if (code != 0) h.text_ += static_cast<char>(code & 0xFF);
    }
    static void On(host::RoutineTag<SO_SPECIAL_CHAR_OUT>, RecordingHost& h, uint32_t code) {
        h.Record(trace::SoSpecialCharOut(code));
        if (code == KX_SPECIAL_TAB) h.text_ += '\t';
        if (code == KX_SPECIAL_LINE_BREAK) h.text_ += '\v';
    }
    static int16_t On(host::RoutineTag<SO_BREAK_OUT>, RecordingHost& h, uint32_t code, uint32_t zero) {
        h.Record(trace::SoBreakOut(code, zero));
        int16_t answer = 0;
        switch (code) {
            case KX_BREAK_PARAGRAPH:
                ++h.paragraphBreaks;
                h.text_ += '\n';
                break;
            case KX_BREAK_END:
                ++h.endBreaks;
                answer = h.answerEndBreak;
                break;
            case KX_BREAK_SECTION:
                ++h.sectionBreaks;
                h.text_ += '\f';
                answer = h.answerSectionBreak;
                break;
            case KX_BREAK_OBJECT:
                ++h.objectBreaks;
                answer = h.pace == Pace::EveryObject ? 1 : 0;
                break;
            default: break;
        }
        if (h.breakAnswer) answer = h.breakAnswer(code);
        if (answer != 0 && code != KX_BREAK_PARAGRAPH) h.lastStop = code;
        return answer;
    }
    static void On(host::RoutineTag<SO_ABORT>, RecordingHost& h, uint32_t code) {
        h.Record(trace::SoAbort(code));
        ++h.aborts;
        // Nothing with a destructor is alive in this frame at the jump.
        if (h.abortMode == AbortMode::LongJmp && h.jumpArmed_) std::longjmp(h.abortJump_, 1);
    }
    static void On(host::RoutineTag<SO_DRAW_OBJECT>, RecordingHost& h, uint32_t code, uint16_t size, const void* data) {
        if (IsEntryItem(h, false, code)) return;
        h.Record(trace::SoDrawObject(code, size, data));
    }
    static void On(host::RoutineTag<SO_DRAW_ATTR>, RecordingHost& h, uint32_t code, uint16_t size, const void* data) {
        if (IsEntryItem(h, true, code)) return;
        h.Record(trace::SoDrawAttr(code, size, data));
    }
    // The host hands out an id, and the line shows it.
    static void On(host::RoutineTag<SO_PATTERN_BITMAP>, RecordingHost& h, uint32_t one, uint32_t size, uint32_t one2,
                   const PatternBitmap* bitmap, uint32_t* id) {
        uint32_t given = h.nextPatternId++;
        if (id) std::memcpy(id, &given, sizeof given);
        h.Record(trace::SoPatternBitmap(one, size, one2, bitmap, given));
    }
    static void On(host::RoutineTag<SO_GRADIENT_FILL>, RecordingHost& h, const GradientInfo* gradient, uint32_t* id) {
        uint32_t given = h.nextGradientId++;
        if (id) std::memcpy(id, &given, sizeof given);
        h.Record(trace::SoGradientFill(gradient, given));
    }
};

// ----- RecordingHost ------------------------------------------------------------------

template <typename Fn>
Fn RecordingHost::Slot(int slot) const {
    KxRoutine r = table_[slot];
    if (!r) throw std::logic_error("entry table slot " + std::to_string(slot) + " is empty");
    return reinterpret_cast<Fn>(r);
}

RecordingHost::RecordingHost() {
    // The one direct call into the filter: every host takes its entry table
    // from the same KxGetRtns call, made once per process.
    struct Table {
        KxRoutine slots[KX_TABLE_FULL_SLOTS] = {};
        Table() { KxGetRtns(slots, KX_TABLE_FULL_SLOTS); }
    };
    static const Table entryTable;
    std::copy(std::begin(entryTable.slots), std::end(entryTable.slots), table_);
    proc_ = Slot<KxAllocProcFn>(KX_SLOT_ALLOC_PROC)();
    if (!proc_) throw std::runtime_error("KxAllocProc gave no instance");
    Slot<KxSetUserFn>(KX_SLOT_SET_USER)(reinterpret_cast<uintptr_t>(this), kUserWord2, proc_);
    Reinstall();
}

RecordingHost::~RecordingHost() {
    if (open_) Close();
    if (proc_) Slot<KxFreeProcFn>(KX_SLOT_FREE_PROC)(proc_);
}

void RecordingHost::Install(int number, KxRoutine routine) {
    Slot<KxSetSoRtnFn>(KX_SLOT_SET_SO_RTN)(static_cast<int16_t>(number), routine, proc_);
}

void RecordingHost::Reinstall() {
    host::InstallRoutines<RecorderRoutines>(Slot<KxSetSoRtnFn>(KX_SLOT_SET_SO_RTN), proc_);
}

void RecordingHost::Record(std::string line) { lines.push_back(std::move(line)); }

int16_t RecordingHost::Dispatch(Entry entry) {
    switch (entry) {
        case Entry::Open: return Slot<KxStreamOpenFn>(KX_SLOT_STREAM_OPEN)(file_, openOptions, 0, &info_, proc_);
        case Entry::Section: return Slot<KxStreamFn>(KX_SLOT_STREAM_SECTION)(file_, proc_);
        case Entry::Read: return Slot<KxStreamFn>(KX_SLOT_STREAM_READ)(file_, proc_);
        case Entry::Tell: return Slot<KxStreamFn>(KX_SLOT_STREAM_TELL)(file_, proc_);
        case Entry::Seek: return Slot<KxStreamFn>(KX_SLOT_STREAM_SEEK)(file_, proc_);
        case Entry::Close: Slot<KxStreamCloseFn>(KX_SLOT_STREAM_CLOSE)(file_, proc_); return 0;
    }
    return 0;
}

// Runs one entry call with this host active and SoAbort's jump armed. The
// frames between here and SoAbort are the filter's, which hold nothing with a
// destructor, so leaving them by longjmp is sound.
int16_t RecordingHost::Enter(Entry entry) {
    outer_ = tActive;
    tActive = this;
    jumpArmed_ = true;
    if (setjmp(abortJump_) != 0) {
        jumpArmed_ = false;
        tActive = outer_;
        ++longJumps;
        return KX_ERR_ABORTED;
    }
    int16_t status = Dispatch(entry);
    jumpArmed_ = false;
    tActive = outer_;
    return status;
}

int16_t RecordingHost::Open(HostFile* file) {
    file_ = file;
    info_ = FilterInfo{};
    open_ = true;  // KxStreamClose is sound after any open, also a failed one
    return Enter(Entry::Open);
}

int16_t RecordingHost::Section() {
    ++sectionCalls;
    return Enter(Entry::Section);
}

int16_t RecordingHost::Read() {
    ++readCalls;
    lastStop = 0;
    entryItemsToSkip_ = recordEntryItems ? 0 : 3;
    int16_t status = Enter(Entry::Read);
    entryItemsToSkip_ = 0;
    return status;
}

void RecordingHost::Close() {
    Enter(Entry::Close);
    open_ = false;
}

int16_t RecordingHost::Tell() { return Enter(Entry::Tell); }

int16_t RecordingHost::Seek() { return Enter(Entry::Seek); }

std::vector<uint8_t> RecordingHost::GetData() {
    std::vector<uint8_t> data(KX_SAVE_DATA_SIZE);
    Slot<KxGetDataFn>(KX_SLOT_GET_DATA)(data.data(), proc_);
    return data;
}

void RecordingHost::SetData(const std::vector<uint8_t>& data) {
    if (data.size() != KX_SAVE_DATA_SIZE) throw std::invalid_argument("saved data must be KX_SAVE_DATA_SIZE bytes");
    Slot<KxSetDataFn>(KX_SLOT_SET_DATA)(data.data(), proc_);
}

void RecordingHost::LocalUp(uint32_t value, uint32_t* target) {
    Slot<KxLocalUpFn>(KX_SLOT_LOCAL_UP)(value, target, proc_);
}

int16_t RecordingHost::GetInfo(void* out, uint16_t item) { return Slot<KxGetInfoFn>(KX_SLOT_GET_INFO)(out, item); }

int16_t RecordingHost::ReadAll(HostFile* file, int maxCalls) {
    int calls = 1;
    int16_t status = Open(file);
    if (status != KX_OK) return status;
    status = Section();
    ++calls;
    if (status == KX_ERR_ABORTED) return status;
    while (calls < maxCalls) {
        status = Read();
        ++calls;
        if (status == KX_ERR_ABORTED || lastStop == KX_BREAK_END) return status;
        if (lastStop == KX_BREAK_SECTION) {
            status = Section();
            ++calls;
            if (status == KX_ERR_ABORTED) return status;
        }
    }
    return status;
}

std::string RecordingHost::Joined() const {
    std::string all;
    for (const auto& l : lines) {
        all += l;
        all += '\n';
    }
    return all;
}

std::vector<std::string> RecordingHost::Matching(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

int RecordingHost::Count(const std::string& prefix) const { return static_cast<int>(Matching(prefix).size()); }

void RecordingHost::ClearRecord() {
    lines.clear();
    text_.clear();
    aborts = longJumps = 0;
    sectionBreaks = endBreaks = objectBreaks = paragraphBreaks = 0;
    badUserWords = 0;
    sectionCalls = readCalls = 0;
    lastStop = 0;
}

}  // namespace ppt7::test
