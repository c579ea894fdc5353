// The formatting steps of the style runs: paragraph formatting (alignment,
// indents, spacing), the bullet with its tagged formatting span, and the
// character formatting (size, style switches, font, character set, colour).
#include "text/style_runs.h"

#include <cstring>

#include "core/host_calls.h"
#include "core/index_lists.h"
#include "items/palette.h"

namespace ppt7 {
namespace {

constexpr int kIndentLevels = 5;  // a ruler entry holds five indent pairs
constexpr uint32_t kBulletMarkCode = 10;

// The two indents of a paragraph level: the low 16 bits of the level's pair
// of ruler words. A level beyond the five pairs takes 0 and 0.
struct Indents {
    uint16_t first, second;
};

Indents LevelIndents(const ParaRun* para, const RulerAtom* ruler) {
    const uint32_t level = para->indentLevel & 0xFF;
    if (level >= kIndentLevels) return Indents{0, 0};
    return Indents{static_cast<uint16_t>(ruler->words[2 * level]), static_cast<uint16_t>(ruler->words[2 * level + 1])};
}

uint32_t AlignmentCode(uint8_t alignment) {
    switch (alignment) {
        case 1: return 3;
        case 2: return 2;
        case 3: return 4;
        default: return 1;
    }
}

// A spacing as the host takes it: values beyond ±999 count as 0; a positive
// value is a percentage (code `percentCode`, 240 × v / 100), 0 or a negative
// one an absolute amount (code `absoluteCode`, -75 × v / 10).
void EmitSpacing(uint32_t attr, int32_t value, uint32_t percentCode, uint32_t absoluteCode, ProcBlock* proc) {
    if (value > 999 || value < -999) value = 0;
    if (value > 0)
        SoTextAttr(proc, attr, percentCode, static_cast<uint32_t>(240 * value / 100), 0);
    else
        SoTextAttr(proc, attr, absoluteCode, static_cast<uint32_t>(-75 * value / 10), 0);
}

// Sizes as the host takes them: eighths, kept to 16 bits. A bullet's size
// given in percent is worked out in 64 bits before it is cut.
uint32_t SizeInEighths(uint64_t size) { return static_cast<uint16_t>(size * 8); }
uint32_t BulletSizeInEighths(const ParaRun* para, const CharRun* chars) {
    if (para->bulletSizeGiven == 0) return SizeInEighths(chars->size);
    return static_cast<uint16_t>(uint64_t{chars->size} * para->bulletSize * 8 / 100);
}

uint32_t Bit(uint32_t value, int bit) { return (value >> bit) & 1u; }

// The index into fontList of a character run's font: fontRef 0 or more
// takes fontIndex, -1 and -2 the last entry, -3 or less entry -3 - fontRef.
int32_t CharFontIndex(const CharRun* chars, const ProcBlock* proc) {
    if (chars->fontRef >= 0) return chars->fontIndex;
    if (chars->fontRef >= -2) return static_cast<int32_t>(proc->data.index.fontCount) - 1;
    return -3 - static_cast<int32_t>(chars->fontRef);
}

// The index of a bullet's own font: bulletFontRef 2 takes bulletFontIndex,
// 3 or more entry bulletFontRef - 3, anything else entry 0.
int32_t BulletFontIndex(const ParaRun* para) {
    if (para->bulletFontRef == 2) return para->bulletFontIndex;
    if (para->bulletFontRef >= 3) return para->bulletFontRef - 3;
    return 0;
}

// SoFontName and SoCharSet for entry `index` of fontList; its character set.
uint32_t EmitFont(int32_t index, ProcBlock* proc) {
    FontAtom font;
    if (!FontAt(proc->data.index, index, &font)) {
        font.name[0] = '\0';
        font.fontCharSet = KX_CHARSET_SINGLE;
    }
    const uint32_t charSet = font.fontCharSet;
    SoFontName(proc, font.name);
    SoCharSet(proc, charSet);
    return charSet;
}

}  // namespace

void EmitParagraphFormat(const ParaRun* para, const RulerAtom* ruler, ProcBlock* proc) {
    SoTextAttr(proc, KX_TEXT_ALIGN, AlignmentCode(para->alignment), 0, 0);
    const Indents indents = LevelIndents(para, ruler);
    SoTextAttr(proc, KX_TEXT_INDENT, indents.first, 0, indents.second);
    EmitSpacing(KX_TEXT_LINE_SPACING, para->lineSpacing, 4, 3, proc);
    EmitSpacing(KX_TEXT_SPACE_BEFORE, para->spaceBefore, 2, 1, proc);
    EmitSpacing(KX_TEXT_SPACE_AFTER, para->spaceAfter, 2, 1, proc);
}

uint32_t EmitBullet(const ParaRun* para, const CharRun* chars, const RulerAtom* ruler, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    const uint32_t tag = save.bulletTag;
    SoTagOpen(proc, KX_TAG_BULLET, tag, nullptr);

    SoTextAttr(proc, KX_TEXT_SIZE, BulletSizeInEighths(para, chars), 0, 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 2, 0, 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 3, 0, 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 8, Bit(chars->styleBits, 4), 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 4, 0, 0);

    const int32_t font = para->bulletFontGiven == 0 ? CharFontIndex(chars, proc) : BulletFontIndex(para);
    const uint32_t charSet = EmitFont(font, proc);

    const uint32_t colour = para->bulletColourGiven != 0 ? para->bulletColour : chars->colour;
    SoTextColour(proc, MapColour(colour, save.colourMode, proc));
    SoTextAttr(proc, KX_TEXT_BULLET_MARK, kBulletMarkCode, 0, 0);
    SoTagClose(proc, KX_TAG_BULLET, 0xFFFFFFFFu);

    const Indents indents = LevelIndents(para, ruler);
    BulletInfo info{};
    info.bulletChar = para->bulletChar;
    info.indentDelta = static_cast<int32_t>(indents.first) - static_cast<int32_t>(indents.second);
    info.tagId = tag;
    info.field32 = 8;
    SoBullet(proc, &info);
    SoTextAttr(proc, KX_TEXT_PARAGRAPH, kBulletMarkCode, 0, 1);
    save.bulletTag = tag + 1;
    return charSet;
}

uint32_t EmitCharFormat(const CharRun* chars, ProcBlock* proc) {
    SoTextAttr(proc, KX_TEXT_SIZE, SizeInEighths(chars->size), 0, 0);
    const uint32_t bits = chars->styleBits;
    SoTextAttr(proc, KX_TEXT_SWITCH, 2, Bit(bits, 0), 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 3, Bit(bits, 1), 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 4, Bit(bits, 2), 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 8, Bit(bits, 4), 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 11, chars->charOffset > 0 ? 1 : 0, 0);
    SoTextAttr(proc, KX_TEXT_SWITCH, 10, chars->charOffset < 0 ? 1 : 0, 0);
    SoTextAttr(proc, KX_TEXT_CODE64, 1, chars->code64Value, 0);
    const uint32_t charSet = EmitFont(CharFontIndex(chars, proc), proc);
    SoTextColour(proc, MapColour(chars->colour, proc->data.save.colourMode, proc));
    return charSet;
}

}  // namespace ppt7
