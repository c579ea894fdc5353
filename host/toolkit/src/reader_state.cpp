// ReaderImpl::SendReadingState: the filter's reading state at a stop, read
// from a KxGetData copy at the offsets the public header names.
#include <cstring>

#include "reader_impl.h"

namespace ppt7::host {

namespace {
uint32_t Word(const uint8_t* data, size_t offset) {
    uint32_t v;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}
}  // namespace

void ReaderImpl::SendReadingState() {
    if (proc == nullptr) return;
    // KxStreamTell puts the reader's position into the copy.
    library->streamTell()(file, proc);
    uint8_t data[KX_SAVE_DATA_SIZE];
    library->getData()(data, proc);
    uint32_t position = Word(data, KX_SAVE_READ_POS_OFFSET);

    ReadingState state;
    state.masterPhase = Word(data, KX_SAVE_MASTER_PHASE_OFFSET) != 0;
    state.atBodyStart = position == Word(data, KX_SAVE_BODY_START_OFFSET);
    state.masterRef = Word(data, KX_SAVE_MASTER_REF_OFFSET);
    state.mainMasterId = Word(data, KX_SAVE_MAIN_MASTER_ID_OFFSET);
    state.secondMasterId = Word(data, KX_SAVE_SECOND_MASTER_ID_OFFSET);
    state.placeholderKind = data[KX_SAVE_PLACEHOLDER_KIND_OFFSET];
    Emit(state);
}

}  // namespace ppt7::host
