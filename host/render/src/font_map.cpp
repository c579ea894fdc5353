// Fonts: deck font names to pango family lists.
#include "font_map.h"

#include <algorithm>
#include <cctype>

namespace ppt7::render {

namespace {

struct Substitute {
    const char* name;  // lower case
    const char* families;
    bool heavy;
};

// The faces of PowerPoint 95 decks and what draws them. The last family of
// every list is one fonts-dejavu-core installs, so there is always a face.
constexpr Substitute kSubstitutes[] = {
    {"arial", "Liberation Sans,Arimo,DejaVu Sans", false},
    {"helvetica", "Liberation Sans,Arimo,DejaVu Sans", false},
    {"arial narrow", "Liberation Sans Narrow,Liberation Sans,DejaVu Sans Condensed", false},
    {"arial black", "Liberation Sans,Arimo,DejaVu Sans", true},
    {"times new roman", "Liberation Serif,Tinos,DejaVu Serif", false},
    {"times", "Liberation Serif,Tinos,DejaVu Serif", false},
    {"courier new", "Liberation Mono,Cousine,DejaVu Sans Mono", false},
    {"courier", "Liberation Mono,Cousine,DejaVu Sans Mono", false},
    {"tahoma", "DejaVu Sans Condensed,Liberation Sans", false},
    {"verdana", "DejaVu Sans,Liberation Sans", false},
    {"ms sans serif", "Liberation Sans,DejaVu Sans", false},
    {"ms serif", "Liberation Serif,DejaVu Serif", false},
    {"book antiqua", "Liberation Serif,DejaVu Serif", false},
    {"garamond", "Liberation Serif,DejaVu Serif", false},
    {"century gothic", "DejaVu Sans,Liberation Sans", false},
    {"symbol", "DejaVu Sans,DejaVu Serif", false},
    {"wingdings", "DejaVu Sans", false},
    {"monotype sorts", "DejaVu Sans", false},
    {"zapfdingbats", "DejaVu Sans", false},
};

}  // namespace

FontChoice ChooseFont(const std::string& deckFont) {
    std::string key = deckFont;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Substitute& s : kSubstitutes)
        if (key == s.name) return FontChoice{s.families, s.heavy};
    // Any other face: itself when installed, else a sans-serif face of
    // Arial's metrics. A serif name still falls back to a serif face.
    bool serif = key.find("serif") != std::string::npos && key.find("sans") == std::string::npos;
    std::string fallback = serif ? "Liberation Serif,DejaVu Serif" : "Liberation Sans,DejaVu Sans";
    if (deckFont.empty() || deckFont.find(',') != std::string::npos) return FontChoice{fallback, false};
    return FontChoice{deckFont + "," + fallback, false};
}

std::string SymbolText(const std::string& deckFont, const std::string& text) {
    if (text.size() != 1) return text;
    std::string key = deckFont;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Mark {
        char code;
        const char* utf8;
    };
    // The bullets of the dingbat faces that decks use.
    static constexpr Mark dingbats[] = {{'l', "\u25CF"}, {'m', "\u274D"}, {'n', "\u25A0"}, {'o', "\u274F"},
                                        {'p', "\u2750"}, {'q', "\u2751"}, {'r', "\u2752"}, {'s', "\u25B2"},
                                        {'t', "\u25BC"}, {'u', "\u25C6"}, {'v', "\u2756"}, {'w', "\u25D7"},
                                        {'x', "\u2758"}, {'y', "\u2759"}, {'z', "\u275A"}, {'H', "\u2605"},
                                        {'3', "\u2713"}, {'4', "\u2714"}};
    static constexpr Mark wingdings[] = {{'l', "\u25CF"}, {'n', "\u25A0"}, {'q', "\u274F"}, {'u', "\u25C6"},
                                         {'v', "\u2756"}, {'w', "\u2B25"}, {'\xA7', "\u25AA"}, {'\xD8', "\u27A2"},
                                         {'\xFC', "\u2714"}, {'\x9F', "\u2022"}};
    static constexpr Mark symbol[] = {{'\xB7', "\u2022"}, {'\xA8', "\u2663"}, {'\xA9', "\u2666"},
                                      {'\xAA', "\u2665"}, {'\xAB', "\u2660"}};
    auto find = [&](const auto& table) -> std::string {
        for (const Mark& m : table)
            if (m.code == text[0]) return m.utf8;
        return text;
    };
    if (key == "monotype sorts" || key == "zapfdingbats" || key == "zapf dingbats") return find(dingbats);
    if (key == "wingdings") return find(wingdings);
    if (key == "symbol") return find(symbol);
    return text;
}

}  // namespace ppt7::render
