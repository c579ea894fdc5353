// The lead-byte test of the four double-byte character sets, the decimal
// text of the slide number and the special characters of a generated date.
#include "text/fields.h"

#include "interface/host_calls.h"

namespace ppt7 {
namespace {

struct Range {
    uint16_t low, high;
};

bool inRanges(uint16_t byte, const Range* ranges, int count) {
    for (int i = 0; i < count; ++i)
        if (byte >= ranges[i].low && byte <= ranges[i].high) return true;
    return false;
}

constexpr Range kShiftJis[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr Range kGb2312[] = {{0xA1, 0xA9}, {0xB0, 0xF7}};
constexpr Range kKorean[] = {{0xA1, 0xAC}, {0xB0, 0xC8}, {0xCA, 0xFD}};
constexpr Range kBig5[] = {{0xA1, 0xC6}, {0xC9, 0xF9}};

}  // namespace

bool IsLeadByte(uint32_t charSet, uint16_t byte) {
    switch (charSet) {
        case KX_CHARSET_SHIFT_JIS: return inRanges(byte, kShiftJis, 2);
        case KX_CHARSET_GB2312: return inRanges(byte, kGb2312, 2);
        case KX_CHARSET_KOREAN: return inRanges(byte, kKorean, 3);
        case KX_CHARSET_BIG5: return inRanges(byte, kBig5, 2);
        default: return false;
    }
}

bool IsDoubleByteSet(uint32_t charSet) {
    return charSet == KX_CHARSET_SHIFT_JIS || charSet == KX_CHARSET_GB2312 || charSet == KX_CHARSET_KOREAN ||
           charSet == KX_CHARSET_BIG5;
}

void NumberText(char* buffer, const ProcBlock* proc) {
    uint32_t v = (proc->data.save.sectionCount + 1u) % 65536u;
    uint32_t power = 1;
    while (power <= v / 10) power *= 10;
    int n = 0;
    for (; power > 0; power /= 10) {
        buffer[n++] = static_cast<char>('0' + v / power);
        v %= power;
    }
    buffer[n] = '\0';
}

void EmitDateField(uint16_t code, ProcBlock* proc) {
    if (code <= 6) {
        SoSpecialCharOut(proc, KX_SPECIAL_DATE);
    } else if (code <= 8) {
        SoSpecialCharOut(proc, KX_SPECIAL_DATE);
        SoCharOut(proc, 0x20);
        SoSpecialCharOut(proc, KX_SPECIAL_TIME);
    } else if (code <= 12) {
        SoSpecialCharOut(proc, KX_SPECIAL_TIME);
    }
}

}  // namespace ppt7
