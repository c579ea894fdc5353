// ReaderImpl::SendReadingState: the filter's reading state at a stop, read
// from a KxGetData copy at the offsets the public header names.
#include <cstring>

#include "reader_impl.h"

namespace ppt7::host {

void ReaderImpl::SendReadingState() {
    if (proc == nullptr) return;
    // Past the first of the slide's own objects the state says the same at
    // every stop until the next section: it is not read again.
    if (slidePhaseState) {
        Emit(*slidePhaseState);
        return;
    }
    // KxStreamTell puts the reader's position into the copy.
    library->streamTell()(file, proc);
    uint8_t data[KX_SAVE_DATA_SIZE];
    library->getData()(data, proc);
    uint32_t position = SavedWord(data, KX_SAVE_READ_POS_OFFSET);

    ReadingState state;
    state.masterPhase = SavedWord(data, KX_SAVE_MASTER_PHASE_OFFSET) != 0;
    state.atBodyStart = position == SavedWord(data, KX_SAVE_BODY_START_OFFSET);
    state.masterRef = SavedWord(data, KX_SAVE_MASTER_REF_OFFSET);
    state.mainMasterId = SavedWord(data, KX_SAVE_MAIN_MASTER_ID_OFFSET);
    state.secondMasterId = SavedWord(data, KX_SAVE_SECOND_MASTER_ID_OFFSET);
    state.placeholderKind = data[KX_SAVE_PLACEHOLDER_KIND_OFFSET];
    if (pendingMaster) NoteMasterStop(data, state.atBodyStart);
    if (!atSectionStart && !state.masterPhase && !state.atBodyStart && state.placeholderKind == 0 && !pendingMaster)
        slidePhaseState = state;
    Emit(state);
}

}  // namespace ppt7::host
