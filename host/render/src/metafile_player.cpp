// The metafile player: records read by metafile_records.h, the device
// context of metafile_state.h, drawing with cairo and pango.
#include "metafile_player.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <vector>

#include "dib_image.h"
#include "font_map.h"
#include "metafile_records.h"
#include "metafile_state.h"
#include "ppt7/filter.h"
#include "ppt7/host/symbol_fonts.h"
#include "ppt7/host/text_decoder.h"

namespace ppt7::render {

namespace {

using namespace metafile;

constexpr double kPi = std::numbers::pi;
// Cairo keeps path coordinates in a 24.8 fixed point that reaches about 8388608; this bound of
// 4194304 is half of that, so a point moved a little further by a pen's width or a small shift
// still fits.
constexpr double kFar = 1 << 22;       // device pixels: farther points are drawn here (cairo's fixed point holds them)
// Saves past this are only counted, in savedPastLimit_, so that each later restore still finds the
// level it names.
constexpr size_t kMaxSaved = 256;      // SaveDC levels kept
// Taking one rectangle out of a region can split what is left into several, and ApplyClip adds
// each of them to a path for every drawing on every paper, so the number is bounded.
constexpr int kMaxClipRectangles = 256;  // an exclusion that would make more is not made
constexpr double kMaxGlyphPixels = 256;  // larger text is filled as outlines, not cached glyph images

// Channels from 0 to 1, as cairo takes them.
struct Rgb {
    double r, g, b;
};
// Red is the lowest byte and the top byte is ignored: 0x000000FF gives 1, 0, 0.
Rgb Colour(uint32_t ref) {
    return Rgb{(ref & 0xFF) / 255.0, ((ref >> 8) & 0xFF) / 255.0, ((ref >> 16) & 0xFF) / 255.0};
}
// Red and blue change places: 0x00112233 has red 0x33 and blue 0x11, and becomes 0x332211. The top
// byte stays 0, so a caller writing to an ARGB surface must add the alpha itself.
uint32_t Packed(uint32_t ref) {  // a COLORREF as cairo's native xRGB
    return ((ref & 0xFF) << 16) | (ref & 0xFF00) | ((ref >> 16) & 0xFF);
}

// A NaN or an infinity becomes 0, since std::clamp would hand a NaN on to cairo, where one bad
// coordinate puts the context in an error state that ends its drawing.
double Clamp(double v) { return std::isfinite(v) ? std::clamp(v, -kFar, kFar) : 0; }

// Whether a raster operation (a ROP3's index, the truth table of pattern,
// source and destination) leaves what lies beneath out of its result.
bool IgnoresDestination(uint8_t rop) { return (rop & 0x55) == ((rop >> 1) & 0x55); }

// A ROP3 applied to the bytes of pattern, source and destination.
uint8_t Rop3(uint8_t rop, uint8_t p, uint8_t s, uint8_t d) {
    // Each set bit of the operation adds the pixels' bits that match its row of the truth table;
    // the eight rows cannot overlap, so a plain or joins them.
    unsigned out = 0;
    for (int i = 0; i < 8; ++i) {
        if (((rop >> i) & 1) == 0) continue;
        // Row i has the pattern's bit as 4, the source's as 2 and the destination's as 1. Row 6,
        // for example, takes bits set in pattern and source but not in the destination. For 0xCC
        // the rows are 2, 3, 6 and 7, those with the source bit set, and the result is the source.
        unsigned pm = (i & 4) ? p : static_cast<uint8_t>(~p), sm = (i & 2) ? s : static_cast<uint8_t>(~s),
                 dm = (i & 1) ? d : static_cast<uint8_t>(~d);
        out |= pm & sm & dm;
    }
    return static_cast<uint8_t>(out);
}

// The binary raster operations of pens and brushes (R2_*) that do not read
// what lies beneath.
bool Rop2IgnoresDestination(int rop2) { return rop2 == 1 || rop2 == 4 || rop2 == 11 || rop2 == 13 || rop2 == 16; }

// Plays one metafile once. Play reads the records twice, first to choose the picture's box and the
// papers, then to draw; the records change dc_, and each drawing is made from dc_ on all papers
// alike. Coordinates stay logical until X and Y turn them into device pixels with the mapping in
// force at that moment.
class Player {
public:
    // The width and height must be at least 1, which PlayMetafile sees to.
    Player(const uint8_t* data, size_t size, int width, int height, const MetafileBudget& budget)
        : reader_(data, size), width_(width), height_(height), objects_(Capacity(reader_.header().objects)) {
        points_ = budget.points;
        // The constant part, 1048576 pixels, lets a very small image still play a fair number of
        // records, since the other part shrinks with the image's area.
        pixels_ = budget.pixelsPerImagePixel * width * height + double(1 << 20);
    }
    // The papers are released here on each way out of Play. cairo_get_target lends its surface, so
    // the surface_destroy gives back the reference from its creation while the context still holds
    // its own; the order matters, because the target cannot be asked for once the context is gone.
    ~Player() {
        for (cairo_t* cr : papers_) {
            cairo_surface_destroy(cairo_get_target(cr));
            cairo_destroy(cr);
        }
        if (context_ != nullptr) g_object_unref(context_);
    }
    // A copy would release the same papers and pango context a second time.
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    PlayedMetafile Play(std::string* why);

private:
    // The header's count of objects is only a hint for the table's size; a smaller count is raised
    // to 32.
    static size_t Capacity(uint16_t objects) { return std::max<size_t>(objects, 32); }

    // --- mapping -------------------------------------------------------
    double ScaleX() const {
        const Mapping& m = dc_.mapping;
        // A window extent of 0 gives a scale of 0: the points then fall together on the viewport's
        // origin instead of being divided by zero.
        double s = m.windowW == 0 ? 0 : m.viewportW / m.windowW;
        // Both axes take the smaller of the two scales but keep their own signs: raw scales of 2
        // and -0.5 become 0.5 and -0.5.
        if (m.mode == 7) s = std::copysign(std::min(std::fabs(s), std::fabs(RawScaleY())), s);  // isotropic
        // The mapping yields viewport units, and the box says how many of them the image is wide:
        // a box of 1000 on an image of 500 pixels halves the scale. Play never leaves boxW_ or
        // boxH_ at 0, though either can be negative.
        return s * width_ / boxW_;
    }
    // The scale before the isotropic rule, kept apart so that ScaleX can compare with it without
    // calling ScaleY.
    double RawScaleY() const {
        const Mapping& m = dc_.mapping;
        return m.windowH == 0 ? 0 : m.viewportH / m.windowH;
    }
    double ScaleY() const {
        double s = RawScaleY();
        const Mapping& m = dc_.mapping;
        if (m.mode == 7) {
            double sx = m.windowW == 0 ? 0 : m.viewportW / m.windowW;
            s = std::copysign(std::min(std::fabs(s), std::fabs(sx)), s);
        }
        return s * height_ / boxH_;
    }
    // With window and viewport both equal to a box from 0 to 1000 and an image 500 pixels wide, x
    // = 250 gives 250 * 0.5 + 0 = 125. The result is clamped, so callers can pass it to cairo as
    // it is.
    double X(double x) const {
        const Mapping& m = dc_.mapping;
        return Clamp((x - m.windowX) * ScaleX() + (m.viewportX - boxX_) * width_ / boxW_);
    }
    // A negative box height turns a picture whose y grows upwards: with a box from 0 of height
    // -1000 on 100 pixels the scale is -0.1, and y = -500 lands on 50.
    double Y(double y) const {
        const Mapping& m = dc_.mapping;
        return Clamp((y - m.windowY) * ScaleY() + (m.viewportY - boxY_) * height_ / boxH_);
    }

    // --- budgets -------------------------------------------------------
    bool Spend(int64_t points, double x0, double y0, double x1, double y1) {
        // The corners may come in either order, and what lies outside the image costs nothing.
        double w = std::clamp(std::max(x0, x1), 0.0, double(width_)) - std::clamp(std::min(x0, x1), 0.0, double(width_));
        double h =
            std::clamp(std::max(y0, y1), 0.0, double(height_)) - std::clamp(std::min(y0, y1), 0.0, double(height_));
        points_ -= points;
        pixels_ -= (w + 2) * (h + 2);
        // cut_ is never cleared. Once a budget is spent, each later Spend and Charge fails and the
        // record loop in Play stops, with what was drawn so far as the picture.
        if (points_ < 0 || pixels_ < 0) cut_ = true;
        return !cut_;
    }

    // Pixels made other than by drawing (bitmaps read).
    bool Charge(double pixels) {
        // Called before a bitmap is decoded, so that the cost is refused before the memory and
        // time are used.
        pixels_ -= pixels;
        if (pixels_ < 0) cut_ = true;
        return !cut_;
    }

    // --- objects -------------------------------------------------------
    const Pen& CurrentPen() const {
        // Used until a pen is selected. The std::get below cannot fail, because Select puts an
        // object in dc_.pen only when it holds a Pen; brushes and fonts follow the same rule.
        static const Pen stock;  // BLACK_PEN
        return dc_.pen != nullptr ? std::get<Pen>(*dc_.pen) : stock;
    }
    const Brush& CurrentBrush() const {
        static const Brush stock;  // WHITE_BRUSH
        return dc_.brush != nullptr ? std::get<Brush>(*dc_.brush) : stock;
    }
    const Font& CurrentFont() const {
        static const Font stock;
        return dc_.font != nullptr ? std::get<Font>(*dc_.font) : stock;
    }
    void CreatePen(const MetafileRecord& r);
    void CreateBrush(const MetafileRecord& r);
    void CreatePatternBrush(const MetafileRecord& r);
    void CreateFont(const MetafileRecord& r);
    void Select(uint16_t index);

