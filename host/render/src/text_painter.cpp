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

namespace ppt7::render {

namespace {

constexpr double kUnitsPerPoint = 8;  // 576 units an inch, 72 points
constexpr uint32_t kDefaultSizeEighths = 18 * 8;

// Frame flags: where the text sits in its frame.
constexpr uint32_t kAnchorMiddle = 0x20, kAnchorBottom = 0x40;

// A length in pango's units (1/1024 of a device unit), within int's range
// however long (the frames of damaged decks can be anywhere).
int PangoUnits(double length) {
    constexpr double kLimit = 1 << 30;
    return std::isfinite(length) ? static_cast<int>(std::clamp(length * PANGO_SCALE, -kLimit, kLimit)) : 0;
}

double SizeUnits(uint32_t sizeEighths) {
    return (sizeEighths != 0 ? sizeEighths : kDefaultSizeEighths) / 8.0 * kUnitsPerPoint;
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
    pango_font_description_set_absolute_size(d, PangoUnits(SizeUnits(sizeEighths) * scale));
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
    double height = 0, ascent = 0;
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

// The shadow of a line: its shadowed runs again, grey, drawn from the
// line's own glyphs (with their underlines) at the shadow's offset.
void TextPainter::PaintShadow(PangoLayout* layout, PangoLayoutLine* line,
                              const std::vector<std::pair<size_t, size_t>>& shadowed, double x, double y) {
    const char* text = pango_layout_get_text(layout);
    cairo_save(cr_);
    cairo_set_source_rgb(cr_, 128 / 255.0, 128 / 255.0, 128 / 255.0);
    double at = x;
    for (GSList* l = line->runs; l != nullptr; l = l->next) {
        auto* run = static_cast<PangoGlyphItem*>(l->data);
        double width = pango_glyph_string_get_width(run->glyphs) / double(PANGO_SCALE);
        size_t start = static_cast<size_t>(run->item->offset);
        bool shadow = std::any_of(shadowed.begin(), shadowed.end(),
                                  [start](const auto& range) { return start >= range.first && start < range.second; });
        if (shadow) {
            double runY = y - run->y_offset / double(PANGO_SCALE);
            cairo_move_to(cr_, at, runY);
            pango_cairo_show_glyph_item(cr_, text, run);
            bool underlined = false;
            for (GSList* a = run->item->analysis.extra_attrs; a != nullptr; a = a->next) {
                auto* attr = static_cast<PangoAttribute*>(a->data);
                underlined = underlined || (attr->klass->type == PANGO_ATTR_UNDERLINE &&
                                            reinterpret_cast<PangoAttrInt*>(attr)->value != PANGO_UNDERLINE_NONE);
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
        // begins there.
        bool hasBullet = para.bullet && !para.bullet->text.empty() && !paragraph.runs.empty();
        double textLeft = px(para.indentFirst);
        double firstIndent = hasBullet ? 0.0 : px(double(para.indentSecond) - para.indentFirst);
        if (hasBullet) {
            const host::Bullet& b = *para.bullet;
            const host::RunFormat& f = *paragraph.runs.front().format;
            out.bullet = &BulletMark(b.text, b.font.empty() ? f.font : b.font,
                                     b.sizeEighths != 0 ? b.sizeEighths : f.sizeEighths,
                                     b.colour.rgb.value_or(f.colour.rgb.value_or(host::Rgb{})));
            out.bulletX = px(para.indentSecond);
            // Text that would begin at its bullet (no hanging indent) begins after it.
            if (textLeft <= out.bulletX) firstIndent = out.bulletX + out.bullet->width * 1.5 - textLeft;
        }
        pango_layout_set_width(layout, PangoUnits(std::max(1.0, frameWidth - textLeft)));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_indent(layout, PangoUnits(firstIndent));
        switch (para.alignment) {
            case 2: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
            case 3: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
            case 4: pango_layout_set_justify(layout, TRUE); break;
            default: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
        }
        if (!frame.tabs.empty()) {
            PangoTabArray* tabs = pango_tab_array_new(0, FALSE);
            int n = 0;
            for (const host::TabStopEvent& tab : frame.tabs) {
                double at = px(tab.position) - textLeft;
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
            PangoFontDescription* d = Describe(f.font, f.sizeEighths, f.bold, f.italic, scale_);
            host::Rgb c = f.colour.rgb.value_or(host::Rgb{});
            Insert(attrs, pango_attr_font_desc_new(d), start, end);
            Insert(attrs, pango_attr_foreground_new(Channel(c.r), Channel(c.g), Channel(c.b)), start, end);
            if (f.underline) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), start, end);
            if (f.superscript || f.subscript) {
                double size = px(SizeUnits(f.sizeEighths));
                Insert(attrs, pango_attr_rise_new(PangoUnits((f.superscript ? 0.33 : -0.2) * size)),
                       start, end);
                Insert(attrs, pango_attr_scale_new(0.67), start, end);
            }
            if (f.shadow && end > start) out.shadowed.emplace_back(start, end);
            pango_font_description_free(d);
        }
        PangoFontDescription* base = Describe(last.font, last.sizeEighths, last.bold, last.italic, scale_);
        pango_layout_set_font_description(layout, base);
        // An empty paragraph is as high as a space in the last font (pango's
        // own height for an empty line is the font's whole extent).
        if (text.empty()) text = " ";
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);

        // The lines, stacked by the paragraph's spacing.
        PangoLayoutIter* iter = pango_layout_get_iter(layout);
        bool first = true;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            Line line;
            line.line = pango_layout_iter_get_line_readonly(iter);
            line.x = textLeft + logical.x / double(PANGO_SCALE);
            line.height = logical.height / double(PANGO_SCALE);
            line.ascent = (pango_layout_iter_get_baseline(iter) - logical.y) / double(PANGO_SCALE);
            if (first && index > 0) y += Space(para.spaceBefore, line.height, scale_);
            double step = LineStep(para.lineSpacing, line.height, scale_);
            // A line box smaller or larger than the line keeps its descent at the bottom.
            out.baselines.push_back(y + step - (line.height - line.ascent));
            y += step;
            out.lines.push_back(line);
            first = false;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        if (!out.lines.empty()) y += Space(para.spaceAfter, out.lines.front().height, scale_);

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
            double baseline = top + p.baselines[i];
            if (!p.shadowed.empty()) {
                double offset = std::max(px(4), p.lines[i].height / 20);
                PaintShadow(p.layout, p.lines[i].line, p.shadowed, left + p.lines[i].x + offset, baseline + offset);
            }
            cairo_move_to(cr_, left + p.lines[i].x, baseline);
            pango_cairo_show_layout_line(cr_, p.lines[i].line);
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
