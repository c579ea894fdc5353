// The atom decoders of the record reader.
//
// Conventions: u8 is one byte fetch, u16/u32 are read in the stream's byte
// order; "skip n" moves the stream n bytes on. A byte that lies past the end
// of the data is -1 and is stored as -1 in its field's width (all bits set).
#include "input/atom_decoders.h"

#include <cstring>

#include "input/record_reader.h"

namespace ppt7 {
namespace {

int16_t U8(ProcBlock* proc) { return ReadByte(StreamReader(proc)); }

// A byte widened without sign, except that -1 (past the end) sets all bits.
uint8_t Byte8(int16_t byte) { return static_cast<uint8_t>(byte); }
uint16_t Byte16(int16_t byte) { return static_cast<uint16_t>(byte); }
uint32_t Byte32(int16_t byte) { return static_cast<uint32_t>(static_cast<int32_t>(byte)); }

void Skip(ProcBlock* proc, uint32_t count) { ReadBufferSeek(StreamReader(proc), count, 1); }

int32_t S32(ProcBlock* proc) { return static_cast<int32_t>(Read32(proc)); }

// A 32-bit value in the stream's byte order, taken byte by byte so that the
// end of the data is seen: false when a byte of it could not be read.
bool WholeValue32(ProcBlock* proc, uint32_t& value) {
    ReadBuffer* reader = StreamReader(proc);
    const bool little = proc->data.read32 == BYTE_ORDER_LITTLE;
    value = 0;
    for (int i = 0; i < 4; ++i) {
        int16_t byte = ReadByte(reader);
        if (byte < 0) return false;
        int shift = little ? 8 * i : 8 * (3 - i);
        value |= static_cast<uint32_t>(byte) << shift;
    }
    return true;
}

// Reads up to `limit` pairs of 32-bit values into a movable block that grows
// with the pairs actually read, and stops at the end of the data. Returns the
// block (0 when no pair was read or memory could not be had) and, in `held`,
// the pairs it holds.
MemHandle ReadPairs(ProcBlock* proc, uint32_t limit, uint32_t& held) {
    constexpr uint32_t kBatch = 64;
    uint32_t batch[2 * kBatch];
    uint32_t inBatch = 0;
    MemHandle block = 0;
    held = 0;
    bool more = limit > 0;
    while (more) {
        uint32_t first = 0, second = 0;
        more = WholeValue32(proc, first) && WholeValue32(proc, second);
        if (more) {
            batch[2 * inBatch] = first;
            batch[2 * inBatch + 1] = second;
            ++inBatch;
            more = held + inBatch < limit;
        }
        if (inBatch == 0 || (more && inBatch < kBatch)) continue;
        const uint32_t size = (held + inBatch) * 8;
        MemHandle grown = block == 0 ? MemAlloc(MEM_MOVABLE, size) : MemReAlloc(block, size, 0);
        if (grown == 0) {
            MemFree(block);
            held = 0;
            return 0;
        }
        block = grown;
        unsigned char* place = static_cast<unsigned char*>(MemLock(block));
        std::memcpy(place + static_cast<size_t>(held) * 8, batch, static_cast<size_t>(inBatch) * 8);
        MemUnlock(block);
        held += inBatch;
        inBatch = 0;
    }
    return block;
}

}  // namespace

uint32_t HostCharSet(int16_t windowsCharSet) {
    switch (windowsCharSet) {
        case 128: return KX_CHARSET_SHIFT_JIS;
        case 129: return KX_CHARSET_KOREAN;
        case 134: return KX_CHARSET_GB2312;
        case 136: return KX_CHARSET_BIG5;
        default: return KX_CHARSET_SINGLE;
    }
}

void DecodeSlideFlags(ProcBlock* proc, SlideFlagsAtom& atom) {
    for (int i = 0; i < 4; ++i) atom.values[i] = Read32(proc);
    atom.showMasterObjects = Byte8(U8(proc));
    atom.followMasterScheme = Byte8(U8(proc));
    Read16(proc);
    atom.followMasterBackground = Byte8(U8(proc));
}

void DecodeSlideAtom(ProcBlock* proc, SlideAtom& atom) {
    atom.identifier = Read32(proc);
    atom.masterRef = Read32(proc);
}

void DecodeColourList(ProcBlock* proc, ColourList& list) {
    Skip(proc, 16);
    int32_t stated = S32(proc);
    int32_t count = stated < 0 ? 0 : stated > kColourListRoom ? kColourListRoom : stated;
    list.count = static_cast<int16_t>(count);
    for (int i = 0; i < count; ++i) {
        list.entries[i].red = Byte16(U8(proc));
        list.entries[i].green = Byte16(U8(proc));
        list.entries[i].blue = Byte16(U8(proc));
        U8(proc);
    }
    // Colours beyond the room are passed over, so that the stream stands
    // where the whole list ends (a colour list is often a container, whose
    // next record follows its last colour). A list that would end past 2^32
    // is damaged data.
    if (stated > kColourListRoom) {
        uint64_t end = static_cast<uint64_t>(TellStream(proc)) + 4u * static_cast<uint64_t>(stated - count);
        if (end > 0xFFFFFFFFu) {
            proc->data.decodeDamaged = 1;
            return;
        }
        SeekStream(proc, static_cast<uint32_t>(end));
    }
}

void DecodeSlideListAtom(ProcBlock* proc, SlideListAtom& atom) { atom.value = Read32(proc); }

void DecodeStyle(ProcBlock* proc, StyleAtom& atom) {
    atom.lineNone = Byte8(U8(proc));
    atom.lineDash = Byte8(U8(proc));
    atom.lineByte3 = Byte8(U8(proc));
    atom.lineWidth = Byte8(U8(proc));
    atom.lineColour = Read32(proc);
    atom.lineValue2 = Read32(proc);
    atom.fillNone = Byte8(U8(proc));
    atom.fillKind = Byte8(U8(proc));
    Read16(proc);
    atom.fillParam = Read32(proc);
    atom.fillColour = Read32(proc);
    atom.fillBackColour = Read32(proc);
    atom.unusedBytes[0] = Byte8(U8(proc));
    atom.unusedBytes[1] = Byte8(U8(proc));
    atom.unusedValue = Read32(proc);
    Read16(proc);
    atom.unusedValues[0] = Read32(proc);
    atom.unusedValues[1] = Read32(proc);
    atom.unusedByte = Byte8(U8(proc));
    Skip(proc, 3);
    atom.styleRotation = S32(proc);
    atom.styleFlip = S32(proc);
}

void DecodeShape(ProcBlock* proc, ShapeAtom& atom) {
    atom.shapeKind = Read32(proc);
    atom.adjust = Read32(proc);
    atom.flip = Byte8(U8(proc));
    Skip(proc, 3);
    atom.frameLeft = S32(proc);
    atom.frameTop = S32(proc);
    atom.frameRight = S32(proc);
    atom.frameBottom = S32(proc);
    atom.rotation = S32(proc);
    atom.unusedValue = Read32(proc);
    atom.textFlag = Byte8(U8(proc));
    atom.pictureFlag = Byte8(U8(proc));
}

void DecodePlaceholder(ProcBlock* proc, PlaceholderAtom& atom) { atom.kind = Byte8(U8(proc)); }

void DecodeLine(ProcBlock* proc, LineAtom& atom) {
    atom.x1 = S32(proc);
    atom.y1 = S32(proc);
    atom.x2 = S32(proc);
    atom.y2 = S32(proc);
}

void DecodePolygon(ProcBlock* proc, PolygonAtom& atom) {
    for (int i = 0; i < 4; ++i) atom.first[i] = S32(proc);
    for (int i = 0; i < 4; ++i) atom.second[i] = S32(proc);
    atom.pointCount = Read32(proc);
    atom.closed = Byte8(U8(proc));
    Skip(proc, 3);
}

void DecodeArc(ProcBlock* proc, ArcAtom& atom) {
    atom.left = S32(proc);
    atom.top = S32(proc);
    atom.right = S32(proc);
    atom.bottom = S32(proc);
    atom.startAngle = S32(proc);
    atom.sweep = S32(proc);
    atom.rotation = S32(proc);
}

void DecodeTextFlags(ProcBlock* proc, TextFlagsAtom& atom) {
    Skip(proc, 8);
    uint16_t v = Read16(proc);
    Read16(proc);
    uint32_t w = Read32(proc);
    atom.bytes[0] = static_cast<uint8_t>(v & 0x03);
    atom.bytes[1] = static_cast<uint8_t>((v >> 2) & 0x03);
    atom.bytes[2] = static_cast<uint8_t>((v >> 4) & 0x30);
    atom.bytes[3] = static_cast<uint8_t>(w & 0x0F);
    atom.bytes[4] = static_cast<uint8_t>((w >> 4) & 0x0F);
    atom.bytes[5] = static_cast<uint8_t>((w >> 8) & 0x03);
}

void DecodeTextFrame(ProcBlock* proc, TextFrameAtom& atom) {
    atom.textKind = Read32(proc);
    Skip(proc, 12);
    for (int i = 0; i < 5; ++i) atom.values[i] = S32(proc);
}

void DecodeCrop(ProcBlock* proc, CropAtom& atom) {
    atom.cropLeft = Read32(proc);
    atom.cropTop = Read32(proc);
    atom.cropRight = Read32(proc);
    atom.cropBottom = Read32(proc);
}

void DecodeRuler(ProcBlock* proc, RulerAtom& atom) {
    for (int i = 0; i < 13; ++i) atom.words[i] = Read32(proc);
}

void DecodeIndex(ProcBlock* proc, IndexAtom& atom) { atom.value = Read32(proc); }

void DecodeFont(ProcBlock* proc, FontAtom& atom) {
    Skip(proc, 23);
    atom.fontCharSet = HostCharSet(U8(proc));
    Skip(proc, 4);
    for (int i = 0; i < 32; ++i) {
        int16_t byte = U8(proc);
        atom.name[i] = static_cast<char>(Byte8(byte));
        if (byte == 0) break;
    }
    atom.name[32] = 0;
}

void DecodeHeaderFooter(ProcBlock* proc, HeaderFooterAtom& atom) {
    atom.showDate = Byte32(U8(proc));
    atom.autoDate = Byte32(U8(proc));
    atom.dateFormat = Read16(proc);
    atom.fixedDate = Byte32(U8(proc));
    atom.showSlideNumber = Byte32(U8(proc));
    atom.unusedFlag = Byte32(U8(proc));
    atom.showFooter = Byte32(U8(proc));
}

void DecodePolygonPoints(ProcBlock* proc, uint32_t length) {
    InstanceData& d = proc->data;
    if (d.polygonPoints != 0) MemFree(d.polygonPoints);
    d.polygonPoints = 0;
    d.polygonPointsHeld = 0;

    uint32_t limit = Read16(proc);
    const uint32_t pointCount = d.polygonAtom.pointCount;
    if (pointCount < limit) limit = pointCount;
    const uint32_t roomInRecord = length >= 2 ? (length - 2) / 8 : 0;
    if (roomInRecord < limit) limit = roomInRecord;

    uint32_t held = 0;
    d.polygonPoints = ReadPairs(proc, limit, held);
    d.polygonPointsHeld = held;
}

MemHandle DecodeTabStops(ProcBlock* proc, uint32_t length) {
    uint32_t held = 0;
    return ReadPairs(proc, length / 8, held);
}

}  // namespace ppt7
