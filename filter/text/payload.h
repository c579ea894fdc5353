// Payload cursors and the decoding of characters and style runs.
//
// A cursor reads a record's payload in pieces of at most 1024 bytes into one
// growing block. Its values are little-endian whatever the stream's byte
// order; a byte past the end of the payload reads as 0, and nothing is ever
// read outside the block.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/proc_block.h"
#include "text/text_mode.h"

namespace ppt7 {

constexpr uint32_t kPayloadPiece = 1024;

// A character run as decoded from its 44 payload bytes.
struct CharRun {
    uint16_t count;
    uint16_t size;
    uint16_t styleBits;
    uint32_t colour;
    int16_t fontIndex;
    int16_t fontRef;
    int32_t charOffset;
    uint32_t code64Value;
};

// A paragraph run as decoded from its 72 payload bytes.
struct ParaRun {
    uint16_t count;
    uint8_t bulletOn;
    uint8_t bulletFontGiven;
    uint8_t bulletColourGiven;
    uint8_t bulletSizeGiven;
    uint32_t bulletColour;
    uint8_t bulletChar;
    int16_t bulletFontIndex;
    int16_t bulletFontRef;
    uint32_t bulletSize;
    uint8_t alignment;
    uint32_t indentLevel;
    uint32_t unused1, unused2;
    int32_t lineSpacing;
    int32_t spaceBefore;
    int32_t spaceAfter;
    uint32_t unused3;
    uint8_t unusedBytes[4];
};

// The runs live on the text walk's stack, which a host may leave by longjmp.
static_assert(std::is_trivially_destructible_v<CharRun> && std::is_trivially_destructible_v<ParaRun>);

// What DecodeRun decodes.
enum RunKind : int { RUN_CHARACTER = 0, RUN_CHAR_RUN = 1, RUN_PARA_RUN = 2 };

// Sets up the cursor over `length` bytes and loads the first piece. The
// payload starts at the stream's position, except for the text
// (PAYLOAD_TEXT) of the stored date and the footer, which starts at
// hfText1Pos / hfText3Pos.
// A block the cursor still held is freed first. False when memory for the
// block cannot be had; the cursor is then empty (block 0).
bool PayloadOpen(PayloadCursor* cursor, uint32_t length, PayloadWhich which, TextMode mode, ProcBlock* proc);

// A value of width 1, 2 or 4 bytes; width 16 passes over 16 bytes and gives
// 0. Loads at most one further piece when the loaded bytes run short.
uint32_t PayloadGet(int width, PayloadCursor* cursor, ProcBlock* proc);

// The next byte (a character of the text): taken in place while loaded bytes
// remain, through PayloadGet otherwise; the same byte PayloadGet(1) gives.
inline uint8_t PayloadByte(PayloadCursor* cursor, ProcBlock* proc) {
    const uint32_t unread = cursor->unread;
    if (unread == 0) return static_cast<uint8_t>(PayloadGet(1, cursor, proc));
    cursor->unread = unread - 1;
    return cursor->bytes[cursor->loaded - unread];
}

// True when every byte of the payload has been taken.
inline bool PayloadExhausted(const PayloadCursor* cursor) { return cursor->unread == 0 && cursor->toLoad == 0; }

// RUN_CHARACTER: one byte into *(uint8_t*)out; RUN_CHAR_RUN: a CharRun;
// RUN_PARA_RUN: a ParaRun; any other kind does nothing. The mode is not used.
void DecodeRun(void* out, RunKind kind, PayloadCursor* cursor, TextMode mode, ProcBlock* proc);

// Frees the cursor's block and empties the cursor.
void PayloadClose(PayloadCursor* cursor);

}  // namespace ppt7
