// Text frames: the children of one text container gathered, the frame items
// (the turned frame, 0x324, 0x400), the ruler and its tab stops, the walk over
// the characters with their breaks, special characters, double-byte
// characters and run changes, the generated fields, and the end items.
#include "text/text_frame.h"

#include <algorithm>
#include <cstring>

#include "drawing/draw_items.h"
#include "input/record_reader.h"
#include "interface/host_calls.h"
#include "text/fields.h"
#include "text/payload.h"
#include "text/style_runs.h"

namespace ppt7 {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineBreak = 11;
constexpr uint8_t kParagraphEnd = 13;
constexpr int32_t kVerticalTextAngle = 2700;
constexpr int32_t kTurnedFrameWidening = 75;
constexpr uint32_t kFrameStartValue = 0x201;
constexpr uint32_t kParagraphMark = 10;
constexpr uint16_t kTextFrameInfoSize = 36;
constexpr uint16_t kNumberTextLimit = 10000;

// Frame flags of TextFrameInfo.
enum FrameFlag : uint32_t {
    FRAME_FLAG_BYTE2_CLEAR = 0x4,
    FRAME_FLAG_BYTE5_0 = 0x10,
    FRAME_FLAG_BYTE5_2 = 0x20,
    FRAME_FLAG_BYTE5_1 = 0x40,
    FRAME_FLAG_KIND_BODY = 0x100,
    FRAME_FLAG_KIND_TITLE = 0x200,
    FRAME_FLAG_KIND_2 = 0x400,
    FRAME_FLAG_KIND_3 = 0x800,
    FRAME_FLAG_KIND_OTHER = 0x1000,
};

// What the gathering found besides the blocks it left in the ProcBlock.
struct Gathered {
    uint32_t rulerIndex;
    uint16_t charCount;
};

// The state of the character walk. Plain values only: a host may leave the
// walk by longjmp, and every block lives in the ProcBlock.
struct Walk {
    int mode;
    uint16_t count;   // characters of the frame
    uint16_t index;   // place of `current`, from 0
    uint8_t current;
    uint16_t pendingLead;  // a lead byte × 256 waiting for its trail byte, or 0
    uint32_t charSet;      // of the font last selected in this frame, 0 before
    bool doubleByte;       // charSet is a double-byte set: lead bytes are looked for
    CharRun chars;         // chars.count and para.count: what the runs still cover
    ParaRun para;
    bool charCharge, paraCharge;  // a break byte passed while that run count was 0
    bool newCharRun;
    bool haveCharRun, haveParaRun;
    RulerAtom ruler;
};

// Keeps an atom block in one of the frame's places (0: none), freeing what
// the place held.
void KeepBlock(MemHandle InstanceData::*place, MemHandle block, ProcBlock* proc) {
    const MemHandle held = proc->data.*place;
    if (held != 0) MemFree(held);
    proc->data.*place = block;
}

// Frees the atom blocks and payload blocks a frame holds.
void ReleaseFrameBlocks(ProcBlock* proc) {
    KeepBlock(&InstanceData::frameFlags, 0, proc);
    KeepBlock(&InstanceData::frameAtom, 0, proc);
    for (PayloadCursor& cursor : proc->data.cursors) PayloadClose(&cursor);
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
bool TakeTextRecord(const RecordInfo& r, uint32_t runHeaders, int mode, ProcBlock* proc, Gathered& g, int& seen) {
    InstanceData& d = proc->data;
    SeekStream(proc, r.nextPos - r.length);
    bool opened = true;
    switch (runHeaders) {
        case 0:
            if (r.length == 0) return false;
            if (mode == 0) {
                opened = PayloadOpen(&d.cursors[PAYLOAD_TEXT], r.length, PAYLOAD_TEXT, mode, proc);
                g.charCount = static_cast<uint16_t>(r.length);
            } else if (mode == 2 || mode == 4) {
                const uint32_t length = mode == 2 ? d.save.hfText1Length : d.save.hfText3Length;
                opened = PayloadOpen(&d.cursors[PAYLOAD_TEXT], length, PAYLOAD_TEXT, mode, proc);
                g.charCount = static_cast<uint16_t>(length);
            } else {
                g.charCount = 1;
            }
            seen |= 1 << 3;
            break;
        case 1:
            opened = PayloadOpen(&d.cursors[PAYLOAD_CHAR_RUNS], r.length, PAYLOAD_CHAR_RUNS, mode, proc);
            seen |= 1 << 4;
            break;
        case 2:
            opened = PayloadOpen(&d.cursors[PAYLOAD_PARA_RUNS], r.length, PAYLOAD_PARA_RUNS, mode, proc);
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
bool Gather(int mode, ProcBlock* proc, uint32_t containerEnd, Gathered& g) {
    constexpr int kAllSeen = (1 << 6) - 1;
    int seen = 0;
    uint32_t runHeaders = 0;
    while (seen != kAllSeen) {
        if (TellStream(proc) >= containerEnd) return false;
        const RecordInfo r = ReadRecord(proc, RM_INNER);
        switch (r.type) {
            case RT_TEXT_FLAGS:
                KeepBlock(&InstanceData::frameFlags, r.data, proc);
                if (r.data == 0) return false;
                seen |= 1 << 0;
                break;
            case RT_TEXT_FRAME:
                KeepBlock(&InstanceData::frameAtom, r.data, proc);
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

uint32_t FrameFlags(const TextFlagsAtom& flags, uint32_t textKind) {
    uint32_t result = 0;
    if (flags.bytes[1] == 0) result |= FRAME_FLAG_BYTE2_CLEAR;
    switch (flags.bytes[4]) {
        case 0: result |= FRAME_FLAG_BYTE5_0; break;
        case 1: result |= FRAME_FLAG_BYTE5_1; break;
        case 2: result |= FRAME_FLAG_BYTE5_2; break;
        default: break;
    }
    switch (textKind) {
        case 0:
        case 6: result |= FRAME_FLAG_KIND_BODY; break;
        case 1:
        case 5:
        case 7:
        case 8: result |= FRAME_FLAG_KIND_TITLE; break;
        case 2: result |= FRAME_FLAG_KIND_2; break;
        case 3: result |= FRAME_FLAG_KIND_3; break;
        default: result |= FRAME_FLAG_KIND_OTHER; break;  // 4, or above 8
    }
    return result;
}

// The turned frame: opened when the shape is turned or the text is
// vertical, and the shape allows it; shapeRotated says whether it is open.
void EmitTurnedFrame(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    int64_t baseAngle = 0;
    if (flags.bytes[5] != 0) {
        save.shapeRotated = 1;
        baseAngle = kVerticalTextAngle;
    }
    if (save.shapeRotated == 0 || save.shapeAtom.textFlag == 0) {
        save.shapeRotated = 0;
        return;
    }
    const ShapeAtom& shape = save.shapeAtom;
    const int64_t left = shape.frameLeft, top = shape.frameTop;
    PathHeader header{};
    header.size = kPathHeaderSize;
    header.left = frame.values[1];
    header.top = frame.values[2];
    header.right = ToCoord(int64_t{frame.values[3]} + kTurnedFrameWidening);
    header.bottom = frame.values[4];
    header.transformCount = 1;
    header.entry.flags = KX_TRANSFORM_TURN;
    header.entry.originX = ToCoord(left + (shape.frameRight - left) / 2);
    header.entry.originY = ToCoord(top + (shape.frameBottom - top) / 2);
    header.entry.angle = ToCoord(baseAngle + (shape.rotation / 16) * int64_t{10});
    SoDrawObject(proc, KX_ITEM_TURNED_FRAME_BEGIN, kPathHeaderWithEntrySize, &header);
}

void EmitFrameStart(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc) {
    TextFrameInfo info{};
    info.left = frame.values[1];
    info.top = frame.values[2];
    info.right = frame.values[3];
    info.bottom = frame.values[4];
    info.flags = FrameFlags(flags, frame.textKind);
    info.width = ToCoord(int64_t{info.right} - info.left);
    SoDrawObject(proc, KX_ITEM_TEXT_FRAME_BEGIN, kTextFrameInfoSize, &info);
    SoDrawObject(proc, KX_ITEM_TEXT_BEGIN, 0, nullptr);
    SoTextAttr(proc, KX_TEXT_FRAME_START, kFrameStartValue, 0, 0);
}

// The ruler entry at `index`; all zero when the index lies beyond the list.
RulerAtom FrameRuler(uint32_t index, const ProcBlock* proc) {
    const InstanceData& d = proc->data;
    RulerAtom ruler{};
    if (index >= d.rulerCount || index >= d.rulerListLength) return ruler;
    const MemHandle list = d.rulerList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&ruler, static_cast<const uint8_t*>(entries) + sizeof(RulerAtom) * index, sizeof ruler);
        MemUnlock(list);
    }
    return ruler;
}

// The TabStopsAtom block at `index` of tabList, or 0.
MemHandle FrameTabs(uint32_t index, const ProcBlock* proc) {
    const InstanceData& d = proc->data;
    if (index >= d.tabCount || index >= d.tabListLength) return 0;
    MemHandle tabs = 0;
    const MemHandle list = d.tabList;
    if (const void* entries = MemLock(list)) {
        std::memcpy(&tabs, static_cast<const uint8_t*>(entries) + sizeof(MemHandle) * index, sizeof tabs);
        MemUnlock(list);
    }
    return tabs;
}

TabStopInfo HostTabStop(const TabStopPair& pair) {
    TabStopInfo stop{};
    switch (pair.kind) {
        case 0:
            stop.kind = 4;
            stop.character = 0x2E;
            break;
        case 1: stop.kind = 2; break;
        case 2: stop.kind = 3; break;
        default: stop.kind = 1; break;
    }
    stop.position = static_cast<int32_t>(pair.position);
    return stop;
}

// Attribute 88 from the ruler, then the tab stops: those of the ruler, or,
// when it has none and an earlier frame set some, an empty list that clears
// them. Only the stops that the TabStopsAtom holds are sent.
void EmitRulerAndTabs(const RulerAtom& ruler, uint32_t index, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    SoTextAttr(proc, KX_TEXT_RULER, ruler.words[11], 0, 0);
    const uint32_t tabWord = ruler.words[12];
    if (static_cast<int32_t>(tabWord) > 0) {
        save.tabsActive = 1;
        SoTextAttr(proc, KX_TEXT_TABS_BEGIN, 0, 0, 0);
        const MemHandle tabs = FrameTabs(index, proc);
        uint32_t count = tabWord & 0xFFFF;
        const uint32_t held = MemSize(tabs) / sizeof(TabStopPair);
        if (count > held) count = held;
        for (uint32_t k = 0; k < count; ++k) {
            TabStopPair pair;
            std::memcpy(&pair, static_cast<const uint8_t*>(MemLock(tabs)) + sizeof pair * k, sizeof pair);
            MemUnlock(tabs);
            const TabStopInfo stop = HostTabStop(pair);
            SoTabStop(proc, &stop);
        }
        SoTextAttr(proc, KX_TEXT_TABS_END, 0, 0, 0);
    } else if (save.tabsActive == 1) {
        save.tabsActive = 0;
        SoTextAttr(proc, KX_TEXT_TABS_BEGIN, 0, 0, 0);
        SoTextAttr(proc, KX_TEXT_TABS_END, 0, 0, 0);
    }
}

// ----- The walk -----------------------------------------------------------

void NextByte(Walk& w, ProcBlock* proc) { w.current = PayloadByte(&proc->data.cursors[PAYLOAD_TEXT], proc); }

// Characters from `index` to the end of the text.
uint16_t RestOfText(const Walk& w) { return static_cast<uint16_t>(w.count - w.index); }

// The next character run. Once the runs are used up, the last one goes on
// over the rest of the text: nothing is decoded and nothing is sent again.
void NextCharRun(Walk& w, ProcBlock* proc) {
    PayloadCursor* cursor = &proc->data.cursors[PAYLOAD_CHAR_RUNS];
    if (w.haveCharRun && PayloadExhausted(cursor)) {
        w.chars.count = RestOfText(w);
        w.charCharge = false;  // the rest of the text begins after the break
        return;
    }
    DecodeRun(&w.chars, RUN_CHAR_RUN, cursor, w.mode, proc);
    w.haveCharRun = true;
    w.newCharRun = true;
}

// The next paragraph run; false when the runs are used up and the last one
// goes on over the rest of the text.
bool NextParaRun(Walk& w, ProcBlock* proc) {
    PayloadCursor* cursor = &proc->data.cursors[PAYLOAD_PARA_RUNS];
    if (w.haveParaRun && PayloadExhausted(cursor)) {
        w.para.count = RestOfText(w);
        w.paraCharge = false;
        return false;
    }
    DecodeRun(&w.para, RUN_PARA_RUN, cursor, w.mode, proc);
    w.haveParaRun = true;
    return true;
}

// The top of a pass: the runs that are used up are replaced, a break byte
// passed meanwhile is charged to the new run, and the formatting of what
// changed is sent. A run covering no characters cannot be charged, so the
// charge goes to the next run that covers some.
void RunChanges(Walk& w, ProcBlock* proc) {
    if (w.chars.count == 0) {
        NextCharRun(w, proc);
        if (w.charCharge) {
            while (w.chars.count == 0) NextCharRun(w, proc);
            if (w.charCharge) {
                w.chars.count = static_cast<uint16_t>(w.chars.count - 1);
                if (w.chars.count == 0) NextCharRun(w, proc);
                w.charCharge = false;
            }
        }
    }
    if (w.para.count == 0 && NextParaRun(w, proc)) {
        if (w.paraCharge) {
            while (w.para.count == 0 && NextParaRun(w, proc)) {
            }
            if (w.paraCharge) w.para.count = static_cast<uint16_t>(w.para.count - 1);
            w.paraCharge = false;
        }
        EmitParagraphFormat(&w.para, &w.ruler, proc);
        if (w.para.bulletOn != 0) EmitBullet(&w.para, &w.chars, &w.ruler, proc);
    }
    if (w.newCharRun || w.para.bulletOn != 0) {
        w.newCharRun = false;
        w.charSet = EmitCharFormat(&w.chars, proc);
        w.doubleByte = IsDoubleByteSet(w.charSet);
    }
    w.para.bulletOn = 0;  // a bullet is sent once per paragraph run
}

// A byte inside the text: a trail byte completes the waiting lead byte, a
// lead byte waits for its trail, a tab is a special character.
void SendByte(Walk& w, ProcBlock* proc) {
    if (w.pendingLead != 0) {
        SoCharOut(proc, static_cast<uint32_t>(w.pendingLead + w.current));
        w.pendingLead = 0;
    } else if (w.doubleByte && IsLeadByte(w.charSet, w.current)) {
        w.pendingLead = static_cast<uint16_t>(w.current * 256);
    } else if (w.current == kTab) {
        SoSpecialCharOut(proc, KX_SPECIAL_TAB);
    } else {
        SoCharOut(proc, w.current);
    }
}

// The last byte of the text: a lead byte in the last place goes out alone.
void SendLastByte(Walk& w, ProcBlock* proc) {
    if (w.pendingLead != 0) {
        SoCharOut(proc, static_cast<uint32_t>(w.pendingLead + w.current));
        w.pendingLead = 0;
    } else if (w.current == kTab) {
        SoSpecialCharOut(proc, KX_SPECIAL_TAB);
    } else {
        SoCharOut(proc, w.current);
    }
}

// The slide number or the generated date of a field placeholder.
void EmitField(const Walk& w, ProcBlock* proc) {
    const SaveData& save = proc->data.save;
    if (w.mode == 3) {
        if (save.sectionCount >= kNumberTextLimit || IsDoubleByteSet(w.charSet)) return;
        char digits[8];
        NumberText(digits, proc);
        for (const char* c = digits; *c != '\0'; ++c) SoCharOut(proc, static_cast<uint8_t>(*c));
    } else {
        EmitDateField(save.headerFooter.dateFormat, proc);
    }
}

// One stretch of characters up to a break, a run change or the end; then the
// break or the last byte (unless a run begins there), and the byte after a
// break charged to the runs.
void WalkStretch(Walk& w, ProcBlock* proc) {
    // The bytes before the break: at most up to the last byte of the text and
    // as far as both runs reach, each followed by the next one. The counters
    // stay in locals while the bytes go out and are stored once afterwards.
    const int beforeLast = w.count - 1 - w.index;
    const int room = std::min({beforeLast, static_cast<int>(w.chars.count), static_cast<int>(w.para.count)});
    PayloadCursor* text = &proc->data.cursors[PAYLOAD_TEXT];
    int sent = 0;
    if (!w.doubleByte && w.pendingLead == 0) {
        // Single-byte text, the common case: the byte in a local, so that it
        // need not go back to memory around every host call.
        uint8_t c = w.current;
        while (sent < room && c != kParagraphEnd && c != kLineBreak) {
            if (c == kTab) SoSpecialCharOut(proc, KX_SPECIAL_TAB);
            else SoCharOut(proc, c);
            ++sent;
            c = PayloadByte(text, proc);
        }
        w.current = c;
    }
    while (sent < room && w.current != kParagraphEnd && w.current != kLineBreak) {
        SendByte(w, proc);
        ++sent;
        w.current = PayloadByte(text, proc);
    }
    w.index = static_cast<uint16_t>(w.index + sent);
    w.chars.count = static_cast<uint16_t>(w.chars.count - sent);
    w.para.count = static_cast<uint16_t>(w.para.count - sent);

    const bool last = w.index + 1 == w.count;
    const bool atBreak = w.current == kParagraphEnd || w.current == kLineBreak;
    // A run that begins at the last byte is taken up at the top of the next
    // pass, so that the byte goes out in that run's formatting. (A break
    // there, as inside the text, still belongs to the run before.)
    if (last && !atBreak && (w.chars.count == 0 || w.para.count == 0)) return;
    if (w.current == kParagraphEnd) {
        SoBreakOut(proc, KX_BREAK_PARAGRAPH);
        SoTextAttr(proc, KX_TEXT_PARAGRAPH, kParagraphMark, 0, 0);
    } else if (w.current == kLineBreak) {
        SoSpecialCharOut(proc, KX_SPECIAL_LINE_BREAK);
    } else if (last) {
        SendLastByte(w, proc);
    }
    if (last) ++w.index;

    if (atBreak && w.index + 1 < w.count) {
        NextByte(w, proc);
        ++w.index;
        if (w.chars.count == 0) w.charCharge = true;
        else w.chars.count = static_cast<uint16_t>(w.chars.count - 1);
        if (w.para.count == 0) w.paraCharge = true;
        else w.para.count = static_cast<uint16_t>(w.para.count - 1);
    }
}

void WalkText(Walk& w, ProcBlock* proc) {
    if (w.mode == 0 || w.mode == 2 || w.mode == 4) NextByte(w, proc);
    if (w.count == 0) return;
    for (;;) {
        RunChanges(w, proc);
        if (w.mode != 0) w.chars.count = w.para.count = w.count;
        if (w.mode == 1 || w.mode == 3) {
            EmitField(w, proc);
            return;
        }
        WalkStretch(w, proc);
        if (w.index >= w.count) return;
    }
}

void EmitFrameEnd(ProcBlock* proc) {
    SoBreakOut(proc, KX_BREAK_PARAGRAPH);
    SoTextAttr(proc, KX_TEXT_PARAGRAPH, kParagraphMark, 0, 0);
    SoDrawObject(proc, KX_ITEM_TEXT_END, 0, nullptr);
    SoDrawObject(proc, KX_ITEM_TEXT_FRAME_END, 0, nullptr);
}

}  // namespace

void EmitTextFrame(int mode, ProcBlock* proc, uint32_t containerEnd) {
    InstanceData& d = proc->data;
    d.save.itemCounter = static_cast<uint16_t>(d.save.itemCounter + 1);
    ReleaseFrameBlocks(proc);

    Gathered gathered{};
    if (!Gather(mode, proc, containerEnd, gathered)) {
        // Nothing at all is sent for this frame, and no turned frame is open.
        ReleaseFrameBlocks(proc);
        d.save.shapeRotated = 0;
        return;
    }

    TextFlagsAtom flags;
    TextFrameAtom frame;
    CopyAtom(d.frameFlags, &flags);
    CopyAtom(d.frameAtom, &frame);
    KeepBlock(&InstanceData::frameFlags, 0, proc);
    KeepBlock(&InstanceData::frameAtom, 0, proc);

    EmitTurnedFrame(flags, frame, proc);
    EmitFrameStart(flags, frame, proc);

    Walk w{};
    w.mode = mode;
    w.count = gathered.charCount;
    w.ruler = FrameRuler(gathered.rulerIndex, proc);
    EmitRulerAndTabs(w.ruler, gathered.rulerIndex, proc);
    WalkText(w, proc);
    EmitFrameEnd(proc);
    ReleaseFrameBlocks(proc);
}

}  // namespace ppt7
