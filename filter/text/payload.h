// Payload cursors and the decoding of characters and style runs.
//
// A cursor reads a record's payload in pieces of at most 1024 bytes into one
// growing block. Its values are little-endian whatever the stream's byte
// order; a value past the end of the payload reads as 0.
#pragma once

#include <cstdint>

#include "interface/proc_block.h"

namespace ppt7 {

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

// Sets up the cursor over `length` bytes and loads the first piece. The
// payload starts at the stream's position, except for the text (which 0)
// in modes 2 and 4 (at hfText1Pos / hfText3Pos). False when memory for the
// block cannot be had.
bool PayloadOpen(PayloadCursor* cursor, uint32_t length, int which, int mode, ProcBlock* proc);

// A value of width 1, 2 or 4 bytes; width 16 passes over 16 bytes and gives 0.
uint32_t PayloadGet(int width, PayloadCursor* cursor, ProcBlock* proc);

// kind 0: one byte into *(uint8_t*)out; 1: a CharRun; 2: a ParaRun.
void DecodeRun(void* out, int kind, PayloadCursor* cursor, int mode, ProcBlock* proc);

// Frees the cursor's block.
void PayloadClose(PayloadCursor* cursor);

}  // namespace ppt7
