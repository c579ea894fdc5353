// The entry table, the information items, the instance block and the
// installation of the host's routines and user words.
#include <cstring>

#include "entry/guard.h"
#include "platform/memory.h"

namespace ppt7 {
namespace {

// The constant answers besides the two sizes; a host reads them back as
// they are.
constexpr uint16_t kInfoWord3 = 608;
constexpr uint16_t kInfoWord4 = 400;
constexpr uint16_t kInfoWord5 = 440;
constexpr uint16_t kInfoWord6 = 1;
constexpr uint32_t kInfoMark = 0x12345678u;

// The file-type table: one format, identifier and name.
constexpr uint16_t kFileTypeId = KX_FILE_TYPE_ID;

// The build date ("Mmm dd yyyy") and time ("hh:mm:ss"), with their NULs.
constexpr char kBuildDate[] = __DATE__;
constexpr char kBuildTime[] = __TIME__;
static_assert(sizeof(kBuildDate) == 12 && sizeof(kBuildTime) == 9);

template <typename Fn>
KxRoutine AsRoutine(Fn entry) {
    return reinterpret_cast<KxRoutine>(entry);
}

void Put16(void* out, uint16_t value) { std::memcpy(out, &value, sizeof value); }
void Put32(void* out, uint32_t value) { std::memcpy(out, &value, sizeof value); }

}  // namespace
}  // namespace ppt7

using namespace ppt7;

extern "C" {

void KX_CALL KxGetRtns(KxRoutine* table, uint16_t slots) {
    if (table == nullptr) return;
    // Never a slot past the count the host gives; slots 19 and on are
    // cleared only in a table of the full count.
    const KxRoutine entries[KX_SLOT_DO_SPECIAL + 1] = {AsRoutine(&KxStreamOpen),
                                                       AsRoutine(&KxStreamSection),
                                                       AsRoutine(&KxStreamRead),
                                                       AsRoutine(&KxStreamTell),
                                                       AsRoutine(&KxStreamSeek),
                                                       AsRoutine(&KxGetInfo),
                                                       AsRoutine(&KxGetData),
                                                       AsRoutine(&KxSetData),
                                                       AsRoutine(&KxLocalUp),
                                                       AsRoutine(&KxLocalDown),
                                                       AsRoutine(&KxAllocProc),
                                                       AsRoutine(&KxFreeProc),
                                                       AsRoutine(&KxSetUser),
                                                       AsRoutine(&KxSetSoRtn),
                                                       AsRoutine(&KxStreamClose),
                                                       nullptr,
                                                       nullptr,
                                                       AsRoutine(&KxStreamReadRecord),
                                                       AsRoutine(&KxDoSpecial)};
    for (uint16_t slot = 0; slot < slots && slot <= KX_SLOT_DO_SPECIAL; ++slot) table[slot] = entries[slot];
    if (slots >= KX_TABLE_FULL_SLOTS) {
        for (int slot = KX_SLOT_DO_SPECIAL + 1; slot < KX_TABLE_FULL_SLOTS; ++slot) table[slot] = nullptr;
    }
}

int16_t KX_CALL KxGetInfo(void* out, uint16_t item) {
    if (out == nullptr) return 0;
    switch (item) {
        case KX_INFO_SAVE_SIZE: Put16(out, KX_SAVE_DATA_SIZE); break;
        case KX_INFO_INSTANCE_SIZE: Put16(out, KX_INSTANCE_DATA_SIZE); break;
        case KX_INFO_RESERVED_3: Put16(out, kInfoWord3); break;
        case KX_INFO_RESERVED_4: Put16(out, kInfoWord4); break;
        case KX_INFO_RESERVED_5: Put16(out, kInfoWord5); break;
        case KX_INFO_RESERVED_6: Put16(out, kInfoWord6); break;
        case KX_INFO_FILE_TYPES: Put16(out, kFileTypeId); break;
        case KX_INFO_BUILD_DATE: std::memcpy(out, kBuildDate, sizeof kBuildDate); break;
        case KX_INFO_BUILD_TIME: std::memcpy(out, kBuildTime, sizeof kBuildTime); break;
        case KX_INFO_RESERVED_10:
        case KX_INFO_RESERVED_11: Put16(out, 0); break;
        case KX_INFO_MARK: Put32(out, kInfoMark); break;
        case KX_INFO_RESERVED_13: Put32(out, 0); break;
        case KX_INFO_VERSION: Put32(out, PPT7_VERSION); break;
        case KX_INFO_OPEN_OPTIONS: Put32(out, kOpenOptionsHonoured); break;
        default: return 0;  // an item the filter does not know: nothing written
    }
    return 1;
}

KxProc* KX_CALL KxAllocProc(void) {
    MemHandle handle = MemAlloc(MEM_FIXED | MEM_ZEROINIT, sizeof(ProcBlock));
    if (handle == 0) return nullptr;
    ProcBlock* proc = static_cast<ProcBlock*>(MemLock(handle));
    proc->ownHandle = handle;
    if (!EnterInstance(proc)) {  // as many instances alive as the table holds
        MemUnlock(handle);
        MemFree(handle);
        return nullptr;
    }
    return proc;
}

// A presentation the host never closed is closed first: its blocks freed,
// its stream inside a compound file closed.
void KX_CALL KxFreeProc(KxProc* instance) {
    Guarded(instance, [instance](ProcBlock* proc) {
        ReleasePresentation(proc);
        RemoveInstance(instance);
        const MemHandle handle = proc->ownHandle;
        if (handle == 0) return;
        MemUnlock(handle);
        MemFree(handle);
    });
}

// A null routine leaves the slot empty, which every call treats as the
// no-op routine.
void KX_CALL KxSetSoRtn(int16_t number, KxRoutine routine, KxProc* instance) {
    if (number < 1 || number > SO_ROUTINE_COUNT) return;
    Guarded(instance, [number, routine](ProcBlock* proc) { proc->routines[RoutineSlot(number)] = routine; });
}

void KX_CALL KxSetUser(uintptr_t word1, uintptr_t word2, KxProc* instance) {
    Guarded(instance, [word1, word2](ProcBlock* proc) {
        proc->userWord1 = word1;
        proc->userWord2 = word2;
    });
}

void KX_CALL KxLocalUp(uint32_t value, uint32_t* target, KxProc* instance) {
    if (target != nullptr) *target = value;
    Guarded(instance, [](ProcBlock* proc) {
        for (KxRoutine& routine : proc->routines) routine = nullptr;
    });
}

void KX_CALL KxLocalDown(uint32_t value, uint32_t* target) {
    if (target != nullptr) *target = value;
}

void KX_CALL KxStreamReadRecord(void) {}
void KX_CALL KxDoSpecial(void) {}
void KX_CALL KxGetSectionData(void) {}
void KX_CALL KxSetSectionData(void) {}

}  // extern "C"
