// The output routines a Reader installs: one C routine per host routine
// number, each of the exact type the filter calls it through. Each finds its
// Reader in user word 1, shows the call to the observer, and hands it on.
#include <type_traits>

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

struct R {
    // Hands the call to the Reader of user word 1, then shows it to the
    // observer. Nothing may be thrown back into the filter: a failure is
    // kept and rethrown by the Reader when the entry point has returned, and
    // until then every call is passed over (breaks answer "stop"). Any call
    // but a character ends the characters' short way (ReaderImpl::fastText).
    template <typename Result, typename Handle, typename... A>
    static Result Call(uintptr_t user, int routine, Result stopped, Handle&& handle, A... args) {
        ReaderImpl& r = *reinterpret_cast<ReaderImpl*>(user);
        if (r.failure) {
            r.fastText = nullptr;
            r.fastLength = 0;
            return stopped;
        }
        try {
            r.FlushFast();
            Result result = handle(r);
            if (r.options.observer != nullptr) {
                uintptr_t values[] = {0, Word(args)...};
                r.options.observer->OnCall(routine, values + 1, static_cast<int>(sizeof...(A)));
            }
            return result;
        } catch (...) {
            r.failure = std::current_exception();
            r.fastText = nullptr;
            r.fastLength = 0;
            return stopped;
        }
    }
};

// For routines without a result.
struct None {};
template <typename Handle>
auto Void(Handle&& handle) {
    return [handle](ReaderImpl& r) {
        handle(r);
        return None{};
    };
}

extern "C" {

// Characters are most of the calls of a deck: a printable ASCII character
// that follows another character waits in the Reader's buffer for the text
// the last one went to, when nothing else has to see it (nothing is
// allocated, and nothing can fail, on this short way).
[[gnu::noinline]] static void CharOutCall(uint32_t code, uintptr_t u1) {
    R::Call(u1, SO_CHAR_OUT, None{}, Void([&](ReaderImpl& r) { r.CharOut(code); }), code);
}
static void CharOutRoutine(uint32_t code, uintptr_t u1, uintptr_t) {
    ReaderImpl* reader = reinterpret_cast<ReaderImpl*>(u1);
    if (reader->fastText != nullptr && code - 0x20u < 0x5Fu && reader->fastLength < ReaderImpl::kFastBuffer) {
        reader->fastBuffer[reader->fastLength++] = static_cast<char>(code);
        return;
    }
    CharOutCall(code, u1);
}
static void SpecialCharOutRoutine(uint32_t code, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_SPECIAL_CHAR_OUT, None{}, Void([&](ReaderImpl& r) { r.SpecialCharOut(code); }), code);
}
static void TabStopRoutine(const TabStopInfo* stop, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_TAB_STOP, None{}, Void([&](ReaderImpl& r) { r.TabStop(stop); }), stop);
}
static int16_t BreakOutRoutine(uint32_t code, uint32_t zero, uintptr_t u1, uintptr_t) {
    return R::Call(
        u1, SO_BREAK_OUT, int16_t{1}, [&](ReaderImpl& r) { return r.BreakOut(code); }, code, zero);
}
static void SectionKindRoutine(uint32_t kind, uint32_t z1, uint32_t z2, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_SECTION_KIND, None{}, Void([&](ReaderImpl& r) { r.SectionKind(); }), kind, z1, z2);
}
static void AbortRoutine(uint32_t code, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_ABORT, None{}, Void([&](ReaderImpl& r) { r.Abort(); }), code);
}
static void PaletteBeginRoutine(uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_PALETTE_BEGIN, None{}, Void([&](ReaderImpl& r) { r.PaletteBegin(); }));
}
static void PaletteEntryRoutine(uint32_t red, uint32_t green, uint32_t blue, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_PALETTE_ENTRY, None{}, Void([&](ReaderImpl& r) { r.PaletteEntry(red, green, blue); }), red, green,
            blue);
}
static void PaletteEndRoutine(uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_PALETTE_END, None{}, Void([&](ReaderImpl& r) { r.PaletteEnd(); }));
}
static void FontNameRoutine(uint32_t one, const char* name, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_FONT_NAME, None{}, Void([&](ReaderImpl& r) { r.FontName(name); }), one, name);
}
static void DrawingHeaderRoutine(const DrawingHeader* header, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_DRAWING_HEADER, None{}, Void([&](ReaderImpl& r) { r.DrawingHeaderOut(header); }), header);
}
static void DrawObjectRoutine(uint32_t code, uint16_t size, const void* data, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_DRAW_OBJECT, None{}, Void([&](ReaderImpl& r) { r.DrawObject(code, size, data); }), code, size, data);
}
static void DrawAttrRoutine(uint32_t code, uint16_t size, const void* data, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_DRAW_ATTR, None{}, Void([&](ReaderImpl& r) { r.DrawAttr(code, size, data); }), code, size, data);
}
static void GraphicObjectRoutine(const GraphicDescriptor* descriptor, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_GRAPHIC_OBJECT, None{}, Void([&](ReaderImpl& r) { r.GraphicObject(descriptor); }), descriptor);
}
static void TagOpenRoutine(uint32_t kind, uint32_t id, const void* data, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_TAG_OPEN, None{}, Void([&](ReaderImpl& r) { r.TagOpen(kind, id, data); }), kind, id, data);
}
static void TagCloseRoutine(uint32_t kind, uint32_t id, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_TAG_CLOSE, None{}, Void([&](ReaderImpl& r) { r.TagClose(kind, id); }), kind, id);
}
static void BulletRoutine(uint32_t ten, uint32_t zero, const BulletInfo* bullet, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_BULLET, None{}, Void([&](ReaderImpl& r) { r.Bullet(bullet); }), ten, zero, bullet);
}
static void GraphicPlacementRoutine(uint32_t zero, uint32_t tag, const GraphicPlacement* placement, uintptr_t u1,
                                    uintptr_t) {
    R::Call(u1, SO_GRAPHIC_PLACEMENT, None{}, Void([&](ReaderImpl& r) { r.GraphicPlacementOut(tag, placement); }), zero,
            tag, placement);
}
static void TextColourRoutine(uint32_t zero, uint32_t colour, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_TEXT_COLOUR, None{}, Void([&](ReaderImpl& r) { r.TextColour(colour); }), zero, colour);
}
static void CharSetRoutine(uint32_t charSet, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_CHAR_SET, None{}, Void([&](ReaderImpl& r) { r.CharSet(charSet); }), charSet);
}
static void PatternBitmapRoutine(uint32_t one, uint32_t size, uint32_t one2, const PatternBitmap* bitmap, uint32_t* id,
                                 uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_PATTERN_BITMAP, None{}, Void([&](ReaderImpl& r) { r.PatternBitmapOut(bitmap, id); }), one, size,
            one2, bitmap, id);
}
static void GradientFillRoutine(const GradientInfo* gradient, uint32_t* id, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_GRADIENT_FILL, None{}, Void([&](ReaderImpl& r) { r.GradientFill(gradient, id); }), gradient, id);
}
static void TextAttrRoutine(uint32_t code, uint32_t a, uint32_t b, uint32_t c, uintptr_t u1, uintptr_t) {
    R::Call(u1, SO_TEXT_ATTR, None{}, Void([&](ReaderImpl& r) { r.TextAttr(code, a, b, c); }), code, a, b, c);
}

}  // extern "C"

