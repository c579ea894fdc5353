// The output routines a Reader installs: one per routine of the routine
// table, each of the exact type the filter calls it through (made by
// core/routine_table.h). Each finds its Reader in user word 1, hands the call
// to the Reader's handler, and shows it to the observer.
#include <type_traits>

#include "core/routine_table.h"
#include "reader_impl.h"

namespace ppt7::host {

namespace {

template <typename T>
uintptr_t Word(T v) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(v);
    else
        return static_cast<uintptr_t>(v);
}

// Which handler of the Reader each routine reaches, with the arguments it
// needs.
void Handle(RoutineTag<SO_CHAR_OUT>, ReaderImpl& r, uint32_t code) { r.CharOut(code); }
void Handle(RoutineTag<SO_SPECIAL_CHAR_OUT>, ReaderImpl& r, uint32_t code) { r.SpecialCharOut(code); }
void Handle(RoutineTag<SO_TAB_STOP>, ReaderImpl& r, const TabStopInfo* stop) { r.TabStop(stop); }
int16_t Handle(RoutineTag<SO_BREAK_OUT>, ReaderImpl& r, uint32_t code, uint32_t) { return r.BreakOut(code); }
void Handle(RoutineTag<SO_SECTION_KIND>, ReaderImpl& r, uint32_t, uint32_t, uint32_t) { r.SectionKind(); }
void Handle(RoutineTag<SO_ABORT>, ReaderImpl& r, uint32_t) { r.Abort(); }
void Handle(RoutineTag<SO_PALETTE_BEGIN>, ReaderImpl& r) { r.PaletteBegin(); }
void Handle(RoutineTag<SO_PALETTE_ENTRY>, ReaderImpl& r, uint32_t red, uint32_t green, uint32_t blue) {
    r.PaletteEntry(red, green, blue);
}
void Handle(RoutineTag<SO_PALETTE_END>, ReaderImpl& r) { r.PaletteEnd(); }
void Handle(RoutineTag<SO_FONT_NAME>, ReaderImpl& r, uint32_t, const char* name) { r.FontName(name); }
void Handle(RoutineTag<SO_DRAWING_HEADER>, ReaderImpl& r, const DrawingHeader* header) { r.DrawingHeaderOut(header); }
void Handle(RoutineTag<SO_DRAW_OBJECT>, ReaderImpl& r, uint32_t code, uint16_t size, const void* data) {
    r.DrawObject(code, size, data);
}
void Handle(RoutineTag<SO_DRAW_ATTR>, ReaderImpl& r, uint32_t code, uint16_t size, const void* data) {
    r.DrawAttr(code, size, data);
}
void Handle(RoutineTag<SO_LINE_ENDS>, ReaderImpl& r, const LineEndsInfo* ends) { r.LineEnds(ends); }
void Handle(RoutineTag<SO_GRAPHIC_OBJECT>, ReaderImpl& r, const GraphicDescriptor* descriptor) {
    r.GraphicObject(descriptor);
}
void Handle(RoutineTag<SO_TAG_OPEN>, ReaderImpl& r, uint32_t kind, uint32_t id, const void* data) {
    r.TagOpen(kind, id, data);
}
void Handle(RoutineTag<SO_TAG_CLOSE>, ReaderImpl& r, uint32_t kind, uint32_t id) { r.TagClose(kind, id); }
void Handle(RoutineTag<SO_BULLET>, ReaderImpl& r, uint32_t, uint32_t, const BulletInfo* bullet) { r.Bullet(bullet); }
void Handle(RoutineTag<SO_GRAPHIC_PLACEMENT>, ReaderImpl& r, uint32_t, uint32_t tag,
            const GraphicPlacement* placement) {
    r.GraphicPlacementOut(tag, placement);
}
void Handle(RoutineTag<SO_TEXT_COLOUR>, ReaderImpl& r, uint32_t, uint32_t colour) { r.TextColour(colour); }
void Handle(RoutineTag<SO_CHAR_SET>, ReaderImpl& r, uint32_t charSet) { r.CharSet(charSet); }
void Handle(RoutineTag<SO_PATTERN_BITMAP>, ReaderImpl& r, uint32_t, uint32_t, uint32_t, const PatternBitmap* bitmap,
            uint32_t* id) {
    r.PatternBitmapOut(bitmap, id);
}
void Handle(RoutineTag<SO_GRADIENT_FILL>, ReaderImpl& r, const GradientInfo* gradient, uint32_t* id) {
    r.GradientFill(gradient, id);
}
void Handle(RoutineTag<SO_TEXT_ATTR>, ReaderImpl& r, uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    r.TextAttr(code, a, b, c);
}

// The routines plain text needs (a Reader for plain text installs just these).
constexpr bool NeededForText(int number) {
    switch (number) {
        case SO_CHAR_OUT:
        case SO_SPECIAL_CHAR_OUT:
        case SO_BREAK_OUT:
        case SO_SECTION_KIND:
        case SO_FONT_NAME:  // a symbol font changes what the characters are
        case SO_ABORT:
        case SO_DRAW_OBJECT:
        case SO_TAG_OPEN:
        case SO_TAG_CLOSE:
        case SO_CHAR_SET: return true;
        default: return false;
    }
}

struct Routines {
    static ReaderImpl& HostOf(uintptr_t user1, uintptr_t) { return *reinterpret_cast<ReaderImpl*>(user1); }

