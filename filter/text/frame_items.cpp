// The items that open and close a text frame.
#include "text/frame_items.h"

#include <cstdint>

#include "items/draw_items.h"

namespace ppt7 {
namespace {

// In the unit of `header.entry.angle`, where the shape's own rotation is added to it.
constexpr int32_t kVerticalTextAngle = 2700;
constexpr int32_t kTurnedFrameWidening = 75;
constexpr uint32_t kFrameStartValue = 0x201;
constexpr uint16_t kTextFrameInfoSize = 36;

// Frame flags of TextFrameInfo.
enum FrameFlag : uint32_t {
    FRAME_FLAG_BYTE2_CLEAR = 0x4,
    FRAME_FLAG_BYTE5_0 = 0x10,
    // The names count bytes from 1, so BYTE5 is `bytes[4]`. The bits do not follow the byte's
    // value: 2 maps to 0x20 and 1 to 0x40.
    FRAME_FLAG_BYTE5_2 = 0x20,
    FRAME_FLAG_BYTE5_1 = 0x40,
    FRAME_FLAG_KIND_BODY = 0x100,
    FRAME_FLAG_KIND_TITLE = 0x200,
    FRAME_FLAG_KIND_2 = 0x400,
    FRAME_FLAG_KIND_3 = 0x800,
    FRAME_FLAG_KIND_OTHER = 0x1000,
};

// Exactly one kind bit is set, and at most one BYTE5 bit, since other values of that byte add
// nothing. With `bytes[1]` 0, `bytes[4]` 2 and kind 1 the result is 0x4 | 0x20 | 0x200 = 0x224.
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

}  // namespace

// The turned frame: opened when the shape is turned or the text is
// vertical, and the shape allows it; shapeRotated says whether it is open.
void EmitTurnedFrame(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    int64_t baseAngle = 0;
    if (flags.bytes[5] != 0) {
        save.shapeRotated = 1;
        baseAngle = kVerticalTextAngle;
    }
    // Clearing the flag matters beyond this call: `textContainer` sends the closing item when it
    // is still set, which would then have no opening item.
    if (save.shapeRotated == 0 || save.shapeAtom.textFlag == 0) {
        save.shapeRotated = 0;
        return;
    }
    const ShapeAtom& shape = save.shapeAtom;
    // Taken as 64-bit so that the differences and sums below cannot overflow before `ToCoord`.
    const int64_t left = shape.frameLeft, top = shape.frameTop;
    PathHeader header{};
    header.size = kPathHeaderSize;
    header.left = frame.values[1];
    header.top = frame.values[2];
    header.right = ToCoord(int64_t{frame.values[3]} + kTurnedFrameWidening);
    header.bottom = frame.values[4];
    header.transformCount = 1;
    header.entry.flags = KX_TRANSFORM_TURN;
    // The turn is about the middle of the shape's frame, not of the text box: edges 100 and 500
    // give 300.
    header.entry.originX = ToCoord(left + (shape.frameRight - left) / 2);
    header.entry.originY = ToCoord(top + (shape.frameBottom - top) / 2);
    // The division comes first and drops the remainder: rotation 725 gives 45, then 450, and with
    // vertical text 3150.
    header.entry.angle = ToCoord(baseAngle + (shape.rotation / 16) * int64_t{10});
    SoDrawObject(proc, KX_ITEM_TURNED_FRAME_BEGIN, kPathHeaderWithEntrySize, &header);
}

void EmitFrameStart(const TextFlagsAtom& flags, const TextFrameAtom& frame, ProcBlock* proc) {
    TextFrameInfo info{};
    info.left = frame.values[1];
    info.top = frame.values[2];
    // The right edge goes out as stored here; only the turned frame is widened.
    info.right = frame.values[3];
    info.bottom = frame.values[4];
    info.flags = FrameFlags(flags, frame.textKind);
    info.width = ToCoord(int64_t{info.right} - info.left);
    SoDrawObject(proc, KX_ITEM_TEXT_FRAME_BEGIN, kTextFrameInfoSize, &info);
    SoDrawObject(proc, KX_ITEM_TEXT_BEGIN, 0, nullptr);
    SoTextAttr(proc, KX_TEXT_FRAME_START, kFrameStartValue, 0, 0);
}

}  // namespace ppt7
