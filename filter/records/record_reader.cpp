// The record reader: record headers, the decoding of atoms by reading mode,
// containers entered or skipped, and the stream moves of the walks.
#include "records/record_reader.h"

#include "core/abort.h"
#include "records/atom_decoders.h"

namespace ppt7 {

namespace {

// Types that are passed over whole, containers or not.
bool AlwaysSkipped(uint32_t type) {
    return type == RT_POLYGON_POINTS || type == 3037 || type == 4017 || type == RT_TEXT_ATOM ||
           (type >= 4006 && type <= 4012);
}

// Decodes an atom into a new movable block (zero-filled, so that the fields
// a layout leaves unwritten read the same every time). 0 when memory cannot
// be had; the record is then skipped all the same.
template <typename Atom>
MemHandle InBlock(ProcBlock* proc, void (*decode)(ProcBlock*, Atom&)) {
    MemHandle block = MemAlloc(MEM_MOVABLE | MEM_ZEROINIT, sizeof(Atom));
    if (block == 0) return 0;
    decode(proc, *static_cast<Atom*>(MemLock(block)));
    MemUnlock(block);
    return block;
}

// Decodes the payload by type and mode; the block made, or 0.
MemHandle Decode(ProcBlock* proc, ReadMode mode, uint32_t type, uint32_t length) {
    InstanceData& d = proc->data;
    switch (type) {
        case RT_SLIDE_FLAGS: DecodeSlideFlags(proc, d.save.slideFlags); return 0;
        case RT_SLIDE_ATOM: return InBlock(proc, DecodeSlideAtom);
        case RT_COLOUR_LIST:
            if (mode == RM_SECTION) {
                DecodeColourList(proc, d.save.slideColours);
                return 0;
            }
            return InBlock(proc, DecodeColourList);
        case RT_SLIDE_LIST_ATOM: return mode == RM_SCAN ? InBlock(proc, DecodeSlideListAtom) : 0;
        case RT_STYLE:
            if (mode == RM_SLIDE) {
                DecodeStyle(proc, d.atoms.styleAtom);
                return 0;
            }
            return InBlock(proc, DecodeStyle);
        case RT_SHAPE:
            if (mode == RM_SLIDE) {
                DecodeShape(proc, d.save.shapeAtom);
                return 0;
            }
            return InBlock(proc, DecodeShape);
        case RT_PLACEHOLDER: return InBlock(proc, DecodePlaceholder);
        case RT_LINE_ENDS:
            if (mode == RM_SLIDE) DecodeLineEnds(proc, d.lineEnds, length);
            return 0;
        case RT_LINE: DecodeLine(proc, d.atoms.lineAtom); return 0;
        case RT_POLYGON: DecodePolygon(proc, d.atoms.polygonAtom); return 0;
        case RT_ARC: DecodeArc(proc, d.atoms.arcAtom); return 0;
        case RT_POLYGON_POINTS: DecodePolygonPoints(proc, length); return 0;
        case RT_TEXT_FLAGS: return InBlock(proc, DecodeTextFlags);
        case RT_TEXT_FRAME: return InBlock(proc, DecodeTextFrame);
        case RT_CROP: return InBlock(proc, DecodeCrop);
        case RT_RULER: return InBlock(proc, DecodeRuler);
        case RT_TEXT_RULER:
        case RT_PICTURE_REF: return InBlock(proc, DecodeIndex);
        case RT_FONT: return InBlock(proc, DecodeFont);
        case RT_HEADER_FOOTER_ATOM: DecodeHeaderFooter(proc, d.save.headerFooter); return 0;
        case RT_TAB_STOPS: return DecodeTabStops(proc, length);
        default: return 0;
    }
}

}  // namespace

namespace {

// The four header words. While the window holds all 16 bytes they are taken
// from it in place (the byte fetch written out for the whole header);
// otherwise value by value through the fill.
void ReadHeader(ProcBlock* proc, ReadBuffer* reader, RecordInfo& record) {
    if (reader->remaining >= 16) {
        const uint8_t* p = reader->cursor;
        const bool little = proc->data.reader.read32 == BYTE_ORDER_LITTLE;
        record.type = LoadWord32(p, little);
        record.kind = LoadWord32(p + 4, little);
        record.length = LoadWord32(p + 8, little);
        record.instance = LoadWord32(p + 12, little);
        reader->cursor += 16;
        reader->remaining = static_cast<int16_t>(reader->remaining - 16);
        return;
    }
    record.type = Read32(proc);
    record.kind = Read32(proc);
    record.length = Read32(proc);
    record.instance = Read32(proc);
}

}  // namespace

RecordInfo ReadRecord(ProcBlock* proc, ReadMode mode) {
    RecordInfo record{};
    ReadBuffer* reader = StreamReader(proc);
    const uint32_t headerPos = ReadBufferTell(reader);
    ReadHeader(proc, reader, record);

    // Damaged data ends the walk: an impossible type (also what a header read
    // past the end of the data gives), or a record reaching past 2^32, whose
    // end would send the walk back to the start of the stream.
    if (record.type > RT_HIGHEST_VALID) RaiseAbort(proc);
    const uint64_t headerEnd = static_cast<uint64_t>(headerPos) + 16;
    const uint64_t end = headerEnd + record.length;
    if (end > UINT32_MAX) RaiseAbort(proc);

    record.data = Decode(proc, mode, record.type, record.length);
    if (proc->data.decodeDamaged != 0) {
        proc->data.decodeDamaged = 0;
        ReleaseRecord(record);
        RaiseAbort(proc);
    }
    if (record.kind != kContainerKind || AlwaysSkipped(record.type))
        ReadBufferSeek(reader, static_cast<uint32_t>(end), 0);
    record.nextPos = ReadBufferTell(reader);
    return record;
}

}  // namespace ppt7
