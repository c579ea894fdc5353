// The entry table, the information items, the instance block and the
// installation of the host's routines and user words.
#include <cstring>

#include "interface/proc_block.h"
#include "platform/memory.h"

namespace ppt7 {
namespace {

// The file-type table: one format, identifier and name.
constexpr uint16_t kFileTypeId = 0x0607;

// The build date ("Mmm dd yyyy") and time ("hh:mm:ss"), with their NULs.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
// KxGetInfo copies both strings whole, NUL included, so a host buffer needs 12 bytes for the date
// and 9 for the time.
static_assert(sizeof(kBuildDate) == 12 && sizeof(kBuildTime) == 9);

// The entries have different signatures but share one table type. A caller must cast a slot back
// to the entry's own type before calling it.
template <typename Fn>
KxRoutine AsRoutine(Fn entry) {
    return reinterpret_cast<KxRoutine>(entry);
}

// Copying bytes lets `out` have any alignment. Just two bytes change, so the rest of a wider host
// variable keeps its old contents.
void Put16(void* out, uint16_t value) { std::memcpy(out, &value, sizeof value); }
void Put32(void* out, uint32_t value) { std::memcpy(out, &value, sizeof value); }

ProcBlock* AsProc(KxProc* proc) { return static_cast<ProcBlock*>(proc); }

}  // namespace
}  // namespace ppt7

using namespace ppt7;

extern "C" {

// The assignments down to the record reader are made whatever `slots` says, so the table must have
// room for them; `slots` governs only the later ones.
void KX_CALL KxGetRtns(KxRoutine* table, uint16_t slots) {
    if (table == nullptr) return;
    table[KX_SLOT_STREAM_OPEN] = AsRoutine(&KxStreamOpen);
    table[KX_SLOT_STREAM_SECTION] = AsRoutine(&KxStreamSection);
    table[KX_SLOT_STREAM_READ] = AsRoutine(&KxStreamRead);
    table[KX_SLOT_STREAM_TELL] = AsRoutine(&KxStreamTell);
    table[KX_SLOT_STREAM_SEEK] = AsRoutine(&KxStreamSeek);
    table[KX_SLOT_GET_INFO] = AsRoutine(&KxGetInfo);
    table[KX_SLOT_GET_DATA] = AsRoutine(&KxGetData);
    table[KX_SLOT_SET_DATA] = AsRoutine(&KxSetData);
    table[KX_SLOT_LOCAL_UP] = AsRoutine(&KxLocalUp);
    table[KX_SLOT_LOCAL_DOWN] = AsRoutine(&KxLocalDown);
    table[KX_SLOT_ALLOC_PROC] = AsRoutine(&KxAllocProc);
    table[KX_SLOT_FREE_PROC] = AsRoutine(&KxFreeProc);
    table[KX_SLOT_SET_USER] = AsRoutine(&KxSetUser);
    table[KX_SLOT_SET_SO_RTN] = AsRoutine(&KxSetSoRtn);
    table[KX_SLOT_STREAM_CLOSE] = AsRoutine(&KxStreamClose);
    // Nulls are written so that an uninitialised table keeps no stray pointer in these two places.
    table[15] = nullptr;
    table[16] = nullptr;
    table[KX_SLOT_STREAM_READ_RECORD] = AsRoutine(&KxStreamReadRecord);
    if (slots > KX_SLOT_DO_SPECIAL) table[KX_SLOT_DO_SPECIAL] = AsRoutine(&KxDoSpecial);
    // A table that reaches the special slot but is shorter than the full size gets that entry, and
    // its remaining slots stay untouched.
    if (slots >= KX_TABLE_FULL_SLOTS) {
        for (int slot = KX_SLOT_DO_SPECIAL + 1; slot < KX_TABLE_FULL_SLOTS; ++slot) table[slot] = nullptr;
    }
}

int16_t KX_CALL KxGetInfo(void* out, uint16_t item) {
    // Tested ahead of the range check, so the version is answered whatever its item number. With a
    // null `out` the call ends in 0 below.
    if (item == KX_INFO_VERSION && out != nullptr) {
        Put32(out, PPT7_VERSION);
        return 1;
    }
    if (item < 1 || item > 13) return 0;
    if (out == nullptr) return 0;
    // The width written depends on the item: four bytes for 12 and 13, the string sizes for 8 and
    // 9, two bytes for the others.
    switch (item) {
        case 1: Put16(out, KX_SAVE_DATA_SIZE); break;
        case 2: Put16(out, KX_INSTANCE_DATA_SIZE); break;
        case 3: Put16(out, 608); break;
        case 4: Put16(out, 400); break;
        case 5: Put16(out, 440); break;
        case 6: Put16(out, 1); break;
        case 7: Put16(out, kFileTypeId); break;
        case 8: std::memcpy(out, kBuildDate, sizeof kBuildDate); break;
        case 9: std::memcpy(out, kBuildTime, sizeof kBuildTime); break;
        case 10: Put16(out, 0); break;
        case 11: Put16(out, 0); break;
        case 12: Put32(out, 0x12345678u); break;
        case 13: Put32(out, 0); break;
    }
    return 1;
}

// Zeroed memory stands in for a constructor: handles, routines and user words all start empty. The
// block stays locked until KxFreeProc, which finds its handle inside it.
KxProc* KX_CALL KxAllocProc(void) {
    MemHandle handle = MemAlloc(MEM_FIXED | MEM_ZEROINIT, sizeof(ProcBlock));
    if (handle == 0) return nullptr;
    ProcBlock* proc = static_cast<ProcBlock*>(MemLock(handle));
    proc->ownHandle = handle;
    return proc;
}

// Frees the instance block alone. Whatever its handles still own must be released first, because
// they can't be reached afterwards.
void KX_CALL KxFreeProc(KxProc* proc) {
    if (proc == nullptr) return;
    MemHandle handle = AsProc(proc)->ownHandle;
    if (handle == 0) return;
    MemUnlock(handle);
    MemFree(handle);
}

// A null routine leaves the slot empty, which every call treats as the
// no-op routine.
void KX_CALL KxSetSoRtn(int16_t number, KxRoutine routine, KxProc* proc) {
    if (proc == nullptr || number < 1 || number > SO_ROUTINE_COUNT) return;
    AsProc(proc)->routines[RoutineSlot(number)] = routine;
}

void KX_CALL KxSetUser(uintptr_t word1, uintptr_t word2, KxProc* proc) {
    if (proc == nullptr) return;
    AsProc(proc)->userWord1 = word1;
    AsProc(proc)->userWord2 = word2;
}

// Empties every routine slot, so a host must install its routines with KxSetSoRtn after this call.
// The user words are kept.
void KX_CALL KxLocalUp(uint32_t value, uint32_t* target, KxProc* proc) {
    if (target != nullptr) *target = value;
    if (proc == nullptr) return;
    for (KxRoutine& routine : AsProc(proc)->routines) routine = nullptr;
}

void KX_CALL KxLocalDown(uint32_t value, uint32_t* target) {
    if (target != nullptr) *target = value;
}

// KxGetRtns puts this entry and KxDoSpecial in the table, so both need an address although they do
// nothing.
void KX_CALL KxStreamReadRecord(void) {}
void KX_CALL KxDoSpecial(void) {}
void KX_CALL KxGetSectionData(void) {}
void KX_CALL KxSetSectionData(void) {}

}  // extern "C"
