// TextDecoder: Windows-1252 by table, the double-byte sets through iconv on
// POSIX systems and MultiByteToWideChar on Windows.
#include "ppt7/host/text_decoder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cstdio>

#include "ppt7/filter.h"

namespace ppt7::host {

namespace {

// Turns character codes of the document's character sets into UTF-8. Single-byte codes go through
// a small table, double-byte codes through the system's converter, and both end as UTF-8 added to
// the caller's string. Whatever cannot be decoded becomes this replacement character, so bad input
// shows up in the text and does not stop the reading. On POSIX systems the converters are opened
// when first needed and kept until the decoder is destroyed.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 0x80 to 0x9F; the five unassigned bytes give U+FFFD.
constexpr char32_t kCp1252High[32] = {0x20AC, kReplacement, 0x201A,       0x0192, 0x201E, 0x2026, 0x2020,
                                      0x2021, 0x02C6,       0x2030,       0x0160, 0x2039, 0x0152, kReplacement,
                                      0x017D, kReplacement, kReplacement, 0x2018, 0x2019, 0x201C, 0x201D,
                                      0x2022, 0x2013,       0x2014,       0x02DC, 0x2122, 0x0161, 0x203A,
                                      0x0153, kReplacement, 0x017E,       0x0178};

// The result is an index into both kCodePages and converters_, so the order here must match the
// order of the code pages. -1 means a set that is not double-byte.
int DoubleByteIndex(uint32_t charSet) {
    switch (charSet) {
        case KX_CHARSET_SHIFT_JIS: return 0;
        case KX_CHARSET_GB2312: return 1;
        case KX_CHARSET_KOREAN: return 2;
        case KX_CHARSET_BIG5: return 3;
        default: return -1;
    }
}

#ifdef _WIN32
constexpr UINT kCodePages[4] = {932, 936, 949, 950};

// The code point of one double-byte character (`count` bytes), or U+FFFD.
char32_t DecodeDoubleByte(UINT codePage, const char* bytes, int count) {
    wchar_t wide[4];
    // MB_ERR_INVALID_CHARS makes the call return 0 for bytes that are not valid, which ends in the
    // replacement character below.
    int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, count, wide, 4);
    if (n == 1) return wide[0];
    // Two units count only if they are a surrogate pair: 0xD840 and 0xDC0B give 0x10000 + (0x40 <<
    // 10) + 0x0B = 0x2000B. Any other two units are refused.
    if (n == 2 && wide[0] >= 0xD800 && wide[0] < 0xDC00 && wide[1] >= 0xDC00 && wide[1] < 0xE000)
        return 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) + (wide[1] - 0xDC00);
    return kReplacement;
}
#else
constexpr const char* kCodePages[4] = {"CP932", "CP936", "CP949", "CP950"};
#endif

char32_t SingleByte(uint32_t byte) {
    // Control codes and DEL do not belong in text here. From 0xA0 to 0xFF Windows-1252 equals
    // Unicode, so those bytes pass through unchanged.
    if (byte < 0x20 || byte == 0x7F) return kReplacement;
    if (byte >= 0x80 && byte < 0xA0) return kCp1252High[byte - 0x80];
    return byte;
}

}  // namespace

// Writes one code point as one to four bytes. For example 0x20AC takes the three-byte form and
// becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
    // Lone surrogates and values past the end of Unicode have no valid UTF-8 form, so they are
    // replaced before encoding.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

TextDecoder::TextDecoder() = default;

TextDecoder::~TextDecoder() {
#ifndef _WIN32
    // Converters are opened on demand, so the entry of a set that was never used is still null and
    // is skipped.
    for (void* c : converters_)
        if (c != nullptr) iconv_close(static_cast<iconv_t>(c));
#endif
}

bool TextDecoder::IsDoubleByteSet(uint32_t charSet) { return DoubleByteIndex(charSet) >= 0; }

std::string TextDecoder::CharSetName(uint32_t charSet) {
    switch (charSet) {
        case KX_CHARSET_SINGLE: return "windows-1252";
        case KX_CHARSET_SHIFT_JIS: return "shift-jis";
        case KX_CHARSET_GB2312: return "gb2312";
        case KX_CHARSET_KOREAN: return "korean";
        case KX_CHARSET_BIG5: return "big5";
        default: {
            // Large enough for any value: "0x", eight digits and the closing NUL take 11 bytes.
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "0x%x", charSet);
            return buffer;
        }
    }
}

void TextDecoder::AppendOther(std::string& out, uint32_t code, uint32_t charSet) {
    int index = DoubleByteIndex(charSet);
    // Printable ASCII is the same in every set and needs no converter. In a single-byte set a code
    // of 0x100 or more cannot be a character and is replaced.
    if (index < 0 || (code < 0x80 && code >= 0x20)) {
        AppendUtf8(out, code < 0x100 ? SingleByte(code) : kReplacement);
        return;
    }
    if (code < 0x20 || code > 0xFFFF) {
        AppendUtf8(out, kReplacement);
        return;
    }
#ifdef _WIN32
    char bytes[2];
    int count = 0;
    // The high byte goes first, as the lead byte: 0x82A0 is sent as 82 A0. A code under 0x100 is
    // sent as one byte.
    if (code >= 0x100) bytes[count++] = static_cast<char>(code >> 8);
    bytes[count++] = static_cast<char>(code & 0xFF);
    AppendUtf8(out, DecodeDoubleByte(kCodePages[index], bytes, count));
#else
    if (converters_[index] == nullptr) {
        iconv_t c = iconv_open("UTF-8", kCodePages[index]);
        // A failed open is not stored, so the next character of this set tries again.
        if (c == reinterpret_cast<iconv_t>(-1)) {
            AppendUtf8(out, kReplacement);
            return;
        }
        converters_[index] = c;
    }
    iconv_t c = static_cast<iconv_t>(converters_[index]);
    char in[2];
    size_t inLength = 0;
    if (code >= 0x100) in[inLength++] = static_cast<char>(code >> 8);
    in[inLength++] = static_cast<char>(code & 0xFF);
    char buffer[16];
    char* inPtr = in;
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    iconv(c, nullptr, nullptr, nullptr, nullptr);  // a fresh state for every character
    size_t r = iconv(c, &inPtr, &inLength, &outPtr, &outLeft);
    // A character counts only if the call succeeded, used up all input bytes and wrote something.
    // A lead byte without its second byte fails here.
    if (r == static_cast<size_t>(-1) || inLength != 0 || outPtr == buffer) {
        AppendUtf8(out, kReplacement);
        return;
    }
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
#endif
}

}  // namespace ppt7::host
