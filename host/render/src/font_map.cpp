// Fonts: deck font names to pango family lists.
#include "font_map.h"

#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <vector>

#include "ppt7/host/font_faces.h"

namespace ppt7::render {

FontChoice ChooseFont(const std::string& deckFont) {
    host::FaceChoice face = host::ChooseFace(deckFont);
    return FontChoice{face.families, face.heavy};
}

namespace {

// The directories and caches of fontconfig's default configuration, and
// the three generic families as Debian's rules resolve them (pango draws
// the boxes of characters no face has in "monospace"). The table's own
// fallbacks follow them as rules (FallbackRules).
constexpr char kConfigHead[] = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
  <alias binding="same"><family>sans-serif</family><prefer><family>DejaVu Sans</family><family>Liberation Sans</family></prefer></alias>
  <alias binding="same"><family>serif</family><prefer><family>DejaVu Serif</family><family>Liberation Serif</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>DejaVu Sans Mono</family><family>Liberation Mono</family></prefer></alias>
  <alias binding="same"><family>sans</family><prefer><family>sans-serif</family></prefer></alias>
  <alias binding="same"><family>mono</family><prefer><family>monospace</family></prefer></alias>
)";

std::vector<std::string> Families(const std::string& list) {
    std::vector<std::string> out;
    for (size_t at = 0; at <= list.size();) {
        size_t comma = std::min(list.find(',', at), list.size());
        if (comma > at) out.push_back(list.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

// Each family of the table's lists, and the families after it in them, in
// order: a face drawn by its one family still falls back as its list says.
std::map<std::string, std::vector<std::string>> FallbackFamilies() {
    std::map<std::string, std::vector<std::string>> after;
    auto add = [&](const char* list) {
        std::vector<std::string> families = Families(list);
        for (size_t i = 0; i < families.size(); ++i) {
            std::vector<std::string>& rest = after[families[i]];
            for (size_t j = i + 1; j < families.size(); ++j)
                if (std::find(rest.begin(), rest.end(), families[j]) == rest.end()) rest.push_back(families[j]);
        }
    };
    for (const char* const* list = host::FaceLists(); *list != nullptr; ++list) add(*list);
    return after;
}

std::string FallbackRules() {
    std::string rules;
    for (const auto& [family, rest] : FallbackFamilies()) {
        if (rest.empty()) continue;
        rules += "  <alias binding=\"same\"><family>" + family + "</family><accept>";
        for (const std::string& f : rest) rules += "<family>" + f + "</family>";
        rules += "</accept></alias>\n";
    }
    return rules;
}

FcConfig* LoadConfig(const std::string& xml) {
    FcConfig* config = FcConfigCreate();
    if (config != nullptr &&
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()), FcTrue) &&
        FcConfigBuildFonts(config))
        return config;
    if (config != nullptr) FcConfigDestroy(config);
    return nullptr;
}

// Rules that keep, of the fonts of `all`, those of the table's families and
// of the generic ones, and those that hold a character none of these has
// (for which they are drawn): every font in the set is scored in each of
// pango's sorts, and the others only ever lose. Empty when all are kept.
std::string KeptFonts(FcConfig* all) {
    std::vector<std::string> families = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono",
                                         "Liberation Sans", "Liberation Serif", "Liberation Mono"};
    for (const auto& [family, rest] : FallbackFamilies()) {
        families.push_back(family);
        families.insert(families.end(), rest.begin(), rest.end());
    }
    std::sort(families.begin(), families.end());
    families.erase(std::unique(families.begin(), families.end()), families.end());
    auto named = [&](FcPattern* font) {
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            if (std::binary_search(families.begin(), families.end(), reinterpret_cast<const char*>(family)))
                return true;
        return false;
    };
    FcFontSet* set = FcConfigGetFonts(all, FcSetSystem);
    FcCharSet* covered = set != nullptr ? FcCharSetCreate() : nullptr;
    if (covered == nullptr) return {};
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* chars = nullptr;
        if (named(set->fonts[i]) && FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch)
            FcCharSetMerge(covered, chars, nullptr);
    }
    std::string xml = "  <selectfont>\n    <rejectfont><pattern></pattern></rejectfont>\n    <acceptfont>\n";
    for (const std::string& f : families)
        xml += "      <pattern><patelt name=\"family\"><string>" + f + "</string></patelt></pattern>\n";
    // Of the other fonts, the one that adds the most characters, again and
    // again while one adds any: each character some font holds is held by
    // one kept (the system's fonts repeat the same faces in several formats).
    std::vector<std::pair<FcChar8*, FcCharSet*>> others;
    for (int i = 0; i < set->nfont; ++i) {
        FcCharSet* chars = nullptr;
        FcChar8* file = nullptr;
        if (!named(set->fonts[i]) && FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &chars) == FcResultMatch)
            others.emplace_back(file, chars);
    }
    const size_t candidates = others.size();
    size_t kept = 0;
    for (;;) {
        FcChar32 most = 0;
        size_t best = 0, left = 0;
        for (size_t i = 0; i < others.size(); ++i) {
            FcChar32 adds = FcCharSetSubtractCount(others[i].second, covered);
            if (adds == 0) continue;  // nor will it later
            if (adds > most) most = adds, best = left;
            others[left++] = others[i];
        }
        others.resize(left);
        if (left == 0) break;
        FcCharSetMerge(covered, others[best].second, nullptr);
        // (The file's name as XML text.)
        std::string name;
        for (const char* c = reinterpret_cast<const char*>(others[best].first); *c != '\0'; ++c)
            name += *c == '&' ? "&amp;" : *c == '<' ? "&lt;" : *c == '>' ? "&gt;" : std::string(1, *c);
        xml += "      <pattern><patelt name=\"file\"><string>" + name + "</string></patelt></pattern>\n";
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(best));
        ++kept;
    }
    FcCharSetDestroy(covered);
    if (kept == candidates) return {};  // all of them: the set as it is
    return xml + "    </acceptfont>\n  </selectfont>\n";
}

