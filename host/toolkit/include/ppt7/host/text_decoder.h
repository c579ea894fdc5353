// TextDecoder: character codes of the filter's text output to UTF-8.
//
// A code is a byte, or lead byte × 256 + trail byte for the four double-byte
// character sets. The single-byte set is decoded as Windows-1252; the
// double-byte sets (Shift-JIS, GB2312, Korean, Big5) through iconv (on
// Windows MultiByteToWideChar) with their Windows code pages 932, 936, 949
// and 950; a byte set in a symbol font
// (Symbol, Wingdings, Zapf Dingbats, Monotype Sorts) as the character that
// font shows. What cannot be decoded, and control characters, become U+FFFD.
// One decoder per thread.
#pragma once

#include <cstdint>
#include <string>

#include "ppt7/host/symbol_fonts.h"

namespace ppt7::host {

void AppendUtf8(std::string& out, char32_t cp);

class TextDecoder {
public:
    TextDecoder();
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // Appends the UTF-8 form of `code` in the host character set `charSet`,
    // set in the symbol font `symbols` when it is one (symbol_fonts.h): a
    // single byte then stands for the character that font shows.
    void Append(std::string& out, uint32_t code, uint32_t charSet, const SymbolFont* symbols = nullptr) {
        if (symbols == nullptr && code >= 0x20 && code < 0x7F)  // printable ASCII: itself in every set
            out.push_back(static_cast<char>(code));
        else if (symbols != nullptr && code < 0x100)
            AppendUtf8(out, SymbolCharacter(*symbols, static_cast<uint8_t>(code)));
        else
            AppendOther(out, code, charSet);
    }

    static bool IsDoubleByteSet(uint32_t charSet);
    // "windows-1252", "shift-jis", "gb2312", "korean", "big5", or the code in
    // hexadecimal for any other value.
    static std::string CharSetName(uint32_t charSet);

private:
    void AppendOther(std::string& out, uint32_t code, uint32_t charSet);
    void* converters_[4] = {};  // iconv_t by double-byte set, opened on first use (not on Windows)
};

// Appends the UTF-8 form of a Unicode code point.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace ppt7::host
