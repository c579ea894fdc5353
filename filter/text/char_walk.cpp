// The walk over a text frame's characters. Single-byte text, the common
// case, goes out from a local byte between the breaks and run changes.
#include "text/char_walk.h"

#include <algorithm>
#include <type_traits>

#include "core/charsets.h"
#include "core/host_calls.h"
#include "text/fields.h"
#include "text/frame_items.h"
#include "text/payload.h"
#include "text/style_runs.h"

namespace ppt7 {
namespace {

constexpr uint8_t kTab = 9;
constexpr uint8_t kLineBreak = 11;
constexpr uint8_t kParagraphEnd = 13;
constexpr uint16_t kNumberTextLimit = 10000;

// The state of the character walk. Plain values only: a host may leave the
// walk by longjmp, and every block lives in the ProcBlock.
struct Walk {
    TextMode mode;
    uint16_t count;  // characters of the frame
    uint16_t index;  // place of `current`, from 0
    uint8_t current;
    uint16_t pendingLead;  // a lead byte × 256 waiting for its trail byte, or 0
    uint32_t charSet;      // of the font last selected in this frame, 0 before
    bool doubleByte;       // charSet is a double-byte set: lead bytes are looked for
    CharRun chars;         // chars.count and para.count: what the runs still cover
    ParaRun para;
    bool charCharge, paraCharge;  // a break byte passed while that run count was 0
    bool newCharRun;
    bool haveCharRun, haveParaRun;
    const RulerAtom* ruler;  // the frame's ruler entry
};
static_assert(std::is_trivially_destructible_v<Walk>, "a longjmp may skip it");

void NextByte(Walk& w, ProcBlock* proc) { w.current = PayloadByte(&proc->data.text.cursors[PAYLOAD_TEXT], proc); }

// Characters from `index` to the end of the text.
uint16_t RestOfText(const Walk& w) { return static_cast<uint16_t>(w.count - w.index); }

// The next character run. Once the runs are used up, the last one goes on
// over the rest of the text: nothing is decoded and nothing is sent again.
void NextCharRun(Walk& w, ProcBlock* proc) {
    PayloadCursor* cursor = &proc->data.text.cursors[PAYLOAD_CHAR_RUNS];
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
    PayloadCursor* cursor = &proc->data.text.cursors[PAYLOAD_PARA_RUNS];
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
            while (w.para.count == 0 && NextParaRun(w, proc)) {}
            if (w.paraCharge) w.para.count = static_cast<uint16_t>(w.para.count - 1);
            w.paraCharge = false;
        }
        EmitParagraphFormat(&w.para, w.ruler, proc);
        if (w.para.bulletOn != 0) EmitBullet(&w.para, &w.chars, w.ruler, proc);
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
    if (w.mode == TEXT_SLIDE_NUMBER) {
        if (save.sectionCount >= kNumberTextLimit || IsDoubleByteSet(w.charSet)) return;
        char digits[8];
        NumberText(digits, save.sectionCount);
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
    PayloadCursor* text = &proc->data.text.cursors[PAYLOAD_TEXT];
    int sent = 0;
    if (!w.doubleByte && w.pendingLead == 0) {
        // Single-byte text, the common case: the byte in a local, so that it
        // need not go back to memory around every host call. The routines
        // and user words are taken once: a routine cannot change them while
        // the walk runs (the entry points refuse calls from inside a walk).
        const SoCharOutFn charOut = HostRoutine<SoCharOutFn>(proc, SO_CHAR_OUT);
        const SoSpecialCharOutFn specialOut = HostRoutine<SoSpecialCharOutFn>(proc, SO_SPECIAL_CHAR_OUT);
        const uintptr_t user1 = proc->userWord1, user2 = proc->userWord2;
        uint8_t c = w.current;
        while (sent < room && c != kParagraphEnd && c != kLineBreak) {
            if (c != kTab) {
                if (charOut != nullptr) charOut(c, user1, user2);
            } else if (specialOut != nullptr) {
                specialOut(KX_SPECIAL_TAB, user1, user2);
            }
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
        EmitParagraphBreak(proc);
    } else if (w.current == kLineBreak) {
        SoSpecialCharOut(proc, KX_SPECIAL_LINE_BREAK);
    } else if (last) {
        SendLastByte(w, proc);
    }
    if (last) ++w.index;

    if (atBreak && w.index + 1 < w.count) {
        NextByte(w, proc);
        ++w.index;
        if (w.chars.count == 0)
            w.charCharge = true;
        else
            w.chars.count = static_cast<uint16_t>(w.chars.count - 1);
        if (w.para.count == 0)
            w.paraCharge = true;
        else
            w.para.count = static_cast<uint16_t>(w.para.count - 1);
    }
}

void WalkAll(Walk& w, ProcBlock* proc) {
    if (w.mode == TEXT_OWN || w.mode == TEXT_STORED_DATE || w.mode == TEXT_FOOTER) NextByte(w, proc);
    if (w.count == 0) return;
    for (;;) {
        RunChanges(w, proc);
        if (w.mode != TEXT_OWN) w.chars.count = w.para.count = w.count;
        if (w.mode == TEXT_DATE || w.mode == TEXT_SLIDE_NUMBER) {
            EmitField(w, proc);
            return;
        }
        WalkStretch(w, proc);
        if (w.index >= w.count) return;
    }
}

}  // namespace

void WalkText(TextMode mode, uint16_t count, const RulerAtom& ruler, ProcBlock* proc) {
    Walk w{};
    w.mode = mode;
    w.count = count;
    w.ruler = &ruler;
    WalkAll(w, proc);
}

}  // namespace ppt7
