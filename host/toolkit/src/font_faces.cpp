// The table of stand-in faces for the fonts of PowerPoint 95 decks.
#include "ppt7/host/font_faces.h"

#include <algorithm>
#include <cctype>

namespace ppt7::host {

namespace {

struct Substitute {
    const char* name;  // lower case
    const char* families;
    bool heavy;
    const char* standIn;  // nullptr: the first family has the font's widths
};

// The last family of every list is one fonts-dejavu-core installs, so there
// is always a face.
constexpr Substitute kSubstitutes[] = {
    {"arial", "Liberation Sans,Arimo,DejaVu Sans", false, nullptr},
    {"helvetica", "Liberation Sans,Arimo,DejaVu Sans", false, nullptr},
    {"arial narrow", "Liberation Sans Narrow,Liberation Sans,DejaVu Sans Condensed", false, nullptr},
    {"arial black", "DejaVu Sans,Liberation Sans", true, "DejaVu Sans Bold"},
    {"times new roman", "Liberation Serif,Tinos,DejaVu Serif", false, nullptr},
    {"times", "Liberation Serif,Tinos,DejaVu Serif", false, nullptr},
    {"courier new", "Liberation Mono,Cousine,DejaVu Sans Mono", false, nullptr},
    {"courier", "Liberation Mono,Cousine,DejaVu Sans Mono", false, nullptr},
    {"tahoma", "DejaVu Sans Condensed,Liberation Sans", false, "DejaVu Sans Condensed"},
    {"verdana", "DejaVu Sans,Liberation Sans", false, "DejaVu Sans"},
    {"ms sans serif", "Liberation Sans,DejaVu Sans", false, "Liberation Sans"},
    {"ms serif", "Liberation Serif,DejaVu Serif", false, "Liberation Serif"},
    {"book antiqua", "Liberation Serif,DejaVu Serif", false, "Liberation Serif"},
    {"garamond", "Liberation Serif,DejaVu Serif", false, "Liberation Serif"},
    {"century gothic", "DejaVu Sans,Liberation Sans", false, "DejaVu Sans"},
    {"symbol", "DejaVu Sans,DejaVu Serif", false, nullptr},
    {"wingdings", "DejaVu Sans", false, nullptr},
    {"monotype sorts", "DejaVu Sans", false, nullptr},
    {"zapfdingbats", "DejaVu Sans", false, nullptr},
};

constexpr const char* kSansFallback = "Liberation Sans,DejaVu Sans";
constexpr const char* kSerifFallback = "Liberation Serif,DejaVu Serif";

}  // namespace

FaceChoice ChooseFace(const std::string& deckFont) {
    std::string key = deckFont;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const Substitute& s : kSubstitutes)
        if (key == s.name) return FaceChoice{s.families, s.heavy, s.standIn == nullptr, s.standIn ? s.standIn : ""};
    // Any other face: itself when installed, else a sans-serif face of
    // Arial's metrics. A serif name still falls back to a serif face.
    bool serif = key.find("serif") != std::string::npos && key.find("sans") == std::string::npos;
    std::string fallback = serif ? kSerifFallback : kSansFallback;
    if (deckFont.empty() || deckFont.find(',') != std::string::npos) return FaceChoice{fallback, false, true, ""};
    return FaceChoice{deckFont + "," + fallback, false, true, ""};
}

const char* const* FaceLists() {
    static const char* const* lists = [] {
        static const char* all[std::size(kSubstitutes) + 3];
        size_t n = 0;
        for (const Substitute& s : kSubstitutes) all[n++] = s.families;
        all[n++] = kSansFallback;
        all[n++] = kSerifFallback;
        all[n] = nullptr;
        return all;
    }();
    return lists;
}

}  // namespace ppt7::host
