// TextPainter: paragraphs, runs, bullets and tab stops through pango.
#include "text_painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "font_map.h"
#include "ppt7/host/font_faces.h"

namespace ppt7::render {

namespace {

constexpr double kUnitsPerPoint = 8;  // 576 units an inch, 72 points
constexpr uint32_t kDefaultSizeEighths = 18 * 8;
// PowerPoint offers sizes up to 4000 points; a deck's larger sizes are drawn
// at that.
constexpr uint32_t kLargestSizeEighths = 4000 * 8;
// Single spacing: PowerPoint steps lines by 1.2 times the size whatever the
// face (text boxes sized to their text hold n lines of 20 points in
// exactly n times 24 points).
constexpr double kLinePitch = 1.2;
// Glyphs larger than this many device pixels are drawn as outlines, not as
// the cached images of the font (a letter of a few thousand pixels is
// megabytes). PDF and SVG pages keep every glyph as text (cairo makes no
// images of them there); a recording (a kept master, drawn once in deck
// units and replayed at the page's scale) draws outlines above 256 points.
constexpr double kLargestCachedGlyph = 256, kLargestRecordedGlyph = 256 * kUnitsPerPoint;

double LargestGlyph(cairo_t* cr) {
    switch (cairo_surface_get_type(cairo_get_target(cr))) {
        case CAIRO_SURFACE_TYPE_PDF:
        case CAIRO_SURFACE_TYPE_SVG: return HUGE_VAL;
        case CAIRO_SURFACE_TYPE_RECORDING: return kLargestRecordedGlyph;
        default: return kLargestCachedGlyph;
    }
}
// Font sizes in device pixels, within what cairo's fonts can be made at.
constexpr double kSmallestDeviceSize = 1.0 / 16, kLargestDeviceSize = 16384;

// Frame flags: where the text sits in its frame (real decks: titles carry
// 0x20 and sit on their frame's bottom edge; text boxes carry 0x40 and are
// centred), and whether it wraps (0x4: never; the box is sized to its text).
constexpr uint32_t kAnchorBottom = 0x20, kAnchorMiddle = 0x40, kNoWrap = 0x4;

// A length in pango's units (1/1024 of a device unit), within int's range
// however long (the frames of damaged decks can be anywhere).
int PangoUnits(double length) {
    constexpr double kLimit = 1 << 30;
    return std::isfinite(length) ? static_cast<int>(std::clamp(length * PANGO_SCALE, -kLimit, kLimit)) : 0;
}

double SizeUnits(uint32_t sizeEighths) {
    return std::min(sizeEighths != 0 ? sizeEighths : kDefaultSizeEighths, kLargestSizeEighths) / 8.0 * kUnitsPerPoint;
}

// A font size in device pixels that cairo can make a font of.
double DeviceSize(uint32_t sizeEighths, double scale) {
    double size = SizeUnits(sizeEighths) * scale;
    return std::isfinite(size) ? std::clamp(size, kSmallestDeviceSize, kLargestDeviceSize) : kSmallestDeviceSize;
}

// `scale`: the device units of a deck unit, which pango lays out in.
PangoFontDescription* Describe(const std::string& font, uint32_t sizeEighths, bool bold, bool italic, double scale) {
    // The faces found once per thread (decks have few), beside the thread's
    // font map.
    using FaceMap = std::map<std::tuple<std::string, bool, bool>, PangoFontDescription*>;
    static GPrivate faces = G_PRIVATE_INIT(+[](gpointer data) {
        auto* map = static_cast<FaceMap*>(data);
        for (auto& [key, face] : *map) pango_font_description_free(face);
        delete map;
    });
    auto* known = static_cast<FaceMap*>(g_private_get(&faces));
    if (known == nullptr) g_private_set(&faces, known = new FaceMap);
    PangoFontDescription*& face = (*known)[{font, bold, italic}];
    if (face == nullptr) face = FaceDescription(font, bold, italic);
    PangoFontDescription* d = pango_font_description_copy(face);
    pango_font_description_set_absolute_size(d, PangoUnits(DeviceSize(sizeEighths, scale)));
    return d;
}

void Insert(PangoAttrList* list, PangoAttribute* a, size_t start, size_t end) {
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, a);
}

guint16 Channel(uint8_t v) { return static_cast<guint16>(v * 257); }

struct Line {
    PangoLayoutLine* line;  // owned by its layout
    double x = 0;           // of its logical left edge, from the frame's left
    double pitch = 0;       // single spacing: 1.2 times its largest size
    double descent = 0;
    bool outlines = false;  // its glyphs are too large to cache: drawn as outlines
};

// The size of the text between two byte offsets, in device pixels.
struct SizedRange {
    size_t start, end;
    double size;
};

// One paragraph laid out, with the place of each of its lines.
struct LaidOut {
    PangoLayout* layout = nullptr;
    std::vector<std::pair<size_t, size_t>> shadowed;  // byte ranges of the runs with a shadow
    std::vector<Line> lines;
    std::vector<double> baselines;  // from the top of the text
    const TextPainter::Mark* bullet = nullptr;  // kept by the painter
    double bulletX = 0;
};

// The largest size of the text of a line (of `length` bytes from `start`;
// an empty line takes the size of the text it stands at).
double LineSize(const std::vector<SizedRange>& sizes, size_t start, size_t length) {
    double size = 0;
    for (const SizedRange& r : sizes)
        if (r.start < start + std::max<size_t>(length, 1) && r.end > start) size = std::max(size, r.size);
    if (size == 0 && !sizes.empty()) size = sizes.back().size;
    return size;
}

// The places a line may break, as PowerPoint 95 broke lines: at spaces and
// after a hyphen of the text, nowhere else inside a word (pango would break
// after a slash, or between letters with a hyphen it adds). `open`: words
// that may break anywhere, because they are wider than the whole line.
void LimitBreaks(PangoAttrList* attrs, const std::string& text, const std::vector<std::pair<size_t, size_t>>& open) {
    pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
    auto isGap = [&](size_t i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        return c == ' ' || c == '\t' || (c == 0xE2 && text.compare(i, 3, "\xE2\x80\xA8") == 0);
    };
    size_t i = 0;
    while (i < text.size()) {
        if (isGap(i)) {
            i += static_cast<unsigned char>(text[i]) == 0xE2 ? 3 : 1;
            continue;
        }
        size_t start = i;
        while (i < text.size() && !isGap(i)) ++i;
        bool breaksAnywhere = std::any_of(open.begin(), open.end(),
                                          [&](const auto& w) { return w.first < i && w.second > start; });
        if (breaksAnywhere) continue;
        // The word in pieces that end after each of its hyphens.
        for (size_t piece = start; piece < i;) {
            size_t hyphen = text.find('-', piece);
            size_t end = hyphen == std::string::npos || hyphen + 1 >= i ? i : hyphen + 1;
            if (end - piece > 1) Insert(attrs, pango_attr_allow_breaks_new(FALSE), piece, end);
            piece = end;
        }
    }
}

// Whether every line of the layout begins after a space, a tab, a hyphen or
// a line break (pango's own breaks mostly are there: then the layout stands
// as it is, without the dearer attributes of LimitBreaks).
bool BreaksAtGaps(PangoLayout* layout, const std::string& text) {
    GSList* lines = pango_layout_get_lines_readonly(layout);
    for (GSList* l = lines != nullptr ? lines->next : nullptr; l != nullptr; l = l->next) {
        auto start = static_cast<size_t>(static_cast<PangoLayoutLine*>(l->data)->start_index);
        if (start == 0 || start > text.size()) continue;
        unsigned char before = static_cast<unsigned char>(text[start - 1]);
        bool lineBreak = start >= 3 && text.compare(start - 3, 3, "\xE2\x80\xA8") == 0;
        if (before != ' ' && before != '\t' && before != '-' && !lineBreak) return false;
    }
    return true;
}

// The words of the lines that are wider than the layout (a word longer than
// the line), as byte ranges.
std::vector<std::pair<size_t, size_t>> OverlongLines(PangoLayout* layout) {
    std::vector<std::pair<size_t, size_t>> out;
    int width = pango_layout_get_width(layout);
    if (width < 0) return out;
    for (GSList* l = pango_layout_get_lines_readonly(layout); l != nullptr; l = l->next) {
        auto* line = static_cast<PangoLayoutLine*>(l->data);
        PangoRectangle logical;
        pango_layout_line_get_extents(line, nullptr, &logical);
        if (logical.x + logical.width > width + PANGO_SCALE / 4)
            out.emplace_back(static_cast<size_t>(line->start_index),
                             static_cast<size_t>(line->start_index) + static_cast<size_t>(line->length));
    }
    return out;
}

void Free(LaidOut& p) {
    if (p.layout) g_object_unref(p.layout);
}

// A line box's height by the paragraph's line spacing.
// (Absolute spacings are in deck units, lines in device units.)
double LineStep(const host::Spacing& spacing, double natural, double scale) {
    if (spacing.relative) return natural * spacing.value / 240.0;
    return spacing.value > 0 ? spacing.value * scale : natural;
}

double Space(const host::Spacing& spacing, double lineHeight, double scale) {
    return spacing.relative ? lineHeight * spacing.value / 240.0 : spacing.value * scale;
}

}  // namespace

