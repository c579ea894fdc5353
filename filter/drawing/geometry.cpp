// The measures of a shape's frame.
#include "drawing/geometry.h"

namespace ppt7 {

int64_t ScaleByAdjust(int64_t value, uint32_t adjust) {
    // The product of a 33-bit value and a 32-bit adjust may not fit 64 bits,
    // so the adjust is split into whole and partial multiples of 21600. Both
    // parts carry the sign of `value`, so truncating the partial one alone
    // truncates the whole quotient.
    const int64_t whole = adjust / 21600u;
    const int64_t part = adjust % 21600u;
    return value * whole + value * part / 21600;
}

FrameMeasures MeasureFrame(const ShapeAtom& shape) {
    FrameMeasures m{};
    m.left = shape.frameLeft;
    m.top = shape.frameTop;
    m.right = shape.frameRight;
    m.bottom = shape.frameBottom;
    m.w = m.right - m.left;
    m.h = m.bottom - m.top;
    m.aw = ScaleByAdjust(m.w, shape.adjust);
    m.ah = ScaleByAdjust(m.h, shape.adjust);
    m.cx = m.left + m.w / 2;
    m.cy = m.top + m.h / 2;
    return m;
}

}  // namespace ppt7
