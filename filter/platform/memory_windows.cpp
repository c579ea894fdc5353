// The memory layer on Windows: every block is Windows global memory, named by
// the handles of the table (memory_table.h).
//
// A fixed block (the ProcBlock, each ReadBuffer) is GlobalAlloc'd fixed and,
// when asked, zero-filled; its address is taken once and holds until it is
// freed. A movable block (decoded atoms, the lists of the scan, a payload) is
// GlobalAlloc'd movable and has an address only while it is locked: the
// block's first MemLock takes it with GlobalLock and its last MemUnlock gives
// it up with GlobalUnlock. Reallocation is GlobalReAlloc to exactly the size
// asked for; a movable block may move then, even while locked (its address is
// taken again), a fixed block only grows in place.
#include <windows.h>

#include <cstring>

#include "platform/memory.h"
#include "platform/memory_table.h"

namespace ppt7 {

namespace memtable {

void* LockMovable(Entry* e) {
    e->address = static_cast<unsigned char*>(GlobalLock(static_cast<HGLOBAL>(e->global)));
    if (e->address != nullptr) ++e->locks;
    return e->address;
}

void UnlockMovable(Entry* e) {
    GlobalUnlock(static_cast<HGLOBAL>(e->global));
    e->address = nullptr;
}

}  // namespace memtable

namespace {

using memtable::AddLive;
using memtable::Entry;
using memtable::EntryOf;
using memtable::InjectedFailure;
using memtable::Lookup;

// Windows global memory has no block of 0 bytes that can be locked, so an
// empty block holds one byte.
constexpr uint32_t RoomFor(uint32_t size) { return size != 0 ? size : 1; }

}  // namespace

MemHandle MemAlloc(uint32_t flags, uint32_t size) {
    if (InjectedFailure()) return 0;
    const bool movable = (flags & MEM_MOVABLE) != 0;
    const UINT globalFlags = (movable ? GMEM_MOVEABLE : GMEM_FIXED) | ((flags & MEM_ZEROINIT) ? GMEM_ZEROINIT : 0);
    HGLOBAL global = GlobalAlloc(globalFlags, RoomFor(size));
    if (global == nullptr) return 0;
    const MemHandle h = memtable::TakeHandle();
    if (h == 0) {
        GlobalFree(global);
        return 0;
    }
    // A fixed block is locked for its whole life; its lock gives its address.
    unsigned char* address = movable ? nullptr : static_cast<unsigned char*>(GlobalLock(global));
    EntryOf(h) = Entry{address, size, RoomFor(size), 0, flags, global};
    AddLive(1, size);
    return h;
}

MemHandle MemReAlloc(MemHandle handle, uint32_t size, uint32_t flags) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    if (InjectedFailure()) return 0;
    const bool movable = (e->flags & MEM_MOVABLE) != 0;
    if (RoomFor(size) != e->capacity) {
        // Without GMEM_MOVEABLE a block is only resized in place.
        HGLOBAL global = GlobalReAlloc(static_cast<HGLOBAL>(e->global), RoomFor(size), movable ? GMEM_MOVEABLE : 0);
        if (global == nullptr) return 0;
        e->global = global;
        e->capacity = RoomFor(size);
        if (e->locks > 0 || !movable) {
            // Its address may have changed: take it again, keeping the count.
            e->address = static_cast<unsigned char*>(GlobalLock(global));
            if (movable) GlobalUnlock(global);
        }
    }
    if (size > e->size && (flags & MEM_ZEROINIT)) {
        unsigned char* at = static_cast<unsigned char*>(MemLock(handle));
        std::memset(at + e->size, 0, size - e->size);
        MemUnlock(handle);
    }
    memtable::NoteSize(e, size);
    return handle;
}

MemHandle MemFree(MemHandle handle) {
    Entry* e = Lookup(handle);
    if (e == nullptr) return 0;
    memtable::NoteFree(e);
    HGLOBAL global = static_cast<HGLOBAL>(e->global);
    // GlobalFree frees a locked block too; its locks end with it.
    *e = Entry{nullptr, 0, 0, 0, 0, nullptr};
    memtable::GiveBackHandle(handle);
    GlobalFree(global);
    return 0;
}

}  // namespace ppt7