void TextPainter::NoteFace(const std::string& font) {
    if (!noted_.insert(font).second) return;
    host::FaceChoice face = host::ChooseFace(font);
    if (!face.sameWidths && warnings_)
        warnings_("font \"" + font + "\" is drawn with " + face.standIn +
                  ", whose widths differ (no face of its widths is installed): lines may break elsewhere");
}

TextPainter::~TextPainter() {
    for (auto& [key, mark] : marks_) g_object_unref(mark.layout);
    if (context_ != nullptr) g_object_unref(context_);
}

const TextPainter::Mark& TextPainter::BulletMark(const std::string& text, const std::string& font,
                                                 uint32_t sizeEighths, const host::Rgb& colour) {
    std::string key = std::to_string(text.size()) + ':' + text + font + '/' + std::to_string(sizeEighths) + '/' +
                      std::to_string(colour.r << 16 | colour.g << 8 | colour.b) + '/' + std::to_string(scale_);
    auto found = marks_.find(key);
    if (found != marks_.end()) return found->second;
    Mark mark;
    mark.layout = pango_layout_new(context_);
    PangoFontDescription* d = Describe(font, sizeEighths, false, false, scale_);
    pango_layout_set_font_description(mark.layout, d);
    pango_font_description_free(d);
    pango_layout_set_text(mark.layout, text.data(), static_cast<int>(text.size()));
    PangoAttrList* attrs = pango_attr_list_new();
    Insert(attrs, pango_attr_foreground_new(Channel(colour.r), Channel(colour.g), Channel(colour.b)), 0, text.size());
    pango_layout_set_attributes(mark.layout, attrs);
    pango_attr_list_unref(attrs);
    PangoRectangle box;
    pango_layout_get_extents(mark.layout, nullptr, &box);
    mark.width = box.width / double(PANGO_SCALE);
    PangoLayoutIter* iter = pango_layout_get_iter(mark.layout);
    mark.ascent = pango_layout_iter_get_baseline(iter) / double(PANGO_SCALE);
    pango_layout_iter_free(iter);
    return marks_.emplace(std::move(key), mark).first->second;
}

