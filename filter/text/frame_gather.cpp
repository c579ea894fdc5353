// Gathering a text frame's children into the instance's text part.
#include "text/frame_gather.h"

#include <cstring>

#include "records/record_reader.h"
#include "text/payload.h"

namespace ppt7 {
namespace {

// Keeps an atom block in one of the frame's places (0: none), freeing what
// the place held.
void KeepBlock(MemHandle TextPart::*place, MemHandle block, ProcBlock* proc) {
    TextPart& text = proc->data.text;
    const MemHandle held = text.*place;
    if (held != 0) MemFree(held);
    text.*place = block;
}

// Copies a decoded atom out of its block.
template <typename Atom>
void CopyAtom(MemHandle block, Atom* out) {
    std::memcpy(out, MemLock(block), sizeof(Atom));
    MemUnlock(block);
}

// A text record: the text, the character runs or the paragraph runs by the
// number of run headers before it. False when the frame sends nothing: an
// empty text, or a cursor block that cannot be had.
bool TakeTextRecord(const RecordInfo& r, uint32_t runHeaders, TextMode mode, ProcBlock* proc, Gathered& g, int& seen) {
    InstanceData& d = proc->data;
    SeekStream(proc, r.nextPos - r.length);
    bool opened = true;
    switch (runHeaders) {
        case 0:
            if (r.length == 0) return false;
            if (mode == TEXT_OWN) {
                opened = PayloadOpen(&d.text.cursors[PAYLOAD_TEXT], r.length, PAYLOAD_TEXT, mode, proc);
                g.charCount = static_cast<uint16_t>(r.length);
            } else if (mode == TEXT_STORED_DATE || mode == TEXT_FOOTER) {
                const uint32_t length = mode == TEXT_STORED_DATE ? d.save.hfText1Length : d.save.hfText3Length;
                opened = PayloadOpen(&d.text.cursors[PAYLOAD_TEXT], length, PAYLOAD_TEXT, mode, proc);
                g.charCount = static_cast<uint16_t>(length);
            } else {
                g.charCount = 1;
            }
            seen |= 1 << 3;
            break;
        case 1:
            opened = PayloadOpen(&d.text.cursors[PAYLOAD_CHAR_RUNS], r.length, PAYLOAD_CHAR_RUNS, mode, proc);
            seen |= 1 << 4;
            break;
        case 2:
            opened = PayloadOpen(&d.text.cursors[PAYLOAD_PARA_RUNS], r.length, PAYLOAD_PARA_RUNS, mode, proc);
            seen |= 1 << 5;
            break;
        default: break;
    }
    SeekStream(proc, r.nextPos);
    return opened;
}

// Reads the container's children until the six the frame needs have been
// seen: flags, frame atom, ruler index, text, character runs, paragraph
// runs. False when the frame sends nothing: a child missing before
// `containerEnd`, an empty text, or memory that cannot be had.
bool GatherChildren(TextMode mode, ProcBlock* proc, uint32_t containerEnd, Gathered& g) {
    constexpr int kAllSeen = (1 << 6) - 1;
    int seen = 0;
    uint32_t runHeaders = 0;
    while (seen != kAllSeen) {
        if (TellStream(proc) >= containerEnd) return false;
        const RecordInfo r = ReadRecord(proc, RM_INNER);
        switch (r.type) {
            case RT_TEXT_FLAGS:
                KeepBlock(&TextPart::frameFlags, r.data, proc);
                if (r.data == 0) return false;
                seen |= 1 << 0;
                break;
            case RT_TEXT_FRAME:
                KeepBlock(&TextPart::frameAtom, r.data, proc);
                if (r.data == 0) return false;
                seen |= 1 << 1;
                break;
            case RT_TEXT_RULER: {
                if (r.data == 0) return false;
                IndexAtom index;
                CopyAtom(r.data, &index);
                MemFree(r.data);
                g.rulerIndex = index.value;
                seen |= 1 << 2;
                break;
            }
            case RT_RUN_HEADER:
                ReleaseRecord(r);
                ++runHeaders;
                break;
            case RT_TEXT_RECORD:
                ReleaseRecord(r);
                if (!TakeTextRecord(r, runHeaders, mode, proc, g, seen)) return false;
                break;
            default: ReleaseRecord(r); break;
        }
    }
    return true;
}

}  // namespace

void ReleaseFrameBlocks(ProcBlock* proc) {
    KeepBlock(&TextPart::frameFlags, 0, proc);
    KeepBlock(&TextPart::frameAtom, 0, proc);
    for (PayloadCursor& cursor : proc->data.text.cursors) PayloadClose(&cursor);
}

bool GatherFrame(TextMode mode, ProcBlock* proc, uint32_t containerEnd, Gathered& g) {
    ReleaseFrameBlocks(proc);
    if (!GatherChildren(mode, proc, containerEnd, g)) {
        ReleaseFrameBlocks(proc);
        return false;
    }
    const TextPart& text = proc->data.text;
    CopyAtom(text.frameFlags, &g.flags);
    CopyAtom(text.frameAtom, &g.frame);
    KeepBlock(&TextPart::frameFlags, 0, proc);
    KeepBlock(&TextPart::frameAtom, 0, proc);
    return true;
}

}  // namespace ppt7