    // --- drawing -------------------------------------------------------
    void ApplyClip(cairo_t* cr) const;
    // Both source setters leave the operator and the source on the context, so they are called
    // between cairo_save and cairo_restore.
    bool SetPenSource(cairo_t* cr) const;  // false: the pen draws nothing
    bool SetBrushSource(cairo_t* cr) const;
    void ApplyRop2(cairo_t* cr, uint32_t colour) const;
    // Fills (with the brush) and outlines (with the pen) the path `build`
    // makes in device pixels, on every paper.
    template <typename Build>
    void Draw(bool fill, bool outline, Build build, double length);
    void Polyline(const MetafileRecord& r, bool closed);
    void PolyPolygon(const MetafileRecord& r);
    void Box(const MetafileRecord& r, int kind);  // 0 rectangle, 1 ellipse, 2 round rectangle
    void ArcRecord(const MetafileRecord& r, int kind);  // 0 arc, 1 pie, 2 chord
    void Text(double x, double y, const uint8_t* bytes, size_t count, uint16_t options, const int16_t* box,
              double advance);
    // The destination is in logical units and the source in the bitmap's pixels. fromBottom says
    // that the source's y counts up from the lower edge of a bitmap stored bottom up; Play sets it
    // for the StretchDib and SetDibToDevice records.
    void Blit(uint32_t rop, double dx, double dy, double dw, double dh, const uint8_t* dib, size_t dibSize,
              double sx, double sy, double sw, double sh, bool fromBottom);
    void PatternBlit(uint32_t rop, double dx, double dy, double dw, double dh);
    void ClipRect(const MetafileRecord& r, bool exclude);
    std::optional<cairo_rectangle_int_t> DeviceRect(double l, double t, double r, double b) const;
    void Restore(int16_t which);

    PangoContext* Context();
    double EmFactor(const PangoFontDescription* face);

    MetafileReader reader_;
    int width_, height_;
    // The size may be negative, for a picture that runs leftwards or upwards, but is not 0 once
    // Play has set it.
    double boxX_ = 0, boxY_ = 0, boxW_ = 1, boxH_ = 1;  // the picture's box, logical
    // Owned by the player together with their surfaces. With two, the white one comes first, and
    // the end of Play relies on that order.
    std::vector<cairo_t*> papers_;                     // one clear, or white and black
    ObjectTable objects_;
    DcState dc_;
    // Whole copies of dc_, oldest first.
    std::vector<DcState> saved_;
    // Levels saved on top of a full saved_, whose state was not kept.
    size_t savedPastLimit_ = 0;
    int64_t points_ = 0;
    double pixels_ = 0;
    bool cut_ = false;
    PangoContext* context_ = nullptr;
    // Keyed by the face's description as text, as measuring a face means loading its font.
    std::map<std::string, double> emFactors_;
    host::TextDecoder decoder_;
};

// --- objects -----------------------------------------------------------

void Player::CreatePen(const MetafileRecord& r) {
    Pen pen;  // style, width as a point (x, y), colour
    // The width is a point of which only the x is used, so word 2 is passed over and the colour
    // fills words 3 and 4. SetPenSource takes the style apart into dash, cap and join.
    pen.style = r.U16(0);
    pen.width = std::abs(double(r.S16(1)));
    pen.colour = r.U32(3);
    objects_.Add(pen);
}

void Player::CreateBrush(const MetafileRecord& r) {
    Brush brush;  // style, colour, hatch
    brush.style = r.U16(0);
    brush.colour = r.U32(1);
    brush.hatch = r.U16(3);
    if (brush.style != 0 && brush.style != 1 && brush.style != 2) brush.style = 0;  // patterns need their bitmap
    objects_.Add(brush);
}

void Player::CreatePatternBrush(const MetafileRecord& r) {
    // Style, colour use, then the DIB. One that cannot be read is a hollow
    // brush: it draws nothing.
    Brush brush;
    // Hollow until the bitmap has been read: each failure below simply leaves it so.
    brush.style = 1;
    size_t length = 0;
    const uint8_t* dib = r.Bytes(2, &length);
    DibLayout layout;
    // The order counts here: the layout is filled in before its pixels are charged, and the pixels
    // are charged before SurfaceFromDib decodes them.
    bool readable = dib != nullptr && ReadDibLayout(dib, length, &layout) &&
                    Charge(double(DibImagePixels(layout)));
    cairo_surface_t* surface = readable ? SurfaceFromDib(dib, length) : nullptr;
    if (surface != nullptr && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        brush.style = 5;
        // The surface goes over to the Pattern, which copies of the brush share. An error surface
        // has no such owner and is destroyed in the branch below.
        brush.pattern = std::make_shared<Pattern>(surface);
    } else if (surface != nullptr) {
        cairo_surface_destroy(surface);
    }
    // Added even when the bitmap could not be read, because later records name objects by index,
    // and a missing entry would shift the numbers of those created after it.
    objects_.Add(std::move(brush));
}

void Player::CreateFont(const MetafileRecord& r) {
    // Height, width, escapement, orientation, weight, then bytes: italic,
    // underline, strike-out, character set, three precisions and the
    // pitch, and the face name (at most 32 bytes, ended by a 0).
    Font font;
    // The height keeps its sign, which Text needs: positive is the height of the cell, negative
    // that of the em. Word 3, the orientation, is not used.
    font.height = r.S16(0), font.width = r.S16(1), font.escapement = r.S16(2), font.weight = r.S16(4);
    size_t length = 0;
    const uint8_t* bytes = r.Bytes(5, &length);
    // A record cut short before the eight fixed bytes keeps the default style and face.
    if (length >= 8) {
        font.italic = bytes[0] != 0, font.underline = bytes[1] != 0, font.strikeOut = bytes[2] != 0;
        font.charSet = bytes[3];
        std::string face;
        // The name ends at its first 0, after 32 bytes or at the end of the record, whichever
        // comes first, so a name without a final 0 is not read past the record.
        for (size_t i = 8; i < length && i < 8 + 32 && bytes[i] != 0; ++i) face.push_back(static_cast<char>(bytes[i]));
        if (!face.empty()) font.face = face;
    }
    objects_.Add(font);
}

// The object's own type decides which slot it fills. An index without an object changes nothing,
// nor does an Other, which stands for a palette, a region or a brush that is not drawn. dc_ shares
// ownership, so an object deleted while selected can still be drawn with.
void Player::Select(uint16_t index) {
    std::shared_ptr<const Object> object = objects_.Get(index);
    if (object == nullptr) return;
    if (std::holds_alternative<Pen>(*object)) dc_.pen = object;
    if (std::holds_alternative<Brush>(*object)) dc_.brush = object;
    if (std::holds_alternative<Font>(*object)) dc_.font = object;
}

// --- drawing -----------------------------------------------------------

void Player::ApplyClip(cairo_t* cr) const {
    // Replaces whatever clip the context had, so it is called inside a cairo_save. It must also
    // come before any translation or rotation, since the region is in device pixels, and before
    // the path is built, since cairo_clip uses up the current path.
    cairo_reset_clip(cr);
    cairo_region_t* region = dc_.clip.region();
    // No region means no clip at all; a region without rectangles hides everything, which the
    // empty rectangle below brings about.
    if (region == nullptr) return;
    int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    }
    if (n == 0) cairo_rectangle(cr, 0, 0, 0, 0);
    cairo_clip(cr);
}

// Sets the operator and the source for a pen's or brush's colour. Operations not listed are drawn
// as a plain copy. R2_NOP also ends up there, so both callers test for it first.
void Player::ApplyRop2(cairo_t* cr, uint32_t colour) const {
    Rgb c = Colour(colour);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    switch (dc_.rop2) {
        case 1: cairo_set_source_rgb(cr, 0, 0, 0); return;        // R2_BLACK
        case 16: cairo_set_source_rgb(cr, 1, 1, 1); return;       // R2_WHITE
        case 4: cairo_set_source_rgb(cr, 1 - c.r, 1 - c.g, 1 - c.b); return;  // R2_NOTCOPYPEN
        case 6:                                                   // R2_NOT
            // The difference from white is 1 - d, which inverts what lies beneath.
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            cairo_set_source_rgb(cr, 1, 1, 1);
            return;
        case 7:  // R2_XORPEN, as a difference (exact for black and white)
            cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
            break;
        // For channels of 0 and 1 the product is exactly the bitwise and, and screen, 1 - (1 -
        // s)(1 - d), exactly the or; values between them come out approximately.
        case 9: cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY); break;  // R2_MASKPEN: and
        case 15: cairo_set_operator(cr, CAIRO_OPERATOR_SCREEN); break;   // R2_MERGEPEN: or
        default: break;
    }
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

bool Player::SetPenSource(cairo_t* cr) const {
    const Pen& pen = CurrentPen();
    // The style packs three things: the dash in the low four bits, the cap in bits 8 to 11 and the
    // join in bits 12 to 15.
    int dash = pen.style & 0x0F;
    if (dash == 5 || dc_.rop2 == 11) return false;  // PS_NULL, R2_NOP
    ApplyRop2(cr, pen.colour);
    // A width of 0 is one pixel at any scale, and no pen gets thinner than a pixel. A width of 20
    // at a scale of 0.25 is 5 pixels. The horizontal scale serves lines of every direction.
    double width = pen.width == 0 ? 1 : std::max(1.0, pen.width * std::fabs(ScaleX()));
    // On an image of 100 by 100 the cap is 800 pixels, already far more than covers it.
    cairo_set_line_width(cr, std::min(width, 4.0 * (width_ + height_)));
    int cap = (pen.style >> 8) & 0x0F, join = (pen.style >> 12) & 0x0F;
    // A line about one pixel wide gets flat ends, as round or square ones would lengthen it by
    // half its width at each end and close the gaps between dashes.
    cairo_set_line_cap(cr, width <= 1.5 ? CAIRO_LINE_CAP_BUTT
                           : cap == 1   ? CAIRO_LINE_CAP_SQUARE
                           : cap == 2   ? CAIRO_LINE_CAP_BUTT
                                        : CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, join == 1 ? CAIRO_LINE_JOIN_BEVEL : join == 2 ? CAIRO_LINE_JOIN_MITER : CAIRO_LINE_JOIN_ROUND);
    // Windows dashes only pens of one pixel.
    static const double kDash[] = {18, 6}, kDot[] = {3, 3}, kDashDot[] = {9, 6, 3, 6}, kDashDotDot[] = {9, 3, 3, 3, 3, 3};
    cairo_set_dash(cr, nullptr, 0, 0);
    if (width <= 1.5) {
        switch (dash) {
            case 1: cairo_set_dash(cr, kDash, 2, 0); break;
            case 2: cairo_set_dash(cr, kDot, 2, 0); break;
            case 3: cairo_set_dash(cr, kDashDot, 4, 0); break;
            case 4: cairo_set_dash(cr, kDashDotDot, 6, 0); break;
            default: break;
        }
    }
    return true;
}

// An 8 x 8 hatch in device pixels: the lines in the brush's colour, the
// rest in the background colour when the background mode is opaque.
cairo_pattern_t* HatchPattern(uint16_t hatch, uint32_t colour, uint32_t back, bool opaque) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    unsigned char* data = cairo_image_surface_get_data(tile);
    int stride = cairo_image_surface_get_stride(tile);
    // Null when the tile could not be made; the pattern built from it then carries cairo's error
    // instead of pixels.
    if (data != nullptr) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = false;
                switch (hatch) {
                    case 0: on = y == 7; break;                       // HS_HORIZONTAL
                    case 1: on = x == 7; break;                       // HS_VERTICAL
                    case 2: on = x == y; break;                       // HS_FDIAGONAL
                    case 3: on = x + y == 7; break;                   // HS_BDIAGONAL
                    case 4: on = x == 7 || y == 7; break;             // HS_CROSS
                    default: on = x == y || x + y == 7; break;        // HS_DIAGCROSS
                }
                // Where no line runs and the background is transparent the pixel is 0, so what
                // lies beneath shows through.
                uint32_t v = on ? 0xFF000000u | Packed(colour) : opaque ? 0xFF000000u | Packed(back) : 0;
                std::memcpy(data + y * stride + 4 * x, &v, 4);
            }
    }
    // Cairo must be told that the pixels were written behind its back, or it may go on using what
    // it had cached.
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile. The pattern itself belongs to the caller.
    cairo_surface_destroy(tile);
    // The tile repeats from the image's top left corner, not the shape's, so the hatches of
    // neighbouring shapes join up.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    return pattern;
}

