// The saved reading state: the reader's position and the SaveData, moved
// between the filter and the host.
#include <cstring>

#include "input/read_buffer.h"
#include "interface/proc_block.h"

using namespace ppt7;

extern "C" {

int16_t KX_CALL KxStreamTell(HostFile*, KxProc* proc) {
    ProcBlock* p = static_cast<ProcBlock*>(proc);
    if (ReadBuffer* reader = StreamReader(p)) p->data.save.readPos = ReadBufferTell(reader);
    return 0;
}

int16_t KX_CALL KxStreamSeek(HostFile*, KxProc* proc) {
    ProcBlock* p = static_cast<ProcBlock*>(proc);
    ReadBuffer* reader = StreamReader(p);
    if (reader == nullptr) return 0;
    return ReadBufferSeek(reader, p->data.save.readPos, 0);
}

void KX_CALL KxGetData(void* dest, KxProc* proc) {
    std::memcpy(dest, &static_cast<ProcBlock*>(proc)->data.save, sizeof(SaveData));
}

void KX_CALL KxSetData(const void* src, KxProc* proc) {
    std::memcpy(&static_cast<ProcBlock*>(proc)->data.save, src, sizeof(SaveData));
}

}  // extern "C"
