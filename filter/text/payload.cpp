// Payload cursors: a record's payload loaded piece by piece into one growing
// block, and the characters and style runs decoded from it. The block stays
// locked from PayloadOpen to PayloadClose, so every value is taken straight
// from it without a lock of its own.
#include "text/payload.h"

#include <cstring>

#include "records/record_reader.h"

namespace ppt7 {
namespace {

// Copies `count` bytes of the stream into `out`: straight from the window
// while it lasts, byte by byte through the fill otherwise. A byte past the
// end of the data is stored as 0xFF (-1 in a byte).
void ReadStreamBytes(ReadBuffer* reader, uint8_t* out, uint32_t count) {
    while (count > 0) {
        if (reader->remaining > 0) {
            uint32_t take = static_cast<uint32_t>(reader->remaining);
            if (take > count) take = count;
            std::memcpy(out, reader->cursor, take);
            reader->cursor += take;
            reader->remaining = static_cast<int16_t>(reader->remaining - static_cast<int16_t>(take));
            out += take;
            count -= take;
        } else {
            // `out` lies in a block just locked, which the analyzer cannot see.
            // NOLINTNEXTLINE(clang-analyzer-core.NullDereference)
            *out++ = static_cast<uint8_t>(ReadByte(reader));
            --count;
        }
    }
}

// Fills the last `piece` bytes of the cursor's block from the stream.
void FillPiece(PayloadCursor* cursor, uint32_t piece, ProcBlock* proc) {
    if (piece == 0) return;
    ReadStreamBytes(StreamReader(proc), cursor->bytes + (cursor->loaded - piece), piece);
}

// Loads the next piece (at most 1024 bytes). When the block cannot grow, the
// rest of the payload is given up: it reads as 0 like bytes past its end.
void LoadPiece(PayloadCursor* cursor, ProcBlock* proc) {
    uint32_t piece = cursor->toLoad < kPayloadPiece ? cursor->toLoad : kPayloadPiece;
    if (piece == 0) return;
    const uint32_t loaded = cursor->loaded;
    if (MemReAlloc(cursor->block, loaded + piece, MEM_MOVABLE) == 0) {
        cursor->toLoad = 0;
        return;
    }
    cursor->bytes = static_cast<uint8_t*>(MemAddress(cursor->block));  // the block may have moved
    SeekStream(proc, cursor->start + loaded);
    cursor->unread = cursor->unread + piece;
    cursor->loaded = loaded + piece;
    cursor->toLoad = cursor->toLoad - piece;
    FillPiece(cursor, piece, proc);
}

}  // namespace

bool PayloadOpen(PayloadCursor* cursor, uint32_t length, PayloadWhich which, TextMode mode, ProcBlock* proc) {
    PayloadClose(cursor);
    const uint32_t piece = length < kPayloadPiece ? length : kPayloadPiece;

    uint32_t start = TellStream(proc);
    if (which == PAYLOAD_TEXT && (mode == TEXT_STORED_DATE || mode == TEXT_FOOTER)) {
        start = mode == TEXT_STORED_DATE ? proc->data.save.hfText1Pos : proc->data.save.hfText3Pos;
        SeekStream(proc, start);
    }

    const MemHandle block = MemAlloc(MEM_MOVABLE, piece);
    if (block == 0) return false;
    cursor->start = start;
    cursor->loaded = piece;
    cursor->unread = piece;
    cursor->toLoad = length - piece;
    cursor->block = block;
    cursor->bytes = static_cast<uint8_t*>(MemLock(block));  // locked until PayloadClose
    FillPiece(cursor, piece, proc);
    return true;
}

uint32_t PayloadGet(int width, PayloadCursor* cursor, ProcBlock* proc) {
    const uint32_t want = static_cast<uint32_t>(width);
    if (cursor->unread < want) LoadPiece(cursor, proc);

    // The bytes that the block holds for this value; any beyond them (past
    // the end of the payload) count as 0.
    const uint32_t unread = cursor->unread;
    const uint32_t have = unread < want ? unread : want;
    cursor->unread = unread - have;
    if (width != 1 && width != 2 && width != 4) return 0;
    if (have == 0) return 0;

    const uint8_t* bytes = cursor->bytes + (cursor->loaded - unread);
    uint32_t value = 0;
    for (uint32_t i = 0; i < have; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

namespace {

constexpr uint32_t kCharRunBytes = 44;
constexpr uint32_t kParaRunBytes = 72;

// The fields of a run in payload order, each taken with get(width).
template <typename Get>
void FillCharRun(CharRun& r, Get get) {
    r.count = static_cast<uint16_t>(get(4));
    get(16);
    r.fontIndex = static_cast<int16_t>(get(2));
    r.fontRef = static_cast<int16_t>(get(2));
    r.size = static_cast<uint16_t>(get(4));
    r.styleBits = static_cast<uint16_t>(get(2));
    r.colour = get(4);
    get(2);
    r.charOffset = static_cast<int32_t>(get(4));
    r.code64Value = get(4);
}

template <typename Get>
void FillParaRun(ParaRun& r, Get get) {
    r.count = static_cast<uint16_t>(get(4));
    get(16);
    const uint32_t bits = get(1);
    r.bulletOn = static_cast<uint8_t>(bits & 3);
    r.bulletFontGiven = static_cast<uint8_t>((bits >> 2) & 3);
    r.bulletColourGiven = static_cast<uint8_t>((bits >> 4) & 3);
    r.bulletSizeGiven = static_cast<uint8_t>(bits >> 6);
    get(1);
    r.bulletColour = get(4);
    r.bulletChar = static_cast<uint8_t>(get(1));
    get(1);
    r.bulletFontIndex = static_cast<int16_t>(get(2));
    r.bulletFontRef = static_cast<int16_t>(get(2));
    r.bulletSize = get(4);
    r.unused1 = get(4);
    r.unused2 = get(4);
    r.indentLevel = get(4);
    r.alignment = static_cast<uint8_t>(get(4));
    r.lineSpacing = static_cast<int32_t>(get(4));
    r.spaceBefore = static_cast<int32_t>(get(4));
    r.spaceAfter = static_cast<int32_t>(get(4));
    r.unused3 = get(4);
    for (uint8_t& b : r.unusedBytes) b = static_cast<uint8_t>(get(1));
}

// Decodes a run of `size` bytes: `fill` takes its fields with the getter it
// is handed. While the loaded bytes hold the whole run the getter reads them
// in place (the same values PayloadGet gives, without a call and a check for
// each); otherwise it is PayloadGet.
template <typename Fill>
void DecodeWhole(uint32_t size, PayloadCursor* cursor, ProcBlock* proc, Fill fill) {
    if (cursor->unread >= size) {
        const uint8_t* p = cursor->bytes + (cursor->loaded - cursor->unread);
        cursor->unread = cursor->unread - size;
        fill([&p](int width) {
            uint32_t value = 0;
            if (width <= 4)
                for (int i = 0; i < width; ++i) value |= static_cast<uint32_t>(p[i]) << (8 * i);
            p += width;
            return value;
        });
        return;
    }
    fill([cursor, proc](int width) { return PayloadGet(width, cursor, proc); });
}

}  // namespace

void DecodeRun(void* out, RunKind kind, PayloadCursor* cursor, TextMode, ProcBlock* proc) {
    switch (kind) {
        case RUN_CHARACTER: *static_cast<uint8_t*>(out) = PayloadByte(cursor, proc); return;
        case RUN_CHAR_RUN:
            DecodeWhole(kCharRunBytes, cursor, proc,
                        [out](auto get) { FillCharRun(*static_cast<CharRun*>(out), get); });
            return;
        case RUN_PARA_RUN:
            DecodeWhole(kParaRunBytes, cursor, proc,
                        [out](auto get) { FillParaRun(*static_cast<ParaRun*>(out), get); });
            return;
        default: return;
    }
}

void PayloadClose(PayloadCursor* cursor) {
    const MemHandle block = cursor->block;
    if (block != 0) {
        MemUnlock(block);
        MemFree(block);
    }
    *cursor = PayloadCursor{};
}

}  // namespace ppt7