bool Player::SetBrushSource(cairo_t* cr) const {
    const Brush& brush = CurrentBrush();
    if (brush.style == 1 || dc_.rop2 == 11) return false;  // BS_NULL, R2_NOP
    // The operator set here stays in force when a hatch or a bitmap replaces the plain colour
    // below.
    ApplyRop2(cr, brush.colour);
    if (brush.style == 2) {
        cairo_pattern_t* pattern = HatchPattern(brush.hatch, brush.colour, dc_.backColour, dc_.backMode == 2);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    } else if (brush.style == 5 && brush.pattern != nullptr) {
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(brush.pattern->surface);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        cairo_set_source(cr, pattern);
        cairo_pattern_destroy(pattern);
    }
    return true;
}

template <typename Build>
void Player::Draw(bool fill, bool outline, Build build, double length) {
    for (cairo_t* cr : papers_) {
        // The clip, the operator, the dashes and the half pixel shift below all end with the
        // matching restore, so nothing leaks into the next record.
        cairo_save(cr);
        ApplyClip(cr);
        cairo_new_path(cr);
        // Runs once or twice for each paper, so it must add the same path each time and leave the
        // context's transformation as it found it.
        build(cr);
        double x0, y0, x1, y1;
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        // The fill comes first and keeps the path, so that the outline lies over the edge of the
        // filling.
        if (fill && SetBrushSource(cr)) {
            cairo_set_fill_rule(cr, dc_.fillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_fill_preserve(cr);
        }
        if (outline && SetPenSource(cr)) {
            // Dashes only where they can be seen: an outline far larger than
            // the image is drawn whole.
            if (length > 16.0 * (width_ + height_) || x1 - x0 > 4.0 * width_ || y1 - y0 > 4.0 * height_)
                cairo_set_dash(cr, nullptr, 0, 0);
            // A pen of an odd number of pixels lies on whole pixels, as GDI
            // draws it: its middle on their centres.
            double width = cairo_get_line_width(cr);
            // A line one pixel wide along y = 10 would cover half of rows 9 and 10; moved by 0.5
            // it fills row 10 exactly. A width of 3.004 counts as 3 and is moved, one of 2.5 is
            // not. The path has to be built again, because cairo fixes the points in device space
            // when they are added, and a later translation does not move them.
            if (std::fmod(std::round(width), 2.0) == 1.0 && std::fabs(width - std::round(width)) < 0.01) {
                cairo_new_path(cr);
                cairo_translate(cr, 0.5, 0.5);
                build(cr);
            }
            cairo_stroke_preserve(cr);
        }
        // cairo_restore does not bring back or clear the path, so it is dropped by hand.
        cairo_new_path(cr);
        cairo_restore(cr);
    }
}

void Player::Polyline(const MetafileRecord& r, bool closed) {
    // A count, then points as x, y.
    int64_t count = r.S16(0);
    // The count is signed: a negative one is refused here, before it could become a huge size.
    if (count < 2 || !r.Has(1 + 2 * static_cast<size_t>(count))) return;
    std::vector<std::pair<double, double>> points;
    points.reserve(static_cast<size_t>(count));
    // The box starts inside out, so the first point sets all four sides; X and Y return nothing
    // beyond kFar.
    double length = 0, x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
    for (int64_t i = 0; i < count; ++i) {
        // The distance is taken from the last point kept, not the last one read, so slow steps add
        // up: after a point at 0, one at 0.3 is dropped and one at 0.6 is kept. The final point is
        // kept wherever it lies, so the line ends where it should.
        double x = X(r.S16(1 + 2 * static_cast<size_t>(i))), y = Y(r.S16(2 + 2 * static_cast<size_t>(i)));
        // Points closer than half a pixel to the last one kept add nothing.
        if (!points.empty() && i + 1 < count && std::fabs(x - points.back().first) < 0.5 &&
            std::fabs(y - points.back().second) < 0.5)
            continue;
        if (!points.empty()) length += std::hypot(x - points.back().first, y - points.back().second);
        points.emplace_back(x, y);
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    // The charge is for all points of the record, dropped ones too, since reading them was work as
    // well.
    if (!Spend(count, x0, y0, x1, y1)) return;
    // An open line has only an outline; a closed one is filled first.
    Draw(closed, true, [&](cairo_t* cr) {
        for (size_t i = 0; i < points.size(); ++i)
            (i == 0 ? cairo_move_to : cairo_line_to)(cr, points[i].first, points[i].second);
        if (closed) cairo_close_path(cr);
    }, length);
}

void Player::PolyPolygon(const MetafileRecord& r) {
    // The number of polygons, the number of points of each, then the points.
    size_t polygons = r.U16(0);
    // The counts must lie inside the record before they are added up, and their sum gives the
    // length the second check needs.
    if (!r.Has(1 + polygons)) return;
    size_t total = 0;
    for (size_t i = 0; i < polygons; ++i) total += r.U16(1 + i);
    size_t first = 1 + polygons;
    if (total == 0 || !r.Has(first + 2 * total)) return;
    double x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar, length = 0;
    std::vector<std::pair<double, double>> points(total);
    for (size_t i = 0; i < total; ++i) {
        points[i] = {X(r.S16(first + 2 * i)), Y(r.S16(first + 2 * i + 1))};
        x0 = std::min(x0, points[i].first), y0 = std::min(y0, points[i].second);
        x1 = std::max(x1, points[i].first), y1 = std::max(y1, points[i].second);
        // The steps from one polygon to the next are counted too and the closing edges are not;
        // Draw needs only a rough length, to decide about dashes.
        if (i > 0) length += std::hypot(points[i].first - points[i - 1].first, points[i].second - points[i - 1].second);
    }
    if (!Spend(static_cast<int64_t>(total), x0, y0, x1, y1)) return;
    // All polygons make one path, so the fill rule works across them: under the even-odd rule a
    // polygon inside another cuts a hole.
    Draw(true, true, [&](cairo_t* cr) {
        // Runs on through all polygons: with counts of 4 and 3, points 0 to 3 form the first and 4
        // to 6 the second.
        size_t at = 0;
        for (size_t p = 0; p < polygons; ++p) {
            size_t n = r.U16(1 + p);
            for (size_t i = 0; i < n; ++i, ++at)
                (i == 0 ? cairo_move_to : cairo_line_to)(cr, points[at].first, points[at].second);
            if (n > 0) cairo_close_path(cr);
        }
    }, length);
}

void Player::Box(const MetafileRecord& r, int kind) {
    // (Corner height, width,) bottom, right, top, left.
    size_t at = kind == 2 ? 2 : 0;
    if (!r.Has(at + 4)) return;
    double b = Y(r.S16(at)), rt = X(r.S16(at + 1)), t = Y(r.S16(at + 2)), l = X(r.S16(at + 3));
    // Sizes, not positions: they are scaled without the origins, and made positive because a
    // mapping may turn an axis.
    double cw = kind == 2 ? std::fabs(Clamp(r.S16(1) * ScaleX())) : 0,
           ch = kind == 2 ? std::fabs(Clamp(r.S16(0) * ScaleY())) : 0;
    // The corners may come in any order, and a turned axis swaps them again.
    double x = std::min(l, rt), y = std::min(t, b), w = std::fabs(rt - l), h = std::fabs(b - t);
    if (!Spend(4, x, y, x + w, y + h)) return;
    Draw(true, true, [&](cairo_t* cr) {
        // Corners under a pixel cannot be seen, so the shape is drawn as a plain rectangle.
        if (kind == 0 || (kind == 2 && (cw < 1 || ch < 1))) {
            cairo_rectangle(cr, x, y, w, h);
        } else if (kind == 1) {
            if (w < 0.01 || h < 0.01) return;  // nothing to see, and a scale cairo could not invert
            // The path keeps the ellipse when the scale is undone, as its points are already in
            // device space. The outline is then drawn with an even pen; under the scale it would
            // be stretched along with the circle.
            cairo_save(cr);
            cairo_translate(cr, x + w / 2, y + h / 2);
            cairo_scale(cr, w / 2, h / 2);
            cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
            cairo_restore(cr);
        } else {
            // The record gives the whole width and height of the corner's ellipse, hence the
            // halves, and they are limited to the box: a corner 160 wide in a box of 100 gets a
            // radius of 50.
            double rx = std::min(cw, w) / 2, ry = std::min(ch, h) / 2;
            if (rx < 0.005 || ry < 0.005) return cairo_rectangle(cr, x, y, w, h);
            auto corner = [&](double cx, double cy, double from) {
                cairo_save(cr);
                cairo_translate(cr, cx, cy);
                cairo_scale(cr, rx, ry);
                cairo_arc(cr, 0, 0, 1, from, from + kPi / 2);
                cairo_restore(cr);
            };
            // The corners go clockwise from the top right, and cairo_arc draws a line from the end
            // of one to the start of the next: those lines are the sides.
            cairo_new_sub_path(cr);
            corner(x + w - rx, y + ry, -kPi / 2);
            corner(x + w - rx, y + h - ry, 0);
            corner(x + rx, y + h - ry, kPi / 2);
            corner(x + rx, y + ry, kPi);
            cairo_close_path(cr);
        }
    }, 2 * (w + h));
}

void Player::ArcRecord(const MetafileRecord& r, int kind) {
    // The end's y, x, the start's y, x, then bottom, right, top, left.
    if (!r.Has(8)) return;
    double ye = Y(r.S16(0)), xe = X(r.S16(1)), ys = Y(r.S16(2)), xs = X(r.S16(3));
    double b = Y(r.S16(4)), rt = X(r.S16(5)), t = Y(r.S16(6)), l = X(r.S16(7));
    // The start and end points need not lie on the ellipse; they only give directions from this
    // centre.
    double cx = (l + rt) / 2, cy = (t + b) / 2, rx = std::fabs(rt - l) / 2, ry = std::fabs(b - t) / 2;
    if (rx < 0.005 || ry < 0.005) return;  // nothing to see, and a scale cairo could not invert
    // The area is that of the whole ellipse, however short the arc.
    if (!Spend(8, cx - rx, cy - ry, cx + rx, cy + ry)) return;
    // Counterclockwise as the picture shows it, from the start's radial to
    // the end's (the whole ellipse when they meet).
    double from = std::atan2((ys - cy) / ry, (xs - cx) / rx), to = std::atan2((ye - cy) / ry, (xe - cx) / rx);
    // The image's y grows downwards, so angles fall when going counterclockwise as seen, and the
    // end must lie below the start. From 0 (right) to pi / 2 (bottom) becomes 0 to -3 pi / 2,
    // three quarters of a turn over the top. Equal angles become a full turn.
    if (to >= from) to -= 2 * kPi;
    Draw(kind != 0, true, [&](cairo_t* cr) {
        // A pie starts at its centre, given here before the scale, and runs to the start of the
        // arc; closing the path brings it back. A chord has only the arc, which closing joins end
        // to start.
        if (kind == 1) cairo_move_to(cr, cx, cy);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        if (kind == 1)
            cairo_line_to(cr, std::cos(from), std::sin(from));
        else
            cairo_new_sub_path(cr);
        cairo_arc_negative(cr, 0, 0, 1, from, to);
        cairo_restore(cr);
        if (kind != 0) cairo_close_path(cr);
    }, kPi * (rx + ry));
}

PangoContext* Player::Context() {
    if (context_ == nullptr) {
        context_ = pango_font_map_create_context(RenderFontMap());
        cairo_font_options_t* options = cairo_font_options_create();
        // Unrounded metrics grow evenly with the size, which lets EmFactor measure a face at one
        // size and use the result at others.
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
    }
    // Lent to the caller; the player keeps the reference and gives it up in its destructor.
    return context_;
}

// The em of a face as a part of its cell (ascent and descent): a font's
// positive height is its cell's.
double Player::EmFactor(const PangoFontDescription* face) {
    char* name = pango_font_description_to_string(face);
    std::string key = name != nullptr ? name : "";
    g_free(name);
    auto found = emFactors_.find(key);
    if (found != emFactors_.end()) return found->second;
    PangoFontDescription* sized = pango_font_description_copy(face);
    // The size is set on a copy, as the caller's description must stay without one.
    pango_font_description_set_absolute_size(sized, 100.0 * PANGO_SCALE);
    PangoFontMetrics* metrics = pango_context_get_metrics(Context(), sized, nullptr);
    double cell = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    pango_font_description_free(sized);
    // At an em of 100 pixels an ascent and descent of 115 in all give 100 / 115, about 0.87, so a
    // cell height of 23 means an em of 20. A face that reports almost no height gets 0.87 too,
    // rather than a division by next to nothing.
    double factor = cell > 1 ? 100.0 / cell : 0.87;
    emFactors_.emplace(key, factor);
    return factor;
}

// Windows' character set bytes to the decoder's; what is not one of the four double-byte sets is
// read one byte to a character.
uint32_t HostCharSet(uint8_t charSet) {
    switch (charSet) {
        case 128: return KX_CHARSET_SHIFT_JIS;
        case 129: return KX_CHARSET_KOREAN;
        case 134: return KX_CHARSET_GB2312;
        case 136: return KX_CHARSET_BIG5;
        default: return KX_CHARSET_SINGLE;
    }
}

void Player::Text(double x, double y, const uint8_t* bytes, size_t count, uint16_t options, const int16_t* box,
                  double advance) {
    const Font& font = CurrentFont();
    bool updateCp = (dc_.textAlign & 1) != 0;
    // The position given in the record is then ignored; the current one is in logical units too,
    // so both go through X and Y below.
    if (updateCp) x = dc_.x, y = dc_.y;
    // The characters, in the font's character set (a symbol font's bytes
    // stand for its pictures).
    std::string text;
    // The face's name decides first; a font that only declares the symbol character set (2) is
    // read as Symbol.
    const host::SymbolFont* symbols = host::FindSymbolFont(font.face);
    if (symbols == nullptr && font.charSet == 2) symbols = host::FindSymbolFont("Symbol");
    uint32_t charSet = HostCharSet(font.charSet);
    bool doubleByte = host::TextDecoder::IsDoubleByteSet(charSet);
    for (size_t i = 0; i < count; ++i) {
        uint32_t code = bytes[i];
        // In these sets a byte from 0x81 up begins a pair: 0x82 followed by 0xA0 becomes 0x82A0.
        // One left alone at the end of the string is passed on as it is.
        if (doubleByte && code >= 0x81 && i + 1 < count) code = code << 8 | bytes[++i];
        if (code < 0x20) continue;  // controls show nothing
        decoder_.Append(text, code, charSet, symbols);
    }
    double sx = ScaleX(), sy = ScaleY();
    double rx = X(x), ry = Y(y);
    // The opaque and clipping rectangle of ExtTextOut.
    std::optional<cairo_rectangle_int_t> rect;
    if (box != nullptr) rect = DeviceRect(box[0], box[1], box[2], box[3]);
    // The width is not known before the text is laid out, so the cost goes by the characters, 16
    // points each, and a small area around the position.
    if (!Spend(16 * static_cast<int64_t>(count) + 4, rx - 1, ry - 1, rx + 1, ry + 1)) return;
    if (rect && (options & 2)) {  // ETO_OPAQUE
        Rgb back = Colour(dc_.backColour);
        for (cairo_t* cr : papers_) {
            cairo_save(cr);
            ApplyClip(cr);
            cairo_rectangle(cr, rect->x, rect->y, rect->width, rect->height);
            cairo_set_source_rgb(cr, back.r, back.g, back.b);
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    // Comes after the opaque rectangle on purpose: a record without characters can still fill its
    // rectangle.
    if (text.empty()) return;
    PangoFontDescription* face = FaceDescription(font.face, font.weight >= 600, font.italic);
    double height = font.height == 0 ? 12 : std::fabs(double(font.height));
    // A positive height measures the cell and is cut down to the em; a negative one already is the
    // em.
    double em = height * std::fabs(sy) * (font.height > 0 ? EmFactor(face) : 1.0);
    // Written with a not so that a NaN is refused as well. Text under half a pixel cannot be seen,
    // and the upper limit, 800 pixels on an image of 100 by 100, keeps huge outlines from being
    // made.
    if (!(em >= 0.5) || em > 4.0 * (width_ + height_)) {
        pango_font_description_free(face);
        return;
    }
    // One pango unit is 1 / PANGO_SCALE of a device pixel here, as the layout is drawn without any
    // further vertical scale.
    pango_font_description_set_absolute_size(face, em * PANGO_SCALE);
    PangoLayout* layout = pango_layout_new(Context());
    pango_layout_set_font_description(layout, face);
    pango_font_description_free(face);
    pango_layout_set_text(layout, text.data(), static_cast<int>(std::min<size_t>(text.size(), INT32_MAX)));
    if (font.underline || font.strikeOut) {
        PangoAttrList* attributes = pango_attr_list_new();
        if (font.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (font.strikeOut) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    double w = double(logical.width) / PANGO_SCALE, h = double(logical.height) / PANGO_SCALE;
    double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    // The character widths given stretch the text to their sum; else a
    // font's width (its characters' average) stretches it to that.
    double stretch = 1;
    // Widths adding up to 600 logical units at a scale of 0.1 ask for 60 pixels; a layout
    // naturally 50 wide is stretched by 1.2. The limits keep odd widths from making the text
    // unreadable.
    if (advance > 0 && w > 0) {
        stretch = std::clamp(advance * std::fabs(sx) / w, 0.25, 4.0);
    } else if (font.width != 0) {
        PangoFontMetrics* metrics =
            pango_context_get_metrics(Context(), pango_layout_get_font_description(layout), nullptr);
        // The metrics are those of the layout's font at its final size, so the average is in
        // device pixels like the width it is compared with.
        double average = double(pango_font_metrics_get_approximate_char_width(metrics)) / PANGO_SCALE;
        pango_font_metrics_unref(metrics);
        if (average > 0) stretch = std::clamp(std::fabs(double(font.width)) * std::fabs(sx) / average, 0.25, 4.0);
    }
    double shownW = w * stretch;
    int horizontal = dc_.textAlign & 6, vertical = dc_.textAlign & 0x18;
    // How far the layout's top left corner lies from the text's position: 6 centres it, 2 puts its
    // right edge there, and anything else its left. Vertically 0x18 puts the baseline at the
    // position, 8 the bottom and 0 the top.
    double left = horizontal == 6 ? -shownW / 2 : horizontal == 2 ? -shownW : 0;
    double top = vertical == 0x18 ? -baseline : vertical == 8 ? -h : 0;
    // Tenths of a degree, counterclockwise. Cairo turns clockwise where y grows downwards, hence
    // the minus: 900 becomes -pi / 2, and the text runs upwards.
    double angle = -font.escapement / 10.0 * kPi / 180.0;
    bool outlines = em > kMaxGlyphPixels;
    for (cairo_t* cr : papers_) {
        cairo_save(cr);
        ApplyClip(cr);
        if (rect && (options & 4)) {  // ETO_CLIPPED
            cairo_rectangle(cr, rect->x, rect->y, rect->width, rect->height);
            cairo_clip(cr);
        }
        // The order matters: the text turns about its given position, the alignment then moves it
        // along its own turned axes, and the stretch comes last because left already counts the
        // stretched width.
        cairo_translate(cr, rx, ry);
        cairo_rotate(cr, angle);
        cairo_translate(cr, left, top);
        cairo_scale(cr, stretch, 1);
        // Left out when the opaque rectangle has already been filled. The box is w wide, not
        // shownW, because the stretch is in force here.
        if (dc_.backMode == 2 && !(rect && (options & 2))) {  // an opaque background behind the characters
            Rgb back = Colour(dc_.backColour);
            cairo_rectangle(cr, 0, 0, w, h);
            cairo_set_source_rgb(cr, back.r, back.g, back.b);
            cairo_fill(cr);
        }
        Rgb c = Colour(dc_.textColour);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgb(cr, c.r, c.g, c.b);
        if (outlines) {
            pango_cairo_layout_path(cr, layout);
            cairo_fill(cr);
        } else {
            pango_cairo_show_layout(cr, layout);
        }
        cairo_restore(cr);
    }
    g_object_unref(layout);
    // The current position moves on by the width drawn, turned back into logical units: 60 pixels
    // at a scale of 0.1 are 600 units, counted backwards when the axis is turned. A scale of 0 has
    // no such width, so the position stays.
    if (updateCp && sx != 0) dc_.x += shownW / std::fabs(sx) * (sx < 0 ? -1 : 1);
}

std::optional<cairo_rectangle_int_t> Player::DeviceRect(double l, double t, double r, double b) const {
    // The sides are held to one pixel outside the image, which keeps the integers small and
    // changes nothing that shows.
    double x0 = std::clamp(std::min(X(l), X(r)), -1.0, width_ + 1.0),
           x1 = std::clamp(std::max(X(l), X(r)), -1.0, width_ + 1.0);
    double y0 = std::clamp(std::min(Y(t), Y(b)), -1.0, height_ + 1.0),
           y1 = std::clamp(std::max(Y(t), Y(b)), -1.0, height_ + 1.0);
    cairo_rectangle_int_t out;
    out.x = static_cast<int>(std::lround(x0)), out.y = static_cast<int>(std::lround(y0));
    // The size is the difference of the rounded sides, not a rounded width, so rectangles that
    // share a side stay joined: sides at 10.4 and 20.6 give x = 10 and a width of 21 - 10 = 11.
    out.width = std::max(0, static_cast<int>(std::lround(x1)) - out.x);
    out.height = std::max(0, static_cast<int>(std::lround(y1)) - out.y);
    return out;
}

void Player::ClipRect(const MetafileRecord& r, bool exclude) {
    // Bottom, right, top, left.
    if (!r.Has(4)) return;
    std::optional<cairo_rectangle_int_t> rect = DeviceRect(r.S16(3), r.S16(2), r.S16(1), r.S16(0));
    if (!rect) return;
    // The image and one pixel around it, the same limits DeviceRect holds its sides to.
    cairo_rectangle_int_t all{-1, -1, width_ + 2, height_ + 2};
    cairo_region_t* region = dc_.clip.Make(all);
    if (!exclude) {
        cairo_region_intersect_rectangle(region, &*rect);
        return;
    }
    // Tried on a copy first, because a subtraction cannot be taken back.
    cairo_region_t* trial = cairo_region_copy(region);
    cairo_region_subtract_rectangle(trial, &*rect);
    bool kept = cairo_region_num_rectangles(trial) <= kMaxClipRectangles;  // else the clip stays as it was
    cairo_region_destroy(trial);
    if (kept) cairo_region_subtract_rectangle(region, &*rect);
}

void Player::Restore(int16_t which) {
    // Negative: that many levels back; positive: that level.
    size_t depth = saved_.size() + savedPastLimit_;
    // Levels count from 0 here. With three saved, -1 gives 2, the latest, and 1 gives 0, the
    // oldest; 0 gives -1 and, like any level that does not exist, is ignored.
    int64_t target = which < 0 ? int64_t(depth) + which : int64_t(which) - 1;
    if (target < 0 || target >= int64_t(depth)) return;
    // Drops the levels above the wanted one. Those only counted were saved last, so they go first.
    while (int64_t(saved_.size() + savedPastLimit_) > target + 1) {
        if (savedPastLimit_ > 0)
            --savedPastLimit_;
        else
            saved_.pop_back();
    }
    // The wanted level is one whose state was not kept: it is counted off, and the current state
    // stays as it is. With 256 kept and 2 counted, -1 ends here and leaves 1.
    if (savedPastLimit_ > 0) {
        --savedPastLimit_;
        return;
    }
    // The wanted level is used up as well, so saved_ ends with the one before it.
    dc_ = std::move(saved_.back());
    saved_.pop_back();
}

// A DIB drawn into the destination rectangle (logical), from the source
// rectangle of its pixels, with a raster operation.
void Player::Blit(uint32_t rop, double dx, double dy, double dw, double dh, const uint8_t* dib, size_t dibSize,
                  double sx, double sy, double sw, double sh, bool fromBottom) {
    // The index of the operation lies in bits 16 to 23: 0x00CC0020 gives 0xCC.
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    // Both corners are mapped and kept in their order: x1 below x0 means a mirrored bitmap, and
    // the sign travels on through fx.
    double x0 = X(dx), y0 = Y(dy), x1 = X(dx + dw), y1 = Y(dy + dh);
    if (std::fabs(x1 - x0) < 0.01 || std::fabs(y1 - y0) < 0.01) return;  // nothing to see
    if (!Spend(4, x0, y0, x1, y1)) return;
    DibLayout layout;
    if (!ReadDibLayout(dib, dibSize, &layout) || !Charge(double(DibImagePixels(layout))))
        return;
    // The source rectangle inside the bitmap (a negative size turns it).
    if (sw < 0) sx += sw, sw = -sw;
    // A start of 50 and a height of -20 become 30 and 20: the same rows, named from their other
    // end.
    if (sh < 0) sy += sh, sh = -sh;
    // Turned into a distance from the top: in a bitmap 100 high, 20 rows starting 10 from the
    // bottom begin at row 70.
    if (fromBottom && !layout.topDown) sy = double(layout.height) - sy - sh;
    double l = std::max(0.0, sx), t = std::max(0.0, sy), r = std::min(double(layout.width), sx + sw),
           b = std::min(double(layout.height), sy + sh);
    // Also catches a source of no width or height, which must not reach the divisions below.
    if (r <= l || b <= t) return;
    // The destination, for the part of the source inside the bitmap.
    double fx = (x1 - x0) / sw, fy = (y1 - y0) / sh;
    // A source that begins 10 pixels left of the bitmap, drawn at twice its size, starts 20 pixels
    // further right, so the pixels that do exist keep their place.
    double ox = x0 + (l - sx) * fx, oy = y0 + (t - sy) * fy;
    // Pixels are written only where the image shows them.
    if (std::max(x0, x1) < 0 || std::min(x0, x1) > width_ || std::max(y0, y1) < 0 || std::min(y0, y1) > height_) return;
    cairo_surface_t* source = SurfaceFromDib(dib, dibSize);
    if (source == nullptr) return;
    // An error surface still has to be destroyed.
    if (cairo_surface_status(source) != CAIRO_STATUS_SUCCESS) return cairo_surface_destroy(source);
    // A bitmap read smaller than stored keeps its place.
    double sampled = double(cairo_image_surface_get_width(source)) / double(layout.width);
    double sampledY = double(cairo_image_surface_get_height(source)) / double(layout.height);
    cairo_matrix_t m;  // from the destination to the sampled source
    // Cairo applies the last call first, so a device point passes through these upwards: relative
    // to the destination's corner, divided by the scale, moved to the source's start, then brought
    // to the size read. At a scale of 2 with a start of 0 and a bitmap read at half size, 10
    // pixels in become 5, then 2.5.
    cairo_matrix_init_identity(&m);
    cairo_matrix_scale(&m, sampled, sampledY);
    cairo_matrix_translate(&m, l, t);
    cairo_matrix_scale(&m, 1 / fx, 1 / fy);
    cairo_matrix_translate(&m, -ox, -oy);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
    cairo_surface_destroy(source);
    cairo_pattern_set_matrix(pattern, &m);
    // A matrix that cairo cannot invert shows up here, and the bitmap is left out.
    if (cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) return cairo_pattern_destroy(pattern);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);  // the edge pixels of the rectangle are the bitmap's
    // Enlarged, the bitmap's pixels stay sharp squares; shrunk, they are averaged. The test
    // compares with sampled because what counts is the size of a pixel as read, not as stored.
    cairo_pattern_set_filter(pattern, std::fabs(fx) >= sampled ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // With a negative scale the far side comes first, so the two are put in order.
    double rl = std::min(ox, ox + (r - l) * fx), rr = std::max(ox, ox + (r - l) * fx);
    double rt = std::min(oy, oy + (b - t) * fy), rb = std::max(oy, oy + (b - t) * fy);
    // On whole pixels, as GDI puts bitmaps: edges of part pixels would be
    // drawn differently on the two papers, and show as a faint frame.
    rl = std::round(rl), rr = std::max(rl + 1, std::round(rr)), rt = std::round(rt), rb = std::max(rt + 1, std::round(rb));
    if (code == 0xCC) {  // copied: painted
        for (cairo_t* cr : papers_) {
            cairo_save(cr);
            ApplyClip(cr);
            cairo_rectangle(cr, rl, rt, rr - rl, rb - rt);
            cairo_clip(cr);
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
            cairo_restore(cr);
        }
        cairo_pattern_destroy(pattern);
        return;
    }
    // Any other operation, pixel by pixel, of the brush's colour, the source
    // and what lies beneath on each (opaque) paper.
    int ix0 = static_cast<int>(std::floor(std::max(rl, 0.0))), iy0 = static_cast<int>(std::floor(std::max(rt, 0.0)));
    // Only the pixels of the destination inside the image are worked out, which also keeps the
    // reads from the paper within its rows.
    int ix1 = static_cast<int>(std::ceil(std::min(rr, double(width_)))),
        iy1 = static_cast<int>(std::ceil(std::min(rb, double(height_))));
    if (ix1 <= ix0 || iy1 <= iy0) return cairo_pattern_destroy(pattern);
    int iw = ix1 - ix0, ih = iy1 - iy0;
    cairo_surface_t* part = cairo_image_surface_create(CAIRO_FORMAT_RGB24, iw, ih);
    cairo_t* pc = cairo_create(part);
    // The part's pixel 0, 0 is the image's ix0, iy0, so the pattern's matrix, made for the whole
    // image, still fits.
    cairo_translate(pc, -ix0, -iy0);
    cairo_set_source(pc, pattern);
    cairo_paint(pc);
    cairo_destroy(pc);
    cairo_pattern_destroy(pattern);
    cairo_surface_flush(part);
    const unsigned char* src = cairo_image_surface_get_data(part);
    int srcStride = cairo_image_surface_get_stride(part);
    uint32_t brush = Packed(CurrentBrush().colour);
    cairo_surface_t* result = cairo_image_surface_create(CAIRO_FORMAT_RGB24, iw, ih);
    // The result is worked out afresh for each paper, since what lies beneath differs between
    // them.
    for (cairo_t* cr : papers_) {
        if (src == nullptr || cairo_surface_status(result) != CAIRO_STATUS_SUCCESS) break;
        cairo_surface_t* paper = cairo_get_target(cr);
        // Cairo must finish its pending drawing before the pixels are read directly.
        cairo_surface_flush(paper);
        const unsigned char* dst = cairo_image_surface_get_data(paper);
        int dstStride = cairo_image_surface_get_stride(paper);
        cairo_surface_flush(result);
        unsigned char* out = cairo_image_surface_get_data(result);
        int outStride = cairo_image_surface_get_stride(result);
        for (int y = 0; y < ih; ++y) {
            const auto* s = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * static_cast<size_t>(srcStride));
            // Opaque whenever the operation uses these values, as Play then takes the two papers
            // without alpha; for the other operations they do not affect the result.
            const auto* d = reinterpret_cast<const uint32_t*>(dst + static_cast<size_t>(y + iy0) * static_cast<size_t>(dstStride)) + ix0;
            auto* o = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * static_cast<size_t>(outStride));
            for (int x = 0; x < iw; ++x) {
                uint32_t v = 0xFF000000u;
                // Blue, green and red in turn, each as one byte of pattern, source and
                // destination; the pixel's top byte stays 0xFF.
                for (int c = 0; c < 24; c += 8)
                    v |= uint32_t{Rop3(code, static_cast<uint8_t>(brush >> c), static_cast<uint8_t>(s[x] >> c),
                                       static_cast<uint8_t>(d[x] >> c))}
                         << c;
                o[x] = v;
            }
        }
        cairo_surface_mark_dirty(result);
        cairo_save(cr);
        ApplyClip(cr);
        cairo_rectangle(cr, rl, rt, rr - rl, rb - rt);
        cairo_clip(cr);
        // The pixels already contain what lay beneath, so they replace it and are not blended with
        // it.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, result, ix0, iy0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(result);
    cairo_surface_destroy(part);
}

// A blit of the brush alone (PatBlt, and the DIB blits without a bitmap).
void Player::PatternBlit(uint32_t rop, double dx, double dy, double dw, double dh) {
    uint8_t code = static_cast<uint8_t>(rop >> 16);
    double x0 = X(dx), y0 = Y(dy), x1 = X(dx + dw), y1 = Y(dy + dh);
    if (!Spend(4, x0, y0, x1, y1)) return;
    double l = std::min(x0, x1), t = std::min(y0, y1), w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    // Spend has already been charged, so records that draw nothing still use up the budget.
    if (w <= 0 || h <= 0 || code == 0xAA) return;  // nothing, or the destination itself
    for (cairo_t* cr : papers_) {
        cairo_save(cr);
        ApplyClip(cr);
        cairo_rectangle(cr, l, t, w, h);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        bool drawn = true;
        switch (code) {
            case 0x00: cairo_set_source_rgb(cr, 0, 0, 0); break;  // BLACKNESS
            case 0xFF: cairo_set_source_rgb(cr, 1, 1, 1); break;  // WHITENESS
            case 0x55:                                             // DSTINVERT
                // The difference from white turns 0.2 into 0.8.
                cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
                cairo_set_source_rgb(cr, 1, 1, 1);
                break;
            case 0x5A: {  // PATINVERT, as a difference
                Rgb c = Colour(CurrentBrush().colour);
                cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
                cairo_set_source_rgb(cr, c.r, c.g, c.b);
                break;
            }
            case 0x0F: {  // PATCOPY inverted
                Rgb c = Colour(CurrentBrush().colour);
                cairo_set_source_rgb(cr, 1 - c.r, 1 - c.g, 1 - c.b);
                break;
            }
            default: {  // PATCOPY, and any other as it
                // SetBrushSource follows the state's raster operation, which is for shapes and
                // does not apply to a blit. It is set to 13, R2_COPYPEN, for this one call and
                // then put back.
                int rop2 = dc_.rop2;
                dc_.rop2 = 13;
                drawn = SetBrushSource(cr);
                dc_.rop2 = rop2;
                cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
                break;
            }
        }
        if (drawn) cairo_fill(cr);
        // A hollow brush leaves the rectangle unfilled, and the restore would not remove it, so it
        // would become part of the next path.
        cairo_new_path(cr);
        cairo_restore(cr);
    }
}

// --- the records -------------------------------------------------------

PlayedMetafile Player::Play(std::string* why) {
    PlayedMetafile out;
    // The caller must pass a string in why: it is written to without a test.
    if (!reader_.ok()) {
        *why = "the metafile has no header";
        return out;
    }
    // The picture's box: the placeable header's, else the first window;
    // and whether any raster operation reads what lies beneath.
    const MetafileHeader& header = reader_.header();
    bool boxFound = false, readsBeneath = false;
    std::optional<std::pair<double, double>> origin, extent;
    MetafileRecord r;
    // The first pass draws nothing. Both the box and the kind of papers must be known before the
    // first drawing, and they can depend on a record anywhere in the file.
    while (reader_.Next(&r)) {
        uint16_t f = r.function;
        if (f == wmf::kSetWindowOrg && !origin && r.Has(2)) origin = std::pair{double(r.S16(1)), double(r.S16(0))};
        if (f == wmf::kSetWindowExt && !extent && r.Has(2)) extent = std::pair{double(r.S16(1)), double(r.S16(0))};
        if (f == wmf::kSetRop2 && !Rop2IgnoresDestination(r.U16(0))) readsBeneath = true;
        uint8_t rop = static_cast<uint8_t>(r.U32(0) >> 16);
        if ((f == wmf::kStretchDib || f == wmf::kDibStretchBlt || f == wmf::kDibBitBlt || f == wmf::kPatBlt) &&
            !IgnoresDestination(rop))
            readsBeneath = true;
    }
    // A header whose box has no width or height is passed over, as X and Y divide by both.
    if (header.placeable && header.right != header.left && header.bottom != header.top) {
        boxX_ = header.left, boxY_ = header.top;
        boxW_ = double(header.right) - header.left, boxH_ = double(header.bottom) - header.top;
        boxFound = true;
    } else if (extent && extent->first != 0 && extent->second != 0) {
        boxX_ = origin ? origin->first : 0, boxY_ = origin ? origin->second : 0;
        boxW_ = extent->first, boxH_ = extent->second;
        boxFound = true;
    }
    if (!boxFound) boxX_ = 0, boxY_ = 0, boxW_ = width_, boxH_ = height_;  // logical units are pixels
    // Window and viewport both start as the box, so the scale is 1 and the box fills the image. A
    // file that then sets only its window still fills it: with a box 1000 wide and a window of
    // 2000, the scale is 1000 / 2000 * width / 1000, or width / 2000.
    dc_.mapping = Mapping{boxX_, boxY_, boxW_, boxH_, boxX_, boxY_, boxW_, boxH_, 8};

    // The papers.
    int papers = readsBeneath ? 2 : 1;
    for (int i = 0; i < papers; ++i) {
        cairo_surface_t* surface =
            cairo_image_surface_create(papers == 1 ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width_, height_);
        cairo_t* cr = cairo_create(surface);
        // Stored before the test, so that the destructor also releases a context that failed.
        papers_.push_back(cr);
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            *why = "the picture is too large";
            return out;
        }
        if (papers == 2) {
            // The first paper is white and the second black. Where a picture hides them they end
            // up alike, and where it leaves them showing they still differ, from which the end of
            // Play finds the alpha.
            cairo_set_source_rgb(cr, i == 0 ? 1 : 0, i == 0 ? 1 : 0, i == 0 ? 1 : 0);
            cairo_paint(cr);
        }
    }

    // The second pass starts again at the first record, with the box and papers settled.
    reader_.Rewind();
    while (!cut_ && reader_.Next(&r)) {
        switch (r.function) {
            // The mapping.
            case wmf::kSetMapMode: dc_.mapping.mode = r.U16(0); break;
            // Metafile records hold their parameters last one first, so y comes before x here and
            // in the records below.
            case wmf::kSetWindowOrg: dc_.mapping.windowX = r.S16(1), dc_.mapping.windowY = r.S16(0); break;
            case wmf::kSetWindowExt: dc_.mapping.windowW = r.S16(1), dc_.mapping.windowH = r.S16(0); break;
            case wmf::kSetViewportOrg: dc_.mapping.viewportX = r.S16(1), dc_.mapping.viewportY = r.S16(0); break;
            case wmf::kSetViewportExt: dc_.mapping.viewportW = r.S16(1), dc_.mapping.viewportH = r.S16(0); break;
            case wmf::kOffsetWindowOrg: dc_.mapping.windowX += r.S16(1), dc_.mapping.windowY += r.S16(0); break;
            case wmf::kOffsetViewportOrg: dc_.mapping.viewportX += r.S16(1), dc_.mapping.viewportY += r.S16(0); break;
            case wmf::kScaleWindowExt:
            case wmf::kScaleViewportExt: {  // y denominator, y numerator, x denominator, x numerator
                // Both denominators are tested before either extent is changed, so a bad record
                // leaves the two axes as they were.
                if (!r.Has(4) || r.S16(0) == 0 || r.S16(2) == 0) break;
                double& w = r.function == wmf::kScaleWindowExt ? dc_.mapping.windowW : dc_.mapping.viewportW;
                double& h = r.function == wmf::kScaleWindowExt ? dc_.mapping.windowH : dc_.mapping.viewportH;
                // An extent of 1000 with a numerator of 1 and a denominator of 2 becomes 500. Many
                // such records in a row could grow without end, which Clamp prevents.
                w = Clamp(w * r.S16(3) / r.S16(2)), h = Clamp(h * r.S16(1) / r.S16(0));
                break;
            }
            // The state.
            case wmf::kSaveDC:
                if (saved_.size() < kMaxSaved)
                    saved_.push_back(dc_);
                else
                    ++savedPastLimit_;
                break;
            case wmf::kRestoreDC: Restore(r.S16(0)); break;
            case wmf::kSetBkMode: dc_.backMode = r.U16(0); break;
            case wmf::kSetBkColor: dc_.backColour = r.U32(0); break;
            case wmf::kSetTextColor: dc_.textColour = r.U32(0); break;
            case wmf::kSetTextAlign: dc_.textAlign = r.U16(0); break;
            case wmf::kSetPolyFillMode: dc_.fillMode = r.U16(0); break;
            case wmf::kSetRop2: dc_.rop2 = r.U16(0); break;
            // Objects.
            case wmf::kCreatePenIndirect: CreatePen(r); break;
            case wmf::kCreateBrushIndirect: CreateBrush(r); break;
            case wmf::kDibCreatePatternBrush: CreatePatternBrush(r); break;
            case wmf::kCreateFontIndirect: CreateFont(r); break;
            // Not drawn with, but each still takes a place in the table, so that the indices of
            // later objects hold.
            case wmf::kCreatePatternBrush:
            case wmf::kCreatePalette:
            case wmf::kCreateRegion: objects_.Add(Other{}); break;
            case wmf::kSelectObject: Select(r.U16(0)); break;
            case wmf::kDeleteObject: objects_.Delete(r.U16(0)); break;
            // Clipping.
            case wmf::kIntersectClipRect: ClipRect(r, false); break;
            case wmf::kExcludeClipRect: ClipRect(r, true); break;
            case wmf::kSelectClipRegion: dc_.clip.Reset(); break;  // regions are not kept: the clip is let go
            case wmf::kOffsetClipRegion:  // kept within reach of the image (far off, it clips all the same)
                if (dc_.clip.region() != nullptr) {
                    cairo_rectangle_int_t e;
                    cairo_region_get_extents(dc_.clip.region(), &e);
                    // A distance, so it is scaled without the origins.
                    int dx = static_cast<int>(std::lround(Clamp(r.S16(1) * ScaleX())));
                    int dy = static_cast<int>(std::lround(Clamp(r.S16(0) * ScaleY())));
                    // Added in 64 bits, so the test itself cannot overflow; a move that would take
                    // the region past kFar is not made.
                    if (std::abs(int64_t{e.x} + dx) < kFar && std::abs(int64_t{e.y} + dy) < kFar)
                        cairo_region_translate(dc_.clip.region(), dx, dy);
                }
                break;
            // Lines and shapes.
            case wmf::kMoveTo: dc_.x = r.S16(1), dc_.y = r.S16(0); break;
            case wmf::kLineTo: {
                // The current position is kept in logical units and mapped anew for each line, so
                // a change of mapping between two records applies to both ends.
                double x0 = X(dc_.x), y0 = Y(dc_.y);
                // Moved before the budget is asked, as the next line starts here whether or not
                // this one is drawn.
                dc_.x = r.S16(1), dc_.y = r.S16(0);
                double x1 = X(dc_.x), y1 = Y(dc_.y);
                if (!Spend(2, x0, y0, x1, y1)) break;
                Draw(false, true, [&](cairo_t* cr) {
                    cairo_move_to(cr, x0, y0);
                    cairo_line_to(cr, x1, y1);
                }, std::hypot(x1 - x0, y1 - y0));
                break;
            }
            case wmf::kPolyline: Polyline(r, false); break;
            case wmf::kPolygon: Polyline(r, true); break;
            case wmf::kPolyPolygon: PolyPolygon(r); break;
            case wmf::kRectangle: Box(r, 0); break;
            case wmf::kEllipse: Box(r, 1); break;
            case wmf::kRoundRect: Box(r, 2); break;
            case wmf::kArc: ArcRecord(r, 0); break;
            case wmf::kPie: ArcRecord(r, 1); break;
            case wmf::kChord: ArcRecord(r, 2); break;
            case wmf::kSetPixel: {  // colour, y, x
                if (!r.Has(4)) break;
                double x = X(r.S16(3)), y = Y(r.S16(2));
                if (!Spend(1, x, y, x + 1, y + 1)) break;
                Rgb c = Colour(r.U32(0));
                for (cairo_t* cr : papers_) {
                    cairo_save(cr);
                    ApplyClip(cr);
                    // The whole pixel that contains the point: x = 10.7 fills from 10 to 11.
                    cairo_rectangle(cr, std::floor(x), std::floor(y), 1, 1);
                    cairo_set_source_rgb(cr, c.r, c.g, c.b);
                    cairo_fill(cr);
                    cairo_restore(cr);
                }
                break;
            }
            // Text.
            case wmf::kTextOut: {  // count, the string (padded to a word), y, x
                size_t count = r.U16(0);
                // Five bytes take three words, so y is word 4 and x word 5, and the record must
                // hold six.
                size_t words = (count + 1) / 2;
                if (count == 0 || !r.Has(1 + words + 2)) break;
                Text(r.S16(1 + words + 1), r.S16(1 + words), r.params + 2, count, 0, nullptr, 0);
                break;
            }
            case wmf::kExtTextOut: {  // y, x, count, options, (the rectangle,) the string, (the widths)
                if (!r.Has(4)) break;
                size_t count = r.U16(2);
                uint16_t options = r.U16(3);
                size_t at = 4;
                int16_t box[4] = {};
                // The rectangle is in the record only when one of these options is set; without it
                // the string begins at word 4, with it at word 8.
                bool boxed = (options & 6) != 0;  // ETO_OPAQUE, ETO_CLIPPED
                size_t words = (count + 1) / 2;
                if (boxed) {
                    if (!r.Has(at + 4)) break;
                    box[0] = r.S16(at), box[1] = r.S16(at + 1), box[2] = r.S16(at + 2), box[3] = r.S16(at + 3);
                    at += 4;
                }
                if (!r.Has(at + words)) break;
                const uint8_t* string = r.params + 2 * at;
                double advance = 0;
                // The widths are optional, one for each byte of the string. Without them advance
                // stays 0, and Text keeps the natural or the font's width.
                if (r.Has(at + words + count))
                    for (size_t i = 0; i < count; ++i) advance += r.S16(at + words + i);
                Text(r.S16(1), r.S16(0), string, count, options, boxed ? box : nullptr, advance);
                break;
            }
            // Bitmaps.
            case wmf::kStretchDib: {  // rop, colour use, source h, w, y, x, destination h, w, y, x, DIB
                size_t length = 0;
                const uint8_t* dib = r.Bytes(11, &length);
                if (dib == nullptr) break;
                // Destination x, y, width and height come from words 10 down to 7, the source's
                // from 6 down to 3.
                Blit(r.U32(0), r.S16(10), r.S16(9), r.S16(8), r.S16(7), dib, length, r.S16(6), r.S16(5), r.S16(4),
                     r.S16(3), true);
                break;
            }
            case wmf::kDibStretchBlt: {  // rop, source h, w, y, x, destination h, w, y, x, DIB
                // A length of exactly 11 words marks the form without a bitmap. Its extra word
                // moves the destination up by one, to words 7 to 10 instead of 6 to 9.
                if (r.size == 2 * 11) {    // no bitmap: rop, source y, x, a word, destination h, w, y, x
                    PatternBlit(r.U32(0), r.S16(10), r.S16(9), r.S16(8), r.S16(7));
                    break;
                }
                size_t length = 0;
                const uint8_t* dib = r.Bytes(10, &length);
                if (dib == nullptr) break;
                Blit(r.U32(0), r.S16(9), r.S16(8), r.S16(7), r.S16(6), dib, length, r.S16(5), r.S16(4), r.S16(3),
                     r.S16(2), false);
                break;
            }
            case wmf::kDibBitBlt: {  // rop, source y, x, height, width, destination y, x, DIB
                // The same mark as for the stretching blit, here at 9 words, again with the
                // destination one word further on.
                if (r.size == 2 * 9) {  // no bitmap: rop, source y, x, a word, height, width, y, x
                    PatternBlit(r.U32(0), r.S16(8), r.S16(7), r.S16(6), r.S16(5));
                    break;
                }
                size_t length = 0;
                const uint8_t* dib = r.Bytes(8, &length);
                if (dib == nullptr) break;
                double w = r.S16(5), h = r.S16(4);
                // The one size serves both rectangles, as logical units on the picture and as
                // pixels in the bitmap, so the bitmap still grows or shrinks with the mapping.
                Blit(r.U32(0), r.S16(7), r.S16(6), w, h, dib, length, r.S16(3), r.S16(2), w, h, false);
                break;
            }
            case wmf::kSetDibToDevice: {  // colour use, scans, first scan, source y, x, height, width, y, x, DIB
                size_t length = 0;
                const uint8_t* dib = r.Bytes(9, &length);
                if (dib == nullptr) break;
                double w = r.S16(6), h = r.S16(5);
                // The record holds no raster operation; 0x00CC0020 is SRCCOPY, a plain copy.
                Blit(0x00CC0020, r.S16(8), r.S16(7), w, h, dib, length, r.S16(4), r.S16(3), w, h, true);
                break;
            }
            case wmf::kPatBlt:  // rop, height, width, y, x
                if (r.Has(6)) PatternBlit(r.U32(0), r.S16(5), r.S16(4), r.S16(3), r.S16(2));
                break;
            default: break;  // not played: the rest of the picture is
        }
    }

    // The image: the one paper, or what the white and black papers agree on.
    cairo_surface_t* white = cairo_get_target(papers_[0]);
    cairo_surface_flush(white);
    if (papers_.size() == 1) {
        // A reference of the result's own, since the player's is given up when it is destroyed.
        out.surface = cairo_surface_reference(white);
        out.cut = cut_;
        return out;
    }
    cairo_surface_t* black = cairo_get_target(papers_[1]);
    cairo_surface_flush(black);
    out.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(out.surface) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_flush(out.surface);
        unsigned char* o = cairo_image_surface_get_data(out.surface);
        const unsigned char* w = cairo_image_surface_get_data(white);
        const unsigned char* b = cairo_image_surface_get_data(black);
        int stride = cairo_image_surface_get_stride(out.surface);
        for (int y = 0; y < height_; ++y) {
            // All three surfaces have the same width and four bytes to a pixel, so cairo gives
            // them the same stride and one offset serves them all.
            size_t row = static_cast<size_t>(y) * static_cast<size_t>(stride);
            const auto* wr = reinterpret_cast<const uint32_t*>(w + row);
            const auto* br = reinterpret_cast<const uint32_t*>(b + row);
            auto* orow = reinterpret_cast<uint32_t*>(o + row);
            for (int x = 0; x < width_; ++x) {
                uint32_t clear = 0, onBlack[3];
                for (int c = 0; c < 3; ++c) {
                    uint32_t wv = (wr[x] >> (16 - 8 * c)) & 0xFF, bv = (br[x] >> (16 - 8 * c)) & 0xFF;
                    // A channel is c * a + 255 * (1 - a) on white and c * a on black, so the
                    // difference is what the paper adds. Half-covered red reads 255, 127, 127 and
                    // 128, 0, 0: the differences are 127 each, and alpha is 255 - 127 = 128. Where
                    // black came out brighter, as after an inversion, min makes the difference 0,
                    // not a huge unsigned number, and the pixel is opaque.
                    clear += wv - std::min(wv, bv);
                    onBlack[c] = bv;
                }
                uint32_t alpha = 255 - std::min<uint32_t>(255, clear / 3);
                // The colour on black is already multiplied by the alpha, as ARGB32 wants it. It
                // is held to the alpha because a larger channel is not valid in that format.
                orow[x] = (alpha << 24) | (std::min(onBlack[0], alpha) << 16) | (std::min(onBlack[1], alpha) << 8) |
                          std::min(onBlack[2], alpha);
            }
        }
        cairo_surface_mark_dirty(out.surface);
    }
    // Set when a budget ran out: the surface then shows the records up to that point.
    out.cut = cut_;
    return out;
}

}  // namespace

PlayedMetafile PlayMetafile(const uint8_t* data, size_t size, int width, int height, std::string* why,
                            const MetafileBudget& budget) {
    // At least one pixel each way, because the mapping and the budget work with these sizes, and
    // at most the largest side allowed for a bitmap.
    width = std::clamp(width, 1, kMaxDibSide);
    height = std::clamp(height, 1, kMaxDibSide);
    // Made anew for each call, so nothing carries over from one picture to the next; the surface
    // returned outlives it.
    Player player(data, size, width, height, budget);
    return player.Play(why);
}

}  // namespace ppt7::render
