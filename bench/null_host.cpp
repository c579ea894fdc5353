// The null host's routines, its memory stream and its reading driver.
#include "null_host.h"

#include <cstring>

#include "core/routine_table.h"

namespace ppt7::bench {
namespace {

NullHostState* State(uintptr_t user1) { return reinterpret_cast<NullHostState*>(user1); }

// ----- Memory stream -------------------------------------------------------
MemoryStream* Stream(HostFile* file) { return reinterpret_cast<MemoryStream*>(file); }

// The caller owns the bytes and the MemoryStream, so closing has nothing to release.
int32_t KX_CALL StreamClose(HostFile*) { return 0; }
// Copies what is left, at most `count` bytes, and still answers 0 when that is fewer: with size
// 100 and position 90, a request for 20 gives 10 and the next one 0. The end shows only in `*got`.
int32_t KX_CALL StreamRead(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
    MemoryStream* s = Stream(file);
    // A seek may have gone past the end; without the test the unsigned subtraction would wrap to a
    // huge count.
    uint32_t left = s->position < s->size ? s->size - s->position : 0;
    uint32_t n = count < left ? count : left;
    if (n != 0) std::memcpy(buffer, s->data + s->position, n);
    s->position += n;
    if (got != nullptr) *got = n;
    return 0;
}
// The origin is ignored and the position counts from the start. It is not checked here, as
// StreamRead copes with one past the end.
int32_t KX_CALL StreamSeek(HostFile* file, uint32_t, uint32_t position) {
    Stream(file)->position = position;
    return 0;
}
int32_t KX_CALL StreamTell(HostFile* file, uint32_t* position) {
    if (position != nullptr) *position = Stream(file)->position;
    return 0;
}
int32_t KX_CALL StreamGetInfo(HostFile*, uint32_t item, void*) { return item == KX_FILE_INFO_COMPOUND ? 1 : 0; }
int32_t KX_CALL StreamOpen(HostFile**, uint32_t, KxOpenRequest*, uint32_t) { return -1; }

// ----- Output routines: made from the routine table, none doing anything ----
struct Routines {
    static NullHostState& HostOf(uintptr_t user1, uintptr_t) { return *State(user1); }

    // Every routine does nothing (one with a result answers 0) ...
    template <int N, typename... A>
    static host::RoutineResult<N> On(host::RoutineTag<N>, NullHostState&, A...) {
        // An empty initialiser gives 0 for a number and is also valid where the result is void.
        return host::RoutineResult<N>();
    }
    // ... but these two.

    static int16_t On(host::RoutineTag<SO_BREAK_OUT>, NullHostState& state, uint32_t code, uint32_t) {
        // Noted for every break, also those answered 0, so ReadAll sees the last one before the
        // read returned.
        state.lastBreak = code;
        return code == KX_BREAK_SECTION || code == KX_BREAK_END ? 1 : 0;
    }
    static void On(host::RoutineTag<SO_ABORT>, NullHostState& state, uint32_t) { ++state.aborts; }
};

// The table holds one generic pointer type, so `Fn` must be the slot's exact type; nothing checks
// the cast.
template <typename Fn>
Fn Entry(const KxRoutine* table, int slot) {
    return reinterpret_cast<Fn>(table[slot]);
}

}  // namespace

void MemoryStreamInit(MemoryStream* stream, const uint8_t* data, size_t size) {
    stream->ops.close = StreamClose;
    stream->ops.read = StreamRead;
    stream->ops.unused = nullptr;
    stream->ops.seek = StreamSeek;
    stream->ops.tell = StreamTell;
    stream->ops.getInfo = StreamGetInfo;
    stream->ops.open = StreamOpen;
    stream->data = data;
    stream->size = static_cast<uint32_t>(size);
    stream->position = 0;
}

NullHost::NullHost() {
    KxGetRtns(entries_, KX_TABLE_FULL_SLOTS);
    proc_ = Entry<KxAllocProcFn>(entries_, KX_SLOT_ALLOC_PROC)();
    // With no proc, ReadAll returns an untouched outcome, OpenClose gives KX_ERR_MEMORY and the
    // destructor frees nothing.
    if (proc_ == nullptr) return;
    host::InstallRoutines<Routines>(Entry<KxSetSoRtnFn>(entries_, KX_SLOT_SET_SO_RTN), proc_);
    // The routines reach `state_` through this address, which is why each run resets it in place
    // and a NullHost cannot be copied.
    Entry<KxSetUserFn>(entries_, KX_SLOT_SET_USER)(reinterpret_cast<uintptr_t>(&state_), 0, proc_);
}

NullHost::~NullHost() {
    if (proc_ != nullptr) Entry<KxFreeProcFn>(entries_, KX_SLOT_FREE_PROC)(proc_);
}

ReadOutcome NullHost::ReadAll(HostFile* file, uint64_t maxReads) {
    ReadOutcome out;
    if (proc_ == nullptr) return out;
    state_ = NullHostState{};
    FilterInfo info{};
    out.openStatus = Entry<KxStreamOpenFn>(entries_, KX_SLOT_STREAM_OPEN)(file, 0, 0, &info, proc_);
    auto section = Entry<KxStreamFn>(entries_, KX_SLOT_STREAM_SECTION);
    auto read = Entry<KxStreamFn>(entries_, KX_SLOT_STREAM_READ);
    // SoAbort returns to the filter, so an abort is looked for separately from the status.
    if (out.openStatus == 0 && state_.aborts == 0) {
        bool inSection = false;
        // Two slides run as section, read to a section break, section, read to the end break:
        // sections 2, reads 2, ended true.
        while (out.reads < maxReads && state_.aborts == 0) {
            if (!inSection) {
                if (section(file, proc_) != 0) break;
                ++out.sections;
                inSection = true;
            }
            // Cleared so that a read without a break is not taken for the previous one; the loop
            // then reads on in the same section.
            state_.lastBreak = 0;
            if (read(file, proc_) != 0) break;
            ++out.reads;
            if (state_.lastBreak == KX_BREAK_END) {
                out.ended = true;
                break;
            }
            if (state_.lastBreak == KX_BREAK_SECTION) inSection = false;
        }
    }
    out.aborts = state_.aborts;
    // Reached on every path once a proc exists, even after a failed open.
    Entry<KxStreamCloseFn>(entries_, KX_SLOT_STREAM_CLOSE)(file, proc_);
    return out;
}

int16_t NullHost::OpenClose(HostFile* file) {
    if (proc_ == nullptr) return KX_ERR_MEMORY;
    state_ = NullHostState{};
    FilterInfo info{};
    int16_t status = Entry<KxStreamOpenFn>(entries_, KX_SLOT_STREAM_OPEN)(file, 0, 0, &info, proc_);
    Entry<KxStreamCloseFn>(entries_, KX_SLOT_STREAM_CLOSE)(file, proc_);
    // An abort takes precedence over whatever status the open returned.
    if (state_.aborts != 0) return KX_ERR_ABORTED;
    return status;
}

}  // namespace ppt7::bench