// The runs of a line drawn one by one from the line's own glyphs, with their
// underlines: the shadowed runs again, grey, at the shadow's offset, or the
// whole line as outlines in its colours.
void TextPainter::PaintRuns(PangoLayout* layout, PangoLayoutLine* line,
                            const std::vector<std::pair<size_t, size_t>>* shadowed, bool outlines, double x,
                            double y) {
    const char* text = pango_layout_get_text(layout);
    cairo_save(cr_);
    if (shadowed != nullptr) cairo_set_source_rgb(cr_, 128 / 255.0, 128 / 255.0, 128 / 255.0);
    double at = x;
    for (GSList* l = line->runs; l != nullptr; l = l->next) {
        auto* run = static_cast<PangoGlyphItem*>(l->data);
        double width = pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
        size_t start = static_cast<size_t>(run->item->offset);
        bool shown = shadowed == nullptr ||
                     std::any_of(shadowed->begin(), shadowed->end(),
                                 [start](const auto& range) { return start >= range.first && start < range.second; });
        if (shown) {
            double runY = y - run->y_offset / double(PANGO_SCALE);
            bool underlined = false;
            for (GSList* a = run->item->analysis.extra_attrs; a != nullptr; a = a->next) {
                auto* attr = static_cast<PangoAttribute*>(a->data);
                underlined = underlined || (attr->klass->type == PANGO_ATTR_UNDERLINE &&
                                            reinterpret_cast<PangoAttrInt*>(attr)->value != PANGO_UNDERLINE_NONE);
                if (shadowed == nullptr && attr->klass->type == PANGO_ATTR_FOREGROUND) {
                    const PangoColor& c = reinterpret_cast<PangoAttrColor*>(attr)->color;
                    cairo_set_source_rgb(cr_, c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0);
                }
            }
            cairo_move_to(cr_, at, runY);
            if (outlines) {
                pango_cairo_glyph_string_path(cr_, run->item->analysis.font, run->glyphs);
                cairo_fill(cr_);
            } else {
                pango_cairo_show_glyph_item(cr_, text, run);
            }
            if (underlined) {
                PangoFontMetrics* metrics = pango_font_get_metrics(run->item->analysis.font, nullptr);
                double position = pango_font_metrics_get_underline_position(metrics) / double(PANGO_SCALE);
                double thickness = pango_font_metrics_get_underline_thickness(metrics) / double(PANGO_SCALE);
                pango_font_metrics_unref(metrics);
                cairo_rectangle(cr_, at, runY - position, width, thickness);
                cairo_fill(cr_);
            }
        }
        at += width;
    }
    cairo_restore(cr_);
}

