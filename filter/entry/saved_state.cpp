// The saved reading state: the reader's position and the SaveData, moved
// between the filter and the host.
#include <cstring>

#include "core/read_buffer.h"
#include "entry/guard.h"

using namespace ppt7;

extern "C" {

// Stores the position in save.readPos, so KxGetData must follow this call to capture it. With no
// reader, readPos keeps its old value and the result is still KX_OK.
int16_t KX_CALL KxStreamTell(HostFile*, KxProc* instance) {
    return Guarded<int16_t>(instance, ReleaseWalkBlocks, [](ProcBlock* proc) {
        if (ReadBuffer* reader = StreamReader(proc)) proc->data.save.readPos = ReadBufferTell(reader);
        return int16_t{KX_OK};
    });
}

int16_t KX_CALL KxStreamSeek(HostFile*, KxProc* instance) {
    return Guarded<int16_t>(instance, ReleaseWalkBlocks, [](ProcBlock* proc) {
        ReadBuffer* reader = StreamReader(proc);
        if (reader == nullptr) return int16_t{KX_OK};
        // Origin 0 makes readPos an absolute position; KxSetData must have restored it first.
        return ReadBufferSeek(reader, proc->data.save.readPos, 0);
    });
}

void KX_CALL KxGetData(void* dest, KxProc* instance) {
    if (dest == nullptr) return;
    // `dest` needs room for sizeof(SaveData) bytes.
    Guarded(instance, [dest](ProcBlock* proc) { std::memcpy(dest, &proc->data.save, sizeof(SaveData)); });
}

void KX_CALL KxSetData(const void* src, KxProc* instance) {
    if (src == nullptr) return;
    Guarded(instance, [src](ProcBlock* proc) {
        std::memcpy(&proc->data.save, src, sizeof(SaveData));
        // The end of the slide's own colours is the main master's palette
        // base, which the copy holds: without it a stop restored after a
        // slide of fewer colours would map the slide's scheme colours as
        // explicit ones.
        proc->data.paletteLimit = proc->data.save.paletteMainBase;
    });
}

}  // extern "C"
