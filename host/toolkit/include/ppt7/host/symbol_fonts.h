// The symbol fonts: Symbol, Wingdings, and Zapf Dingbats with its Windows
// twin Monotype Sorts. Their byte codes do not stand for the letters of
// Windows-1252 ("z" is a bar in Monotype Sorts, "l" a black circle in
// Wingdings) but for the pictures the fonts draw there; this table gives the
// Unicode characters of those pictures, after the fonts' published character
// charts. The text decoder uses it for text and bullets set in these fonts.
#pragma once

#include <cstdint>
#include <string_view>

namespace ppt7::host {

struct SymbolFont;

// The symbol font of this name (letter case and the spaces of "Zapf
// Dingbats" aside), or nullptr for any other font.
const SymbolFont* FindSymbolFont(std::string_view name);

// The character the font shows for a byte; U+FFFD where it shows none.
char32_t SymbolCharacter(const SymbolFont& font, uint8_t code);

}  // namespace ppt7::host
