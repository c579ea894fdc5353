// The slide read loop: KxStreamRead.
//
// One call reads records of the presentation stream and turns them into host
// output until the host answers a break with a nonzero value. A section is
// drawn in two phases: first the objects of the master the slide uses (when
// the slide shows its master's objects), walked in the master list; then the
// slide's own records from bodyStart until the next slide begins (section
// break) or the slide list is over (end break). Every object ends with an
// object break, the host's chance to stop.
//
// All state that outlives a call lies in the SaveData and the stream
// position, so a host that saves both at a break and restores them later
// resumes at the next record.
#include "slide/read_loop.h"

#include <cstdint>

#include "core/host_calls.h"
#include "drawing/draw_shape.h"
#include "drawing/geometry.h"
#include "drawing/lines_arcs_polygons.h"
#include "fill/picture.h"
#include "records/record_reader.h"
#include "text/text_frame.h"

namespace ppt7 {
namespace {

// The end of a container the loop entered (it stands at its first child);
// the record reader has already refused records that end past 2^32.
uint32_t containerEnd(const RecordInfo& record) { return record.nextPos + record.length; }

// Passes over the rest of a container that ReadRecord entered.
void skipContainer(ProcBlock* proc, const RecordInfo& record) {
    if (record.kind == kContainerKind) SeekForward(proc, containerEnd(record));
}

uint32_t masterColourMode(const SaveData& s, uint32_t mode) { return s.slideFlags.followMasterScheme == 1 ? mode : 0; }

void setColourMode(SaveData& s, uint32_t mode) {
    s.colourMode = mode;
    s.colourModeCopy = mode;
}

// The text mode of a text container by the placeholder it stands in.
TextMode textModeFor(const SaveData& s) {
    const HeaderFooterAtom& hf = s.headerFooter;
    switch (s.placeholderKind) {
        case 0: return TEXT_OWN;
        case 7: return hf.showSlideNumber != 0 ? TEXT_SLIDE_NUMBER : TEXT_NONE;
        case 8: return hf.showFooter != 0 && s.hfText3Length != 0 ? TEXT_FOOTER : TEXT_NONE;
        case 6:
            if (hf.showDate == 0) return TEXT_NONE;
            if (hf.autoDate != 0) return TEXT_DATE;
            return hf.fixedDate != 0 && s.hfText1Length != 0 ? TEXT_STORED_DATE : TEXT_NONE;
        default: return TEXT_NONE;
    }
}

// A master object container in the master phase: only the date, slide-number
// and footer placeholders that the presentation shows are drawn.
void selectPlaceholder(ProcBlock* proc, const RecordInfo& container) {
    SaveData& s = proc->data.save;
    uint32_t end = containerEnd(container);
    RecordInfo atom;
    for (;;) {
        atom = ReadRecord(proc, RM_SLIDE);
        if (atom.type == RT_PLACEHOLDER) break;
        ReleaseRecord(atom);
    }
    uint8_t kind = 0;
    if (auto* placeholder = static_cast<const PlaceholderAtom*>(MemLock(atom.data))) {
        kind = placeholder->kind;
        MemUnlock(atom.data);
    }
    ReleaseRecord(atom);
    s.placeholderKind = kind;
    const HeaderFooterAtom& hf = s.headerFooter;
    bool shown =
        (kind == 6 && hf.showDate != 0) || (kind == 7 && hf.showSlideNumber != 0) || (kind == 8 && hf.showFooter != 0);
    if (!shown) {
        SeekForward(proc, end);
        s.placeholderKind = 0;
    }
}

// A text container: the frame in the mode its placeholder asks for, the close
// of a turned frame, and the object break. Returns the host's answer.
int16_t textContainer(ProcBlock* proc, const RecordInfo& container) {
    SaveData& s = proc->data.save;
    uint32_t end = containerEnd(container);
    bool hasText = container.length > 32;
    if (hasText) {
        const TextMode mode = textModeFor(s);
        if (mode != TEXT_NONE) EmitTextFrame(mode, proc, end);
    }
    if (s.shapeRotated != 0) {
        if (hasText) SoDrawObject(proc, KX_ITEM_TURNED_FRAME_END, 0, nullptr);
        s.shapeRotated = 0;
    }
    s.placeholderKind = 0;
    SeekStream(proc, end);
    return SoBreakOut(proc, KX_BREAK_OBJECT);
}

enum class Step { Continue, Return };

// One record; sets `stop` from the host's answers and says whether the call ends now.
Step handleRecord(ProcBlock* proc, const RecordInfo& r, PendingGeometry& pending, DrawState& state, int16_t& stop) {
    InstanceData& d = proc->data;
    SaveData& s = d.save;
    switch (r.type) {
        case RT_SLIDE:
            if ((s.masterPhase == 1 && s.masterRef == s.secondMasterId) || d.index.slideListEmpty == 1) {
                setColourMode(s, masterColourMode(s, 2));
            } else if (s.masterPhase == 1) {
                skipContainer(proc, r);
            } else {
                // The next slide: back to its header, where the next section starts.
                SeekStream(proc, r.nextPos - 16);
                ++s.sectionCount;
                s.nextSectionStart = TellStream(proc);
                stop = SoBreakOut(proc, KX_BREAK_SECTION);
                return Step::Return;  // whatever the host answered
            }
            break;
        case RT_MAIN_MASTER:
            if (s.masterPhase != 1) {
                stop = SoBreakOut(proc, KX_BREAK_END);
                return Step::Return;  // whatever the host answered
            }
            if (s.masterRef == s.mainMasterId) {
                setColourMode(s, masterColourMode(s, 1));
            } else {
                skipContainer(proc, r);
            }
            break;
        case RT_LIST:
            if (s.masterListEnd == 0) s.masterListEnd = containerEnd(r);
            break;
        case RT_STYLE:
            if (s.masterPhase == 1 && s.skipMasterStyle == 1) {
                s.skipMasterStyle = 0;
                break;
            }
            if (pending.hasData) {
                if (s.shapeAtom.pictureFlag != 0) {
                    EmitPicture(proc);
                    s.shapeAtom.pictureFlag = 0;
                } else {
                    DrawShape(proc, &pending, &state);
                }
            }
            stop = SoBreakOut(proc, KX_BREAK_OBJECT);
            break;
        case RT_SHAPE:
            pending.kind = GEOM_FORM;
            pending.hasData = true;
            d.lineEnds = LineEndsAtom{};  // the object's own line-end atom follows, if it has one
            break;
        case RT_LINE:
            pending.kind = GEOM_LINE;
            pending.hasData = true;
            d.lineEnds = LineEndsAtom{};
            break;
        case RT_POLYGON:
            pending.kind = GEOM_POLYGON;
            pending.hasData = true;
            d.lineEnds = LineEndsAtom{};
            break;
        case RT_ARC:
            PrepareArc(proc, &pending);
            pending.kind = GEOM_ARC;
            pending.hasData = true;
            d.lineEnds = LineEndsAtom{};
            break;
        case RT_MASTER_OBJECT:
            if (s.masterPhase == 1) selectPlaceholder(proc, r);
            break;
        case RT_SKIPPED_OBJECT: skipContainer(proc, r); break;
        case RT_TEXT_CONTAINER: stop = textContainer(proc, r); break;
        default: break;
    }
    return Step::Continue;
}

// The end of the master phase, checked after every record against where the
// reader stands after handling it.
Step endCheck(ProcBlock* proc, int16_t& stop) {
    InstanceData& d = proc->data;
    SaveData& s = d.save;
    if (s.masterPhase != 1 || s.masterListEnd > TellStream(proc)) return Step::Continue;
    if (d.index.slideListEmpty == 1) {
        stop = SoBreakOut(proc, KX_BREAK_END);
        return Step::Return;  // whatever the host answered
    }
    s.masterPhase = 0;
    SeekStream(proc, s.bodyStart);
    if (s.slideFlags.followMasterScheme == 0) s.colourMode = 0;
    return Step::Continue;
}

}  // namespace

void ReadSlide(ProcBlock* proc) {
    InstanceData& d = proc->data;
    int16_t stop = 0;
    PendingGeometry pending{};
    pending.kind = GEOM_LINE;
    DrawState state{};
    state.resetFlag = 1;

    d.draw.bkModeValue = 1;
    d.draw.ropValue = 13;
    SoDrawAttrValue(proc, KX_ATTR_BK_MODE, d.draw.bkModeValue);
    SoDrawAttrValue(proc, KX_ATTR_ROP, d.draw.ropValue);
    const uint32_t one = 1;
    SoDrawObject(proc, KX_ITEM_START, 4, &one);

    for (;;) {
        RecordInfo r = ReadRecord(proc, RM_SLIDE);
        Step step = handleRecord(proc, r, pending, state, stop);
        ReleaseRecord(r);
        if (step == Step::Return) return;
        if (endCheck(proc, stop) == Step::Return) return;
        if (stop != 0) return;
    }
}

}  // namespace ppt7