    // Hands the call to the Reader's handler, then shows it to the observer.
    // Nothing may be thrown back into the filter: a failure is kept and
    // rethrown by the Reader when the entry point has returned, and until
    // then every call is passed over (a routine with a result answers 1,
    // "stop"). Any call but a character ends the characters' short way
    // (ReaderImpl::fastText).
    template <int N, typename... A>
    static RoutineResult<N> On(RoutineTag<N> tag, ReaderImpl& r, A... args) {
        using Result = RoutineResult<N>;
        if (r.failure) return Stopped<Result>(r);
        try {
            r.FlushFast();
            if constexpr (std::is_void_v<Result>) {
                Handle(tag, r, args...);
                Observe<N>(r, args...);
            } else {
                Result result = Handle(tag, r, args...);
                Observe<N>(r, args...);
                return result;
            }
        } catch (...) {
            r.failure = std::current_exception();
            return Stopped<Result>(r);
        }
    }

    // Characters are most of the calls of a deck: a printable ASCII
    // character that follows another character waits in the Reader's buffer
    // for the text the last one went to, when nothing else has to see it
    // (nothing is allocated, and nothing can fail, on this short way).
    static void On(RoutineTag<SO_CHAR_OUT>, ReaderImpl& r, uint32_t code) {
        if (r.fastText != nullptr && code - 0x20u < 0x5Fu && r.fastLength < ReaderImpl::kFastBuffer) {
            r.fastBuffer[r.fastLength++] = static_cast<char>(code);
            return;
        }
        CharOutCall(code, r);
    }
    // The general way, out of line; its arguments in the routine's registers.
    [[gnu::noinline]] static void CharOutCall(uint32_t code, ReaderImpl& r) {
        On<SO_CHAR_OUT>(RoutineTag<SO_CHAR_OUT>{}, r, code);
    }

    template <typename Result>
    static Result Stopped(ReaderImpl& r) {
        r.fastText = nullptr;
        r.fastLength = 0;
        if constexpr (!std::is_void_v<Result>) return Result{1};
    }

    template <int N, typename... A>
    static void Observe(ReaderImpl& r, A... args) {
        if (r.options.observer == nullptr) return;
        uintptr_t values[] = {0, Word(args)...};
        r.options.observer->OnCall(N, values + 1, static_cast<int>(sizeof...(A)));
    }
};

}  // namespace

void ReaderImpl::InstallRoutines() {
    // An uninstalled routine stays an empty slot, which the filter passes over.
    host::InstallRoutines<Routines>(library->setSoRtn(), proc,
                                    [this](int number) { return !options.textOnly || NeededForText(number); });
    library->setUser()(reinterpret_cast<uintptr_t>(this), 0, proc);
}

}  // namespace ppt7::host