void TextPainter::Paint(cairo_t* cr, const host::TextFrame& frame) {
    cr_ = cr;
    if (context_ == nullptr) {
        context_ = pango_font_map_create_context(RenderFontMap());
        // Outlines scaled exactly: the same line breaks at every output size.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context_, FALSE);
    }
    // The marks kept stay few whatever the deck holds.
    if (marks_.size() >= 64) {
        for (auto& [key, mark] : marks_) g_object_unref(mark.layout);
        marks_.clear();
    }
    cairo_save(cr_);
    if (frame.turn) {
        const host::Transform& t = *frame.turn;
        cairo_translate(cr_, t.origin.x, t.origin.y);
        cairo_rotate(cr_, -t.angle * M_PI / 1800.0);
        cairo_translate(cr_, -t.origin.x, -t.origin.y);
    }
    // pango lays out in device units: with a scale in its context's matrix
    // it draws underlines as thick in device pixels as they should be in
    // the deck's units (a dozen times too thick on a page). Deck units are
    // multiplied by `scale_` from here on.
    double ux = 1, uy = 0;
    cairo_user_to_device_distance(cr_, &ux, &uy);
    scale_ = std::hypot(ux, uy);
    if (!std::isfinite(scale_) || scale_ <= 0) scale_ = 1;
    cairo_scale(cr_, 1 / scale_, 1 / scale_);
    auto px = [this](double units) { return units * scale_; };
    const host::Rect& r = frame.rect;
    double frameWidth = px(std::max(1.0, host::Width(r)));
    const bool wraps = (frame.flags & kNoWrap) == 0;
    const double largestGlyph = LargestGlyph(cr_);
    pango_cairo_update_context(cr_, context_);

    // Pass one: every paragraph laid out and its lines placed.
    std::vector<LaidOut> paragraphs;
    double y = 0;
    host::RunFormat last;  // the format an empty paragraph takes its height from
    for (size_t index = 0; index < frame.paragraphs.size(); ++index) {
        const host::Paragraph& paragraph = frame.paragraphs[index];
        const host::ParagraphFormat& para = *paragraph.format;  // shared with the paragraphs of its format
        LaidOut out;
        out.layout = pango_layout_new(context_);
        PangoLayout* layout = out.layout;
        // The ruler's two indents: the text's left edge (the first) and
        // where a paragraph begins (the second): a bullet stands there and
        // its text hangs at the first; without a bullet the first line
        // begins there and the lines after it at the first.
        bool hasBullet = para.bullet && !para.bullet->text.empty() &&
                         std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                                     [](const host::Run& run) { return !run.text.empty(); });
        double textLeft = px(para.indentFirst), firstLeft = px(para.indentSecond);
        if (hasBullet) {
            const host::Bullet& b = *para.bullet;
            const host::RunFormat& f = *paragraph.runs.front().format;
            out.bullet = &BulletMark(b.text, b.font.empty() ? f.font : b.font,
                                     b.sizeEighths != 0 ? b.sizeEighths : f.sizeEighths,
                                     b.colour.rgb.value_or(f.colour.rgb.value_or(host::Rgb{})));
            out.bulletX = firstLeft;
            // Text that would begin at its bullet (no hanging indent) begins after it.
            firstLeft = textLeft <= out.bulletX ? out.bulletX + out.bullet->width * 1.5 : textLeft;
        }
        // pango's lines start at the layout's left edge, the first one
        // `indent` further (a negative indent: the lines after it further).
        double layoutLeft = std::min(textLeft, firstLeft);
        if (wraps) pango_layout_set_width(layout, PangoUnits(std::max(1.0, frameWidth - layoutLeft)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_indent(layout, PangoUnits(firstLeft - textLeft));
        // Unwrapped lines are placed by their alignment here (pango would
        // align them to the longest line).
        double alignment = 0;  // of the room left on the line
        switch (para.alignment) {
            case 2: alignment = 1; break;
            case 3: alignment = 0.5; break;
            case 4:
                if (wraps) pango_layout_set_justify(layout, TRUE);
                break;
            default: break;
        }
        if (wraps)
            pango_layout_set_alignment(layout, alignment == 1     ? PANGO_ALIGN_RIGHT
                                               : alignment == 0.5 ? PANGO_ALIGN_CENTER
                                                                  : PANGO_ALIGN_LEFT);
        if (!frame.tabs.empty()) {
            PangoTabArray* tabs = pango_tab_array_new(0, FALSE);
            int n = 0;
            for (const host::TabStopEvent& tab : frame.tabs) {
                double at = px(tab.position) - layoutLeft;
                if (at <= 0) continue;
                PangoTabAlign align = tab.kind == 2   ? PANGO_TAB_CENTER
                                      : tab.kind == 3 ? PANGO_TAB_RIGHT
                                      : tab.kind == 4 ? PANGO_TAB_DECIMAL
                                                      : PANGO_TAB_LEFT;
                pango_tab_array_resize(tabs, n + 1);
                pango_tab_array_set_tab(tabs, n, align, PangoUnits(at));
                if (tab.kind == 4) pango_tab_array_set_decimal_point(tabs, n, tab.character ? tab.character : '.');
                ++n;
            }
            pango_layout_set_tabs(layout, tabs);
            pango_tab_array_free(tabs);
        }

        // The text: line breaks inside a paragraph as U+2028, so that the
        // first-line indent is not taken again after them.
        std::string text;
        std::vector<SizedRange> sizes;
        PangoAttrList* attrs = pango_attr_list_new();
        for (const host::Run& run : paragraph.runs) {
            size_t start = text.size();
            for (char c : run.text) {
                if (c == '\n')
                    text += "\xE2\x80\xA8";
                else
                    text += c;
            }
            size_t end = text.size();
            const host::RunFormat& f = *run.format;
            last = f;
            if (!run.text.empty()) NoteFace(f.font);
            sizes.push_back(SizedRange{start, end, DeviceSize(f.sizeEighths, scale_)});
            PangoFontDescription* d = Describe(f.font, f.sizeEighths, f.bold, f.italic, scale_);
            host::Rgb c = f.colour.rgb.value_or(host::Rgb{});
            Insert(attrs, pango_attr_font_desc_new(d), start, end);
            Insert(attrs, pango_attr_foreground_new(Channel(c.r), Channel(c.g), Channel(c.b)), start, end);
            if (f.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
            if (f.superscript || f.subscript) {
                double size = DeviceSize(f.sizeEighths, scale_);
                Insert(attrs, pango_attr_rise_new(PangoUnits((f.superscript ? 0.33 : -0.2) * size)),
                       start, end);
                Insert(attrs, pango_attr_scale_new(0.67), start, end);
            }
            if (f.shadow && end > start) out.shadowed.emplace_back(start, end);
            pango_font_description_free(d);
        }
        if (paragraph.runs.empty() && para.emptyLine) last = *para.emptyLine;
        PangoFontDescription* base = Describe(last.font, last.sizeEighths, last.bold, last.italic, scale_);
        pango_layout_set_font_description(layout, base);
        // An empty paragraph, and the empty line after a line break that
        // ends a paragraph, are as high as a space in their font (pango's
        // own height for an empty line is the font's whole extent, and it
        // makes no line after a final break).
        if (text.empty() || (text.size() >= 3 && text.compare(text.size() - 3, 3, "\xE2\x80\xA8") == 0)) {
            text += ' ';
            if (sizes.empty()) sizes.push_back(SizedRange{0, 1, DeviceSize(last.sizeEighths, scale_)});
            sizes.back().end = text.size();
        }
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        // Lines break where PowerPoint broke them; a word wider than the
        // whole line breaks at the line's end, with no hyphen added.
        PangoAttrList* breaks = pango_attr_list_copy(attrs);
        pango_attr_list_insert(breaks, pango_attr_insert_hyphens_new(FALSE));
        pango_layout_set_attributes(layout, breaks);
        pango_attr_list_unref(breaks);
        if (wraps && !BreaksAtGaps(layout, text)) {
            breaks = pango_attr_list_copy(attrs);
            LimitBreaks(breaks, text, {});
            pango_layout_set_attributes(layout, breaks);
            pango_attr_list_unref(breaks);
            if (std::vector<std::pair<size_t, size_t>> overlong = OverlongLines(layout); !overlong.empty()) {
                breaks = pango_attr_list_copy(attrs);
                LimitBreaks(breaks, text, overlong);
                pango_layout_set_attributes(layout, breaks);
                pango_attr_list_unref(breaks);
            }
        }
        pango_attr_list_unref(attrs);

        // The lines, stacked by the paragraph's spacing.
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        bool first = true;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            Line line;
            line.line = pango_layout_iter_get_line_readonly(iter);
            line.x = layoutLeft + logical.x / double(PANGO_SCALE);
            if (!wraps) {
                double room = frameWidth - layoutLeft - (logical.x + logical.width) / double(PANGO_SCALE);
                line.x += alignment * room;
            }
            double size = LineSize(sizes, static_cast<size_t>(line.line->start_index),
                                   static_cast<size_t>(line.line->length));
            line.pitch = size * kLinePitch;
            line.outlines = size > largestGlyph;
            // (In doubles: a damaged deck's positions may be near int's ends.)
            double baseline = pango_layout_iter_get_baseline(iter);
            line.descent = (double(logical.y) + logical.height - baseline) / PANGO_SCALE;
            if (first && index > 0) y += Space(para.spaceBefore, line.pitch, scale_);
            double step = LineStep(para.lineSpacing, line.pitch, scale_);
            // A line box smaller or larger than the line keeps its descent at the bottom.
            out.baselines.push_back(y + step - line.descent);
            y += step;
            out.lines.push_back(line);
            first = false;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        if (!out.lines.empty()) y += Space(para.spaceAfter, out.lines.front().pitch, scale_);

        pango_font_description_free(base);
        paragraphs.push_back(std::move(out));
    }

    // Pass two: the text anchored in its frame, and drawn.
    double height = px(host::Height(r)), top = px(r.top), left = px(r.left);
    if (frame.flags & kAnchorMiddle)
        top += (height - y) / 2;
    else if (frame.flags & kAnchorBottom)
        top += height - y;
    for (LaidOut& p : paragraphs) {
        for (size_t i = 0; i < p.lines.size(); ++i) {
            const Line& line = p.lines[i];
            double baseline = top + p.baselines[i];
            if (!p.shadowed.empty()) {
                double offset = std::max(px(4), line.pitch / 20);
                PaintRuns(p.layout, line.line, &p.shadowed, line.outlines, left + line.x + offset, baseline + offset);
            }
            if (line.outlines) {
                PaintRuns(p.layout, line.line, nullptr, true, left + line.x, baseline);
            } else {
                cairo_move_to(cr_, left + line.x, baseline);
                pango_cairo_show_layout_line(cr_, line.line);
            }
        }
        if (p.bullet && !p.lines.empty()) {
            cairo_move_to(cr_, left + p.bulletX, top + p.baselines[0] - p.bullet->ascent);
            pango_cairo_show_layout(cr_, p.bullet->layout);
        }
        Free(p);
    }
    cairo_restore(cr_);
    cairo_new_path(cr_);
}

}  // namespace ppt7::render