FcConfig* MakeConfig() {
    if (std::getenv("FONTCONFIG_FILE") == nullptr && std::getenv("FONTCONFIG_PATH") == nullptr) {
        std::string rules = kConfigHead + FallbackRules();
        FcConfig* config = LoadConfig(rules + "</fontconfig>\n");
        if (config != nullptr) {
            std::string kept = KeptFonts(config);
            if (FcConfig* fewer = kept.empty() ? nullptr : LoadConfig(rules + kept + "</fontconfig>\n")) {
                FcConfigDestroy(config);
                config = fewer;
            }
            // Made current too: pango starts fontconfig for each new font map
            // (FcInit), which would otherwise load the system's configuration
            // and its rules as well, only to leave them unused.
            FcConfigSetCurrent(config);
            return config;
        }
    }
    FcInit();
    return FcConfigReference(nullptr);  // the current configuration
}

}  // namespace

FcConfig* RenderFontConfig() {
    static FcConfig* config = MakeConfig();  // lives as long as the process
    return config;
}

PangoFontMap* RenderFontMap() {
    // Kept as pango keeps its own default font maps, in GLib's per-thread
    // data (released when the thread ends); not in thread_local storage,
    // whose blocks in a module loaded with dlopen the leak checker cannot read.
    static GPrivate threadMap = G_PRIVATE_INIT(g_object_unref);
    auto* map = static_cast<PangoFontMap*>(g_private_get(&threadMap));
    if (map == nullptr) {
        FcConfig* config = RenderFontConfig();  // first: made current before pango starts fontconfig
        map = pango_cairo_font_map_new();
        if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
        g_private_set(&threadMap, map);
    }
    return map;
}

PangoFontDescription* FaceDescription(const std::string& deckFont, bool bold, bool italic) {
    FontChoice choice = ChooseFont(deckFont);
    PangoWeight weight = choice.heavy ? PANGO_WEIGHT_HEAVY : PANGO_WEIGHT_NORMAL;
    if (bold) weight = choice.heavy ? PANGO_WEIGHT_ULTRAHEAVY : PANGO_WEIGHT_BOLD;
    PangoFontDescription* d = nullptr;
    // The face fontconfig finds for the list, described as pango describes
    // it, when it is one of the table's faces (whose fallbacks the
    // configuration holds).
    static const std::map<std::string, std::vector<std::string>> known = FallbackFamilies();
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : Families(choice.families))
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(RenderFontConfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(RenderFontConfig(), pattern, &result);
    FcChar8* family = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        known.count(reinterpret_cast<const char*>(family)) != 0)
        d = pango_fc_font_description_from_pattern(match, FALSE);
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    if (d == nullptr) {
        d = pango_font_description_new();
        pango_font_description_set_family(d, choice.families.c_str());
        pango_font_description_set_weight(d, weight);
        pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    }
    return d;
}

}  // namespace ppt7::render
