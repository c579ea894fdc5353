// Character sets: the lead-byte ranges of the four double-byte sets and the
// host set of a font's Windows character set.
#include "core/charsets.h"

#include "ppt7/filter.h"

namespace ppt7 {
namespace {

// Answers character set questions from fixed tables. HostCharSet turns a font's Windows number
// into a host code, and the other two functions take that host code, not the Windows number. No
// state is kept between calls.
struct Range {
    uint16_t low, high;
};

// Both ends of a range are inclusive.
bool inRanges(uint16_t byte, const Range* ranges, int count) {
    for (int i = 0; i < count; ++i)
        if (byte >= ranges[i].low && byte <= ranges[i].high) return true;
    return false;
}

constexpr Range kShiftJis[] = {{0x81, 0x9F}, {0xE0, 0xFC}};
constexpr Range kGb2312[] = {{0xA1, 0xA9}, {0xB0, 0xF7}};
// The gaps count: 0xC8 and 0xCA are lead bytes here, but 0xC9 is not.
constexpr Range kKorean[] = {{0xA1, 0xAC}, {0xB0, 0xC8}, {0xCA, 0xFD}};
constexpr Range kBig5[] = {{0xA1, 0xC6}, {0xC9, 0xF9}};

}  // namespace

bool IsLeadByte(uint32_t charSet, uint16_t byte) {
    switch (charSet) {
        // Each count must equal its table's length; a larger one would read past the array.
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

uint32_t HostCharSet(int16_t windowsCharSet) {
    switch (windowsCharSet) {
        case 128: return KX_CHARSET_SHIFT_JIS;
        case 129: return KX_CHARSET_KOREAN;
        case 134: return KX_CHARSET_GB2312;
        case 136: return KX_CHARSET_BIG5;
        // Unlisted numbers, negative ones included, become single-byte.
        default: return KX_CHARSET_SINGLE;
    }
}

}  // namespace ppt7