// Stores a routine of any type in the filter's generic slot type; the
// filter casts it back to the same type before calling it.
template <typename Fn>
KxRoutine Slot(Fn fn) {
    return reinterpret_cast<KxRoutine>(fn);
}

}  // namespace

void ReaderImpl::InstallRoutines() {
    struct Entry {
        int number;
        KxRoutine routine;
        bool text;  // needed for plain text
    };
    const Entry entries[] = {
        {SO_CHAR_OUT, Slot(&CharOutRoutine), true},
        {SO_SPECIAL_CHAR_OUT, Slot(&SpecialCharOutRoutine), true},
        {SO_TAB_STOP, Slot(&TabStopRoutine), false},
        {SO_BREAK_OUT, Slot(&BreakOutRoutine), true},
        {SO_SECTION_KIND, Slot(&SectionKindRoutine), true},
        {SO_ABORT, Slot(&AbortRoutine), true},
        {SO_PALETTE_BEGIN, Slot(&PaletteBeginRoutine), false},
        {SO_PALETTE_ENTRY, Slot(&PaletteEntryRoutine), false},
        {SO_PALETTE_END, Slot(&PaletteEndRoutine), false},
        {SO_FONT_NAME, Slot(&FontNameRoutine), true},  // a symbol font changes what the characters are
        {SO_DRAWING_HEADER, Slot(&DrawingHeaderRoutine), false},
        {SO_DRAW_OBJECT, Slot(&DrawObjectRoutine), true},
        {SO_DRAW_ATTR, Slot(&DrawAttrRoutine), false},
        {SO_GRAPHIC_OBJECT, Slot(&GraphicObjectRoutine), false},
        {SO_TAG_OPEN, Slot(&TagOpenRoutine), true},
        {SO_TAG_CLOSE, Slot(&TagCloseRoutine), true},
        {SO_BULLET, Slot(&BulletRoutine), false},
        {SO_GRAPHIC_PLACEMENT, Slot(&GraphicPlacementRoutine), false},
        {SO_TEXT_COLOUR, Slot(&TextColourRoutine), false},
        {SO_CHAR_SET, Slot(&CharSetRoutine), true},
        {SO_PATTERN_BITMAP, Slot(&PatternBitmapRoutine), false},
        {SO_GRADIENT_FILL, Slot(&GradientFillRoutine), false},
        {SO_TEXT_ATTR, Slot(&TextAttrRoutine), false},
    };
    // An uninstalled routine stays an empty slot, which the filter passes over.
    for (const Entry& e : entries)
        if (e.text || !options.textOnly) library->setSoRtn()(static_cast<int16_t>(e.number), e.routine, proc);
    library->setUser()(reinterpret_cast<uintptr_t>(this), 0, proc);
}

}  // namespace ppt7::host
