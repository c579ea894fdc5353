// The atom decoders of the record reader.
//
// Conventions: u8 is one byte fetch, u16/u32 are read in the stream's byte
// order; "skip n" moves the stream n bytes on. A byte that lies past the end
// of the data is -1 and is stored as -1 in its field's width (all bits set).
//
// Each decoder is written once over a source of values and runs over one of
// two: while the reader's window holds the atom's whole layout, its values
// are taken in place from the window and the reader moves on once by the
// bytes taken; otherwise (at a window's end or the data's end) value by value
// through the fill. The stream reader is looked up once per atom.
#include "records/atom_decoders.h"

#include <cassert>
#include <cstring>

#include "core/charsets.h"
#include "records/record_reader.h"

namespace ppt7 {
namespace {

// Values taken in place from bytes the window holds.
struct InPlace {
    const uint8_t* at;
    bool little16, little32;
    int16_t U8() { return *at++; }
    uint16_t U16() {
        const uint8_t* p = at;
        at += 2;
        return little16 ? static_cast<uint16_t>(p[0] | p[1] << 8) : static_cast<uint16_t>(p[0] << 8 | p[1]);
    }
    uint32_t U32() {
        const uint32_t value = LoadWord32(at, little32);
        at += 4;
        return value;
    }
    void Skip(uint32_t count) { at += count; }
};

// Values read one by one through the reader, which refills its window and
// gives -1 past the end of the data (16-bit values whose bytes the window
// holds are still taken in place).
struct ValueByValue {
    ReadBuffer* reader;
    bool little16, little32;
    int16_t U8() { return ReadByte(reader); }
    uint16_t U16() {
        if (const uint8_t* p = Take(2)) return InPlace{p, little16, little32}.U16();
        return little16 ? Read16LE(reader) : Read16BE(reader);
    }
    uint32_t U32() {
        if (const uint8_t* p = Take(4)) return InPlace{p, little16, little32}.U32();
        return little32 ? Read32LE(reader) : Read32BE(reader);
    }
    // The next `count` bytes when the window holds them (the reader moved
    // past them), else nullptr.
    const uint8_t* Take(int16_t count) {
        if (reader->remaining < count) return nullptr;
        const uint8_t* p = reader->cursor;
        reader->cursor += count;
        reader->remaining = static_cast<int16_t>(reader->remaining - count);
        return p;
    }
    void Skip(uint32_t count) { ReadBufferSeek(reader, count, 1); }
};

// Runs `decode` over the values of a layout of at most `size` bytes: in
// place while the window holds them all, value by value otherwise.
template <typename Decode>
void ReadLayout(ProcBlock* proc, uint32_t size, Decode decode) {
    ReadBuffer* reader = StreamReader(proc);
    const bool little16 = proc->data.reader.read16 == BYTE_ORDER_LITTLE;
    const bool little32 = proc->data.reader.read32 == BYTE_ORDER_LITTLE;
    if (reader->remaining >= 0 && static_cast<uint32_t>(reader->remaining) >= size) {
        InPlace in{reader->cursor, little16, little32};
        decode(in);
        const auto taken = static_cast<uint32_t>(in.at - reader->cursor);
        assert(taken <= size);
        reader->cursor += taken;
        reader->remaining = static_cast<int16_t>(reader->remaining - static_cast<int32_t>(taken));
        return;
    }
    ValueByValue values{reader, little16, little32};
    decode(values);
}

// A byte widened without sign, except that -1 (past the end) sets all bits.
uint8_t Byte8(int16_t byte) { return static_cast<uint8_t>(byte); }
uint16_t Byte16(int16_t byte) { return static_cast<uint16_t>(byte); }
uint32_t Byte32(int16_t byte) { return static_cast<uint32_t>(static_cast<int32_t>(byte)); }

template <typename Source>
int32_t S32(Source& in) {
    return static_cast<int32_t>(in.U32());
}

// A 32-bit value in the stream's byte order, taken byte by byte so that the
// end of the data is seen: false when a byte of it could not be read.
bool WholeValue32(ReadBuffer* reader, bool little, uint32_t& value) {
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
    ReadBuffer* reader = StreamReader(proc);
    const bool little = proc->data.reader.read32 == BYTE_ORDER_LITTLE;
    held = 0;
    bool more = limit > 0;
    while (more) {
        uint32_t first = 0, second = 0;
        more = WholeValue32(reader, little, first) && WholeValue32(reader, little, second);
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

void DecodeSlideFlags(ProcBlock* proc, SlideFlagsAtom& atom) {
    ReadLayout(proc, 21, [&atom](auto& in) {
        for (int i = 0; i < 4; ++i) atom.values[i] = in.U32();
        atom.showMasterObjects = Byte8(in.U8());
        atom.followMasterScheme = Byte8(in.U8());
        in.U16();
        atom.followMasterBackground = Byte8(in.U8());
    });
}

void DecodeSlideAtom(ProcBlock* proc, SlideAtom& atom) {
    ReadLayout(proc, 8, [&atom](auto& in) {
        atom.identifier = in.U32();
        atom.masterRef = in.U32();
    });
}

void DecodeColourList(ProcBlock* proc, ColourList& list) {
    int32_t stated = 0, count = 0;
    ReadLayout(proc, 20 + 4 * kColourListRoom, [&](auto& in) {
        in.Skip(16);
        stated = S32(in);
        count = stated < 0 ? 0 : stated > kColourListRoom ? kColourListRoom : stated;
        list.count = static_cast<int16_t>(count);
        for (int i = 0; i < count; ++i) {
            list.entries[i].red = Byte16(in.U8());
            list.entries[i].green = Byte16(in.U8());
            list.entries[i].blue = Byte16(in.U8());
            in.U8();
        }
    });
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

void DecodeSlideListAtom(ProcBlock* proc, SlideListAtom& atom) {
    ReadLayout(proc, 4, [&atom](auto& in) { atom.value = in.U32(); });
}

void DecodeStyle(ProcBlock* proc, StyleAtom& atom) {
    ReadLayout(proc, 56, [&atom](auto& in) {
        atom.lineNone = Byte8(in.U8());
        atom.lineDash = Byte8(in.U8());
        atom.lineByte3 = Byte8(in.U8());
        atom.lineWidth = Byte8(in.U8());
        atom.lineColour = in.U32();
        atom.lineValue2 = in.U32();
        atom.fillNone = Byte8(in.U8());
        atom.fillKind = Byte8(in.U8());
        in.U16();
        atom.fillParam = in.U32();
        atom.fillColour = in.U32();
        atom.fillBackColour = in.U32();
        atom.unusedBytes[0] = Byte8(in.U8());
        atom.unusedBytes[1] = Byte8(in.U8());
        atom.unusedValue = in.U32();
        in.U16();
        atom.unusedValues[0] = in.U32();
        atom.unusedValues[1] = in.U32();
        atom.unusedByte = Byte8(in.U8());
        in.Skip(3);
        atom.styleRotation = S32(in);
        atom.styleFlip = S32(in);
    });
}

void DecodeShape(ProcBlock* proc, ShapeAtom& atom) {
    ReadLayout(proc, 38, [&atom](auto& in) {
        atom.shapeKind = in.U32();
        atom.adjust = in.U32();
        atom.flip = Byte8(in.U8());
        in.Skip(3);
        atom.frameLeft = S32(in);
        atom.frameTop = S32(in);
        atom.frameRight = S32(in);
        atom.frameBottom = S32(in);
        atom.rotation = S32(in);
        atom.unusedValue = in.U32();
        atom.textFlag = Byte8(in.U8());
        atom.pictureFlag = Byte8(in.U8());
    });
}

void DecodePlaceholder(ProcBlock* proc, PlaceholderAtom& atom) {
    ReadLayout(proc, 1, [&atom](auto& in) { atom.kind = Byte8(in.U8()); });
}

void DecodeLineEnds(ProcBlock* proc, LineEndsAtom& atom, uint32_t length) {
    // An atom too short for both codes has no line ends: nothing past the
    // record is taken for them.
    atom = LineEndsAtom{};
    if (length < sizeof atom) return;
    ReadLayout(proc, sizeof atom, [&atom](auto& in) {
        atom.start = Byte8(in.U8());
        atom.end = Byte8(in.U8());
    });
}

void DecodeLine(ProcBlock* proc, LineAtom& atom) {
    ReadLayout(proc, 16, [&atom](auto& in) {
        atom.x1 = S32(in);
        atom.y1 = S32(in);
        atom.x2 = S32(in);
        atom.y2 = S32(in);
    });
}

void DecodePolygon(ProcBlock* proc, PolygonAtom& atom) {
    ReadLayout(proc, 40, [&atom](auto& in) {
        for (int i = 0; i < 4; ++i) atom.first[i] = S32(in);
        for (int i = 0; i < 4; ++i) atom.second[i] = S32(in);
        atom.pointCount = in.U32();
        atom.closed = Byte8(in.U8());
        in.Skip(3);
    });
}

void DecodeArc(ProcBlock* proc, ArcAtom& atom) {
    ReadLayout(proc, 28, [&atom](auto& in) {
        atom.left = S32(in);
        atom.top = S32(in);
        atom.right = S32(in);
        atom.bottom = S32(in);
        atom.startAngle = S32(in);
        atom.sweep = S32(in);
        atom.rotation = S32(in);
    });
}

void DecodeTextFlags(ProcBlock* proc, TextFlagsAtom& atom) {
    ReadLayout(proc, 16, [&atom](auto& in) {
        in.Skip(8);
        uint16_t v = in.U16();
        in.U16();
        uint32_t w = in.U32();
        atom.bytes[0] = static_cast<uint8_t>(v & 0x03);
        atom.bytes[1] = static_cast<uint8_t>((v >> 2) & 0x03);
        atom.bytes[2] = static_cast<uint8_t>((v >> 4) & 0x30);
        atom.bytes[3] = static_cast<uint8_t>(w & 0x0F);
        atom.bytes[4] = static_cast<uint8_t>((w >> 4) & 0x0F);
        atom.bytes[5] = static_cast<uint8_t>((w >> 8) & 0x03);
    });
}

void DecodeTextFrame(ProcBlock* proc, TextFrameAtom& atom) {
    ReadLayout(proc, 36, [&atom](auto& in) {
        atom.textKind = in.U32();
        in.Skip(12);
        for (int i = 0; i < 5; ++i) atom.values[i] = S32(in);
    });
}

void DecodeCrop(ProcBlock* proc, CropAtom& atom) {
    ReadLayout(proc, 16, [&atom](auto& in) {
        atom.cropLeft = in.U32();
        atom.cropTop = in.U32();
        atom.cropRight = in.U32();
        atom.cropBottom = in.U32();
    });
}

void DecodeRuler(ProcBlock* proc, RulerAtom& atom) {
    ReadLayout(proc, 52, [&atom](auto& in) {
        for (int i = 0; i < 13; ++i) atom.words[i] = in.U32();
    });
}

void DecodeIndex(ProcBlock* proc, IndexAtom& atom) {
    ReadLayout(proc, 4, [&atom](auto& in) { atom.value = in.U32(); });
}

void DecodeFont(ProcBlock* proc, FontAtom& atom) {
    ReadLayout(proc, 60, [&atom](auto& in) {
        in.Skip(23);
        atom.fontCharSet = HostCharSet(in.U8());
        in.Skip(4);
        for (int i = 0; i < 32; ++i) {
            int16_t byte = in.U8();
            atom.name[i] = static_cast<char>(Byte8(byte));
            if (byte == 0) break;
        }
        atom.name[32] = 0;
    });
}

void DecodeHeaderFooter(ProcBlock* proc, HeaderFooterAtom& atom) {
    ReadLayout(proc, 8, [&atom](auto& in) {
        atom.showDate = Byte32(in.U8());
        atom.autoDate = Byte32(in.U8());
        atom.dateFormat = in.U16();
        atom.fixedDate = Byte32(in.U8());
        atom.showSlideNumber = Byte32(in.U8());
        atom.unusedFlag = Byte32(in.U8());
        atom.showFooter = Byte32(in.U8());
    });
}

void ReleasePolygonPoints(ProcBlock* proc) {
    InstanceData& d = proc->data;
    if (d.atoms.polygonPoints != 0) MemFree(d.atoms.polygonPoints);
    d.atoms.polygonPoints = 0;
    d.atoms.polygonPointsHeld = 0;
}

void DecodePolygonPoints(ProcBlock* proc, uint32_t length) {
    InstanceData& d = proc->data;
    ReleasePolygonPoints(proc);

    uint32_t limit = Read16(proc);
    const uint32_t pointCount = d.atoms.polygonAtom.pointCount;
    if (pointCount < limit) limit = pointCount;
    const uint32_t roomInRecord = length >= 2 ? (length - 2) / 8 : 0;
    if (roomInRecord < limit) limit = roomInRecord;

    uint32_t held = 0;
    d.atoms.polygonPoints = ReadPairs(proc, limit, held);
    d.atoms.polygonPointsHeld = held;
}

MemHandle DecodeTabStops(ProcBlock* proc, uint32_t length) {
    uint32_t held = 0;
    return ReadPairs(proc, length / 8, held);
}

}  // namespace ppt7
