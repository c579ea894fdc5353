// TraceObserver: routine calls back to their typed arguments, then to lines.
#include "trace_observer.h"

#include "trace/trace_format.h"

namespace ppt7::cli {

namespace {
uint32_t U(uintptr_t v) { return static_cast<uint32_t>(v); }
template <typename T>
const T* P(uintptr_t v) {
    return reinterpret_cast<const T*>(v);
}
}  // namespace

void TraceObserver::OnCall(int routine, const uintptr_t* a, int count) {
    auto arg = [&](int i) -> uintptr_t { return i < count ? a[i] : 0; };
    std::string line;
    switch (routine) {
        case SO_CHAR_OUT: line = trace::SoCharOut(U(arg(0))); break;
        case SO_SPECIAL_CHAR_OUT: line = trace::SoSpecialCharOut(U(arg(0))); break;
        case SO_TAB_STOP: line = trace::SoTabStop(P<TabStopInfo>(arg(0))); break;
        case SO_BREAK_OUT: line = trace::SoBreakOut(U(arg(0)), U(arg(1))); break;
        case SO_SECTION_KIND: line = trace::SoSectionKind(U(arg(0)), U(arg(1)), U(arg(2))); break;
        case SO_ABORT: line = trace::SoAbort(U(arg(0))); break;
        case SO_PALETTE_BEGIN: line = trace::SoPaletteBegin(); break;
        case SO_PALETTE_ENTRY: line = trace::SoPaletteEntry(U(arg(0)), U(arg(1)), U(arg(2))); break;
        case SO_PALETTE_END: line = trace::SoPaletteEnd(); break;
        case SO_FONT_NAME: line = trace::SoFontName(U(arg(0)), P<char>(arg(1))); break;
        case SO_DRAWING_HEADER: line = trace::SoDrawingHeader(P<DrawingHeader>(arg(0))); break;
        case SO_DRAW_OBJECT:
            line = trace::SoDrawObject(U(arg(0)), static_cast<uint16_t>(arg(1)), P<void>(arg(2)));
            break;
        case SO_DRAW_ATTR: line = trace::SoDrawAttr(U(arg(0)), static_cast<uint16_t>(arg(1)), P<void>(arg(2))); break;
        case SO_GRAPHIC_OBJECT: line = trace::SoGraphicObject(P<GraphicDescriptor>(arg(0))); break;
        case SO_TAG_OPEN: line = trace::SoTagOpen(U(arg(0)), U(arg(1)), P<void>(arg(2))); break;
        case SO_TAG_CLOSE: line = trace::SoTagClose(U(arg(0)), U(arg(1))); break;
        case SO_BULLET: line = trace::SoBullet(U(arg(0)), U(arg(1)), P<BulletInfo>(arg(2))); break;
        case SO_GRAPHIC_PLACEMENT:
            line = trace::SoGraphicPlacement(U(arg(0)), U(arg(1)), P<GraphicPlacement>(arg(2)));
            break;
        case SO_TEXT_COLOUR: line = trace::SoTextColour(U(arg(0)), U(arg(1))); break;
        case SO_CHAR_SET: line = trace::SoCharSet(U(arg(0))); break;
        case SO_PATTERN_BITMAP: {
            const uint32_t* id = P<uint32_t>(arg(4));
            line = trace::SoPatternBitmap(U(arg(0)), U(arg(1)), U(arg(2)), P<PatternBitmap>(arg(3)), id ? *id : 0);
            break;
        }
        case SO_GRADIENT_FILL: {
            const uint32_t* id = P<uint32_t>(arg(1));
            line = trace::SoGradientFill(P<GradientInfo>(arg(0)), id ? *id : 0);
            break;
        }
        case SO_TEXT_ATTR: line = trace::SoTextAttr(U(arg(0)), U(arg(1)), U(arg(2)), U(arg(3))); break;
        default: line = "routine " + std::to_string(routine); break;
    }
    line += '\n';
    out_.Write(line);
}

}  // namespace ppt7::cli
