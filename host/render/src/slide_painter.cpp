// SlidePainter: background, shapes, pictures, and the text frames handed to
// the text painter.
#include "slide_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "outline.h"
#include "text_painter.h"

namespace ppt7::render {

namespace {

// A stroke of more points than this is drawn a part at a time on a bitmap
// page (outline.h); an area of more than kMostFillPoints is filled there
// with that many of its points (a bitmap page's scan converter takes time
// with the square of an area's edges when they cross one another: 16,000
// points that cross at random took half a second, and 4,000 a thirtieth).
constexpr size_t kManyPoints = 1000, kMostFillPoints = 4000;

constexpr double kUnitsPerInch = 576;
// A pattern bitmap's pixel is a screen pixel of its day: 1/96 inch.
constexpr double kPatternCell = kUnitsPerInch / 96;

void SetColour(cairo_t* cr, const host::Rgb& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

double Ratio(int16_t num, int16_t den) { return den == 0 ? 1.0 : static_cast<double>(num) / den; }

// A size in pixels, whole and at least 1, of any length however large or
// not a number (cairo's sums of damaged frames can be either).
int Pixels(double length) { return std::isfinite(length) ? static_cast<int>(std::clamp(std::ceil(length), 1.0, 65536.0)) : 1; }

// Angles: tenths of a degree, counter-clockwise on the page (y down).
double Radians(int32_t tenths) { return tenths * M_PI / 1800.0; }

cairo_matrix_t EntryMatrix(const host::Transform& t) {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    double ox = t.origin.x, oy = t.origin.y;
    auto about = [&](const cairo_matrix_t& core) {
        cairo_matrix_t to, back, r;
        cairo_matrix_init_translate(&to, -ox, -oy);
        cairo_matrix_init_translate(&back, ox, oy);
        cairo_matrix_multiply(&r, &to, &core);
        cairo_matrix_multiply(&m, &r, &back);
    };
    cairo_matrix_t core;
    switch (t.flags) {
        case KX_TRANSFORM_SCALE_X:
            cairo_matrix_init_scale(&core, Ratio(t.xScaleNum, t.xScaleDen), 1);
            about(core);
            break;
        case KX_TRANSFORM_SCALE_XY:
            cairo_matrix_init_scale(&core, Ratio(t.xScaleNum, t.xScaleDen), Ratio(t.yScaleNum, t.yScaleDen));
            about(core);
            break;
        case KX_TRANSFORM_TURN:
            cairo_matrix_init_rotate(&core, -Radians(t.angle));
            about(core);
            break;
        case KX_TRANSFORM_OFFSET_SCALE: {
            // Points given in one frame, drawn in another: back by the offset,
            // then scaled about the origin.
            double sx = Ratio(t.xScaleNum, t.xScaleDen), sy = Ratio(t.yScaleNum, t.yScaleDen);
            cairo_matrix_init(&m, sx, 0, 0, sy, ox - (ox + t.offset.x) * sx, oy - (oy + t.offset.y) * sy);
            break;
        }
        default: break;  // reset, or a kind the filter does not send
    }
    return m;
}

bool Visible(const host::Pen& pen) { return pen.style != 5; }

// Sets the pen on `cr` (in its user space) and gives back its width and
// dashes there.
struct PenLayout {
    double width;
    std::vector<double> dashes;
};
PenLayout ApplyPen(cairo_t* cr, const host::Pen& pen) {
    // A pen thinner than a device pixel draws one pixel, as on a screen; on
    // a bitmap one whole pixel, not two half-covered ones (a faint grey
    // where PowerPoint drew the pen's colour).
    double px = 1, py = 0;
    cairo_device_to_user_distance(cr, &px, &py);
    double pixel = std::hypot(px, py);
    double width = std::max<double>(pen.width, pixel);
    bool hairline = pen.width < pixel * 1.5 &&
                    cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
    // (A kept master is recorded in deck units, where no pen is thinner than
    // a unit: its hairlines are drawn at their width, scaled at the replay.)
    if (hairline) width = pixel;
    cairo_set_antialias(cr, hairline ? CAIRO_ANTIALIAS_NONE : CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    double dash[4];
    int count = 0;
    switch (pen.style) {
        case 1: dash[0] = 4 * width, dash[1] = 2 * width, count = 2; break;  // dash
        case 2: dash[0] = width, dash[1] = width, count = 2; break;          // dot
        case 3:
            dash[0] = 4 * width, dash[1] = 2 * width, dash[2] = width, dash[3] = 2 * width, count = 4;
            break;  // dash-dot
        default: break;
    }
    cairo_set_line_cap(cr, count == 0 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_dash(cr, dash, count, 0);
    SetColour(cr, pen.colour.rgb.value_or(host::Rgb{}));
    return PenLayout{width, std::vector<double>(dash, dash + count)};
}

void EllipsePath(PathSink& path, double left, double top, double right, double bottom) {
    double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
    if (rx <= 0 || ry <= 0) return;
    cairo_matrix_t saved;
    path.GetMatrix(&saved);
    path.Translate((left + right) / 2, (top + bottom) / 2);
    path.Scale(rx, ry);
    path.NewSubPath();
    path.Arc(0, 0, 1, 0, 2 * M_PI, false);
    path.ClosePath();
    path.SetMatrix(saved);
}

void RoundRectPath(PathSink& path, const host::Rect& r, int32_t cornerWidth, int32_t cornerHeight) {
    double left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    double top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    double rx = std::min(std::abs(static_cast<double>(cornerWidth)) / 2, (right - left) / 2);
    double ry = std::min(std::abs(static_cast<double>(cornerHeight)) / 2, (bottom - top) / 2);
    if (rx <= 0 || ry <= 0) {
        path.Rectangle(left, top, right - left, bottom - top);
        return;
    }
    cairo_matrix_t saved;
    path.GetMatrix(&saved);
    auto corner = [&](double cx, double cy, double from) {
        path.GetMatrix(&saved);
        path.Translate(cx, cy);
        path.Scale(rx, ry);
        path.Arc(0, 0, 1, from, from + M_PI / 2, false);
        path.SetMatrix(saved);
    };
    path.NewSubPath();
    corner(right - rx, top + ry, -M_PI / 2);
    corner(right - rx, bottom - ry, 0);
    corner(left + rx, bottom - ry, M_PI / 2);
    corner(left + rx, top + ry, M_PI);
    path.ClosePath();
}

// The arc of an ellipse from one angle to the other: counter-clockwise on
// the page for a positive sweep, clockwise for a negative one.
void ArcPath(PathSink& path, const host::Shape& s, bool pie) {
    const host::Rect& r = s.rect;
    double rx = std::abs(host::Width(r)) / 2, ry = std::abs(host::Height(r)) / 2;
    if (rx <= 0 || ry <= 0) return;
    cairo_matrix_t saved;
    path.GetMatrix(&saved);
    path.Translate(host::MiddleX(r), host::MiddleY(r));
    path.Scale(rx, ry);
    double from = -Radians(s.arcStart), to = -Radians(s.arcEnd);
    path.NewSubPath();
    if (pie) path.MoveTo(0, 0);
    path.Arc(0, 0, 1, from, to, !s.arcNegative);
    if (pie) path.ClosePath();
    path.SetMatrix(saved);
}

void PointListPath(PathSink& path, const host::PointList& list, bool close) {
    const auto& p = list.points;
    if (p.empty()) return;
    path.MoveTo(p[0].x, p[0].y);
    if (list.kind == KX_POINTS_BEZIER) {
        size_t i = 1;
        for (; i + 2 < p.size(); i += 3) path.CurveTo(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, p[i + 2].x, p[i + 2].y);
        for (; i < p.size(); ++i) path.LineTo(p[i].x, p[i].y);  // a segment left incomplete
    } else {
        for (size_t i = 1; i < p.size(); ++i) path.LineTo(p[i].x, p[i].y);
    }
    if (close) path.ClosePath();
}

// The outline of a shape as the current path. A fill path closes every
// area; a stroke path leaves open what was drawn open, and has the lines.
void ShapePath(PathSink& path, const host::Shape& s, bool forStroke) {
    const std::string& g = s.geometry;
    if (g == "rectangle") {
        path.Rectangle(s.rect.left, s.rect.top, host::Width(s.rect), host::Height(s.rect));
    } else if (g == "ellipse") {
        EllipsePath(path, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
    } else if (g == "rounded-rectangle") {
        RoundRectPath(path, s.rect, s.cornerWidth, s.cornerHeight);
    } else if (g == "arc") {
        ArcPath(path, s, !forStroke);
    }
    if (!s.pointLists.empty()) {
        cairo_matrix_t saved;
        path.GetMatrix(&saved);
        if (s.pathTransform) {
            cairo_matrix_t m = EntryMatrix(*s.pathTransform), check = m;
            if (cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS) path.Transform(m);
        }
        // The outline closes when the shape says so; lines of points
        // (a balloon's tail) never do. A fill closes every area.
        for (const host::PointList& list : s.pointLists) {
            bool open = list.kind == KX_POINTS_OPEN || !s.closed;
            PointListPath(path, list, !forStroke || !open);
        }
        path.SetMatrix(saved);
    }
    if (forStroke)
        for (const host::LineItem& line : s.lines) {
            path.MoveTo(line.from.x, line.from.y);
            path.LineTo(line.to.x, line.to.y);
        }
}

// The box the clip leaves, in device space.
struct Page {
    double left, top, right, bottom;
};
Page PageOf(cairo_t* cr) {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    Page page{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (double x : {x0, x1})
        for (double y : {y0, y1}) {
            double dx = x, dy = y;
            cairo_user_to_device(cr, &dx, &dy);
            page = Page{std::min(page.left, dx), std::min(page.top, dy), std::max(page.right, dx),
                        std::max(page.bottom, dy)};
        }
    return page;
}

// A brush's pattern bitmap as an 8 x 8 image: bits of 0 in the foreground
// colour, bits of 1 in the background colour when the background is opaque
// (clear otherwise), the leftmost pixel in the high bit, as GDI draws them.
cairo_pattern_t* PatternBrush(const host::PatternEvent& bits, const host::Rgb& fore,
                              const std::optional<host::Rgb>& back) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image);
    auto pixel = [](const host::Rgb& c) {
        return 0xFF000000u | (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
    };
    for (int y = 0; y < 8; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < 8; ++x) {
            bool set = (bits.rows[y] >> (7 - x)) & 1;
            row[x] = !set ? pixel(fore) : back ? pixel(*back) : 0;
        }
    }
    cairo_surface_mark_dirty(image);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image);
    cairo_surface_destroy(image);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, 1 / kPatternCell, 1 / kPatternCell);
    cairo_pattern_set_matrix(pattern, &m);
    return pattern;
}

void AddStop(cairo_pattern_t* p, double at, const host::Rgb& c) {
    cairo_pattern_add_color_stop_rgb(p, at, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

// A shading over the box (x0, y0)-(x1, y1): linear along its angle from the
// first colour to the second (mirrored about the middle when its horizontal
// focus is 50), or centred on its focus point with the first colour there.
cairo_pattern_t* ShadingBrush(const host::GradientEvent& g, const host::Rgb& first, const host::Rgb& second, double x0,
                              double y0, double x1, double y1) {
    cairo_pattern_t* pattern = nullptr;
    if (g.shape == 2) {
        double fx = x0 + (x1 - x0) * std::min(g.horizontalFocus, 100u) / 100.0;
        double fy = y0 + (y1 - y0) * std::min(g.verticalFocus, 100u) / 100.0;
        double radius = 0;
        for (double cx : {x0, x1})
            for (double cy : {y0, y1}) radius = std::max(radius, std::hypot(cx - fx, cy - fy));
        pattern = cairo_pattern_create_radial(fx, fy, 0, fx, fy, std::max(radius, 1.0));
        AddStop(pattern, 0, first);
        AddStop(pattern, 1, second);
        return pattern;
    }
    double a = (g.angle % 360) * M_PI / 180;
    double dx = std::cos(a), dy = -std::sin(a);
    double lo = 1e300, hi = -1e300;
    for (double cx : {x0, x1})
        for (double cy : {y0, y1}) {
            double t = cx * dx + cy * dy;
            lo = std::min(lo, t), hi = std::max(hi, t);
        }
    if (hi - lo < 1) hi = lo + 1;
    pattern = cairo_pattern_create_linear(lo * dx, lo * dy, hi * dx, hi * dy);
    if (g.horizontalFocus == 50) {
        AddStop(pattern, 0, first);
        AddStop(pattern, 0.5, second);
        AddStop(pattern, 1, first);
    } else {
        AddStop(pattern, 0, first);
        AddStop(pattern, 1, second);
    }
    return pattern;
}

// ----- Line ends ---------------------------------------------------------
// An arrowhead is a triangle filled in the pen's colour, its tip on the end
// point of an open outline, its axis along the outline's last stretch there.
// It grows with the pen: three times the pen's width long and wide, and never
// less than 48 units (1/12 inch), so that hairlines carry heads one sees.
constexpr double kArrowPerPen = 3, kLeastArrow = 48;
// Heads whose tip lies further than this from the page, in device units,
// are not drawn (a deck's coordinates reach 2^31).
constexpr double kFarOff = 1 << 20;

// Whether the outline has two ends: lines and arcs, and point lists drawn open.
bool HasEnds(const host::Shape& s) {
    if (s.geometry == "line" || s.geometry == "arc") return true;
    return !s.pointLists.empty() && !s.closed;
}

// The end of an outline and the point before it that differs from it.
struct OutlineEnd {
    double tipX = 0, tipY = 0, fromX = 0, fromY = 0;
    bool found = false;
};

// The first point of the first sub-path and the last point of the last, each
// with its neighbour, from a flattened path (lines only).
void OutlineEnds(const cairo_path_t* path, OutlineEnd& first, OutlineEnd& last) {
    bool inFirst = false;
    double lastX = 0, lastY = 0, prevX = 0, prevY = 0;
    bool havePoint = false, havePrev = false;
    for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
        const cairo_path_data_t& head = path->data[i];
        if (head.header.length < 1 || i + head.header.length > path->num_data) break;
        if (head.header.type == CAIRO_PATH_CLOSE_PATH || head.header.length < 2) continue;
        const double x = path->data[i + 1].point.x, y = path->data[i + 1].point.y;
        if (head.header.type == CAIRO_PATH_MOVE_TO) {
            inFirst = !first.found && !havePoint;
            if (inFirst) first.tipX = x, first.tipY = y;
            lastX = x, lastY = y, havePoint = true, havePrev = false;
            continue;
        }
        if (x == lastX && y == lastY) continue;
        if (inFirst && !first.found) {
            first.fromX = x, first.fromY = y;
            first.found = true;
        }
        prevX = lastX, prevY = lastY, havePrev = true;
        lastX = x, lastY = y;
    }
    if (havePrev) last = OutlineEnd{lastX, lastY, prevX, prevY, true};
}

// One arrowhead in the slide's frame: its tip, the unit vector from the
// outline towards the tip, and its length (as wide as long).
struct ArrowHead {
    double tipX = 0, tipY = 0, ux = 0, uy = 0, length = 0;
};

// The arrowheads of a shape's line ends (none when it has no line end, or
// no open outline), from its outline made in the turned frame `turn` as its
// stroke is. Leaves no current path.
struct ArrowHeads {
    ArrowHead heads[2];
    int count = 0;
};

ArrowHeads HeadsOf(cairo_t* cr, const host::Shape& s, const cairo_matrix_t& turn) {
    ArrowHeads out;
    if (!s.lineEnds.any() || !HasEnds(s)) return out;
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    cairo_new_path(cr);
    cairo_transform(cr, &turn);
    CairoPath outline(cr);
    ShapePath(outline, s, true);
    cairo_set_matrix(cr, &base);
    cairo_path_t* path = cairo_copy_path_flat(cr);
    cairo_new_path(cr);
    OutlineEnd first, last;
    if (path->status == CAIRO_STATUS_SUCCESS) OutlineEnds(path, first, last);
    cairo_path_destroy(path);
    const double length = std::max(kArrowPerPen * s.pen.width, kLeastArrow);
    auto add = [&](uint32_t code, const OutlineEnd& end) {
        if (code == KX_LINE_END_NONE || !end.found) return;
        const double dx = end.tipX - end.fromX, dy = end.tipY - end.fromY, d = std::hypot(dx, dy);
        if (!(d > 0) || !std::isfinite(d)) return;
        double deviceX = end.tipX, deviceY = end.tipY;
        cairo_user_to_device(cr, &deviceX, &deviceY);
        if (!(std::abs(deviceX) < kFarOff && std::abs(deviceY) < kFarOff)) return;
        out.heads[out.count++] = ArrowHead{end.tipX, end.tipY, dx / d, dy / d, length};
    };
    add(s.lineEnds.start, first);
    add(s.lineEnds.end, last);
    return out;
}

// The quadrilateral of a head, from `from` (0 the base, 1 the tip) along its
// axis to `to`, `half` to each side.
void HeadBox(cairo_t* cr, const ArrowHead& h, double from, double to, double half) {
    auto at = [&](double along, double side) {
        const double bx = h.tipX - h.ux * h.length * (1 - along), by = h.tipY - h.uy * h.length * (1 - along);
        return std::pair{bx - h.uy * side, by + h.ux * side};
    };
    auto [x0, y0] = at(from, -half);
    auto [x1, y1] = at(from, half);
    auto [x2, y2] = at(to, half);
    auto [x3, y3] = at(to, -half);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_line_to(cr, x3, y3);
    cairo_close_path(cr);
}

// While the outline is stroked: no stroke from a quarter into each head to
// past its tip, so that the line ends under the head and its cap does not
// stand out beyond the point. Paired with FillHeads, which ends it.
void ClipUnderHeads(cairo_t* cr, const ArrowHeads& heads, double penWidth) {
    if (heads.count == 0) return;
    // The pen is drawn at least a device pixel wide (ApplyPen).
    double px = 1, py = 0;
    cairo_device_to_user_distance(cr, &px, &py);
    penWidth = std::max(penWidth, std::hypot(px, py));
    cairo_save(cr);
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
    for (int i = 0; i < heads.count; ++i) {
        const ArrowHead& h = heads.heads[i];
        HeadBox(cr, h, 0.25, 1 + penWidth / h.length, h.length / 2 + penWidth);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
}

// The heads, filled in the pen's colour, after the stroke.
void FillHeads(cairo_t* cr, const ArrowHeads& heads, const host::Pen& pen) {
    if (heads.count == 0) return;
    cairo_restore(cr);  // the clip of ClipUnderHeads
    cairo_new_path(cr);
    for (int i = 0; i < heads.count; ++i) {
        const ArrowHead& h = heads.heads[i];
        const double baseX = h.tipX - h.ux * h.length, baseY = h.tipY - h.uy * h.length, half = h.length / 2;
        cairo_move_to(cr, h.tipX, h.tipY);
        cairo_line_to(cr, baseX - h.uy * half, baseY + h.ux * half);
        cairo_line_to(cr, baseX + h.uy * half, baseY - h.ux * half);
        cairo_close_path(cr);
    }
    SetColour(cr, pen.colour.rgb.value_or(host::Rgb{}));
    cairo_fill(cr);
}

}  // namespace

cairo_matrix_t TransformMatrix(const std::vector<host::Transform>& entries) {
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    for (const host::Transform& t : entries) {
        if (t.flags == KX_TRANSFORM_RESET) {
            cairo_matrix_init_identity(&m);
            continue;
        }
        cairo_matrix_t e = EntryMatrix(t), r;
        cairo_matrix_multiply(&r, &m, &e);  // m first, then e
        m = r;
    }
    return m;
}

void SlidePainter::Warn(int slideNumber, const std::string& message) {
    if (warnings_) warnings_("slide " + std::to_string(slideNumber) + ": " + message);
}

void SlidePainter::Paint(cairo_t* cr, const host::Slide& slide, double width, double height) {
    const host::Rect& f = slide.frame;
    double fw = host::Width(f), fh = host::Height(f);
    if (fw <= 0 || fh <= 0) fw = 5760, fh = 4320;
    pictures_.BeginPage();
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, width / fw, height / fh);
    cairo_translate(cr, -static_cast<double>(f.left), -static_cast<double>(f.top));  // INT32_MIN has no negative
    PaintBackground(cr, slide);
    if (!mastersOnce_ || !slide.master) {
        host::ForEachObject(slide, [&](const host::SlideObject& object) { PaintObject(cr, object, slide); });
        cairo_restore(cr);
        return;
    }
    // What the background drew, the master's runs of objects between its
    // fields recorded once, each field as this slide has it, the slide's own.
    const size_t at = std::min(slide.masterAt, slide.objects.size());
    for (size_t i = 0; i < at; ++i) PaintObject(cr, slide.objects[i], slide);
    const host::KeptMaster& master = *slide.master;
    size_t first = 0;
    for (size_t k = 0; k < master.fields.size(); ++k) {
        const size_t field = master.fields[k];
        if (field >= master.objects.size()) break;
        PaintRecorded(cr, slide, first, field);
        PaintObject(cr, k < slide.masterFields.size() ? slide.masterFields[k] : master.objects[field], slide);
        first = field + 1;
    }
    PaintRecorded(cr, slide, first, master.objects.size());
    for (size_t i = at; i < slide.objects.size(); ++i) PaintObject(cr, slide.objects[i], slide);
    cairo_restore(cr);
}

SlidePainter::~SlidePainter() {
    for (auto& [key, recording] : recordings_) cairo_surface_destroy(recording.surface);
}

void SlidePainter::PaintObject(cairo_t* cr, const host::SlideObject& object, const host::Slide& slide) {
    if (const auto* shape = std::get_if<host::Shape>(&object))
        PaintShape(cr, *shape, slide);
    else if (const auto* picture = std::get_if<host::Picture>(&object))
        PaintPicture(cr, *picture, slide);
    else if (const auto* frame = std::get_if<host::TextFrame>(&object))
        text_.Paint(cr, *frame);
}

void SlidePainter::PaintRecorded(cairo_t* cr, const host::Slide& slide, size_t first, size_t end) {
    // One object is drawn as it is: a form of it would only wrap it (a
    // picture is written once however many pages show it).
    if (end - first < 2) {
        for (size_t i = first; i < end; ++i) PaintObject(cr, slide.master->objects[i], slide);
        return;
    }
    const host::Rect& f = slide.frame;
    const RecordingKey key{slide.master.get(), first, f.left, f.top, f.right, f.bottom};
    auto found = recordings_.find(key);
    if (found == recordings_.end()) {
        // Bounded by the slide's frame, which the page clips to anyway: cairo
        // would replay an unbounded recording on every page to find its ink.
        double fw = host::Width(f), fh = host::Height(f);
        if (fw <= 0 || fh <= 0) fw = 5760, fh = 4320;
        const cairo_rectangle_t extents{static_cast<double>(f.left), static_cast<double>(f.top), fw, fh};
        cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
        cairo_t* rc = cairo_create(surface);
        for (size_t i = first; i < end; ++i) PaintObject(rc, slide.master->objects[i], slide);
        cairo_destroy(rc);
        found = recordings_.emplace(key, Recording{slide.master, surface}).first;
    }
    cairo_set_source_surface(cr, found->second.surface, 0, 0);
    cairo_paint(cr);
}

void SlidePainter::PaintBackground(cairo_t* cr, const host::Slide& slide) {
    const host::Rect& f = slide.frame;
    cairo_rectangle(cr, f.left, f.top, host::Width(f), host::Height(f));
    const host::Brush& brush = slide.backgroundBrush;
    // The drawing header's background is the second colour of a pattern or
    // shading; a solid background without a colour is the white paper.
    if (brush.style == 0 && !brush.colour.rgb) {
        if (slide.background.rgb) SetColour(cr, *slide.background.rgb), cairo_fill(cr);
        cairo_new_path(cr);
        return;
    }
    FillWith(cr, brush, slide.background.rgb, true, 13, slide);
    cairo_new_path(cr);
}

void SlidePainter::FillWith(cairo_t* cr, const host::Brush& brush, const std::optional<host::Rgb>& second, bool opaque,
                            uint32_t rop, const host::Slide& slide) {
    double x0, y0, x1, y1;
    cairo_path_extents(cr, &x0, &y0, &x1, &y1);
    const host::Rgb fore = brush.colour.rgb.value_or(host::Rgb{});
    switch (brush.style) {
        case 0:  // solid
            if (!brush.colour.rgb) return;
            SetColour(cr, fore);
            cairo_fill_preserve(cr);
            return;
        case 3: {  // pattern bitmap: fill kind 3 masks it onto what lies beneath
            if (!brush.pattern) {
                Warn(slide.number, "a pattern fill without its pattern is drawn solid");
                SetColour(cr, fore);
                cairo_fill_preserve(cr);
                return;
            }
            cairo_pattern_t* p = PatternBrush(*brush.pattern, fore, opaque ? second : std::nullopt);
            cairo_save(cr);
            if (rop == 9) cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_restore(cr);
            cairo_pattern_destroy(p);
            return;
        }
        case 6: {  // shaded
            if (!brush.gradient) {
                SetColour(cr, fore);
                cairo_fill_preserve(cr);
                return;
            }
            cairo_pattern_t* p = ShadingBrush(*brush.gradient, fore, second.value_or(fore), x0, y0, x1, y1);
            cairo_set_source(cr, p);
            cairo_fill_preserve(cr);
            cairo_pattern_destroy(p);
            return;
        }
        case 7:  // the brush of fill kind 2: the slide's background colour
            SetColour(cr, slide.background.rgb.value_or(host::Rgb{255, 255, 255}));
            cairo_fill_preserve(cr);
            return;
        case 8: {  // picture fill, stretched over the filled area
            auto found = fills_.find(brush.pictureTag);
            if (found == fills_.end()) {
                Warn(slide.number, "a picture fill names picture " + std::to_string(brush.pictureTag) +
                                       ", which was never described");
                return;
            }
            cairo_save(cr);
            cairo_clip_preserve(cr);
            DrawImage(cr, found->second, x0, y0, x1 - x0, y1 - y0, 0, 0, 0, 0, slide.number);
            cairo_restore(cr);
            return;
        }
        default: return;  // 1: no fill
    }
}

void SlidePainter::PaintShape(cairo_t* cr, const host::Shape& shape, const host::Slide& slide) {
    cairo_matrix_t base;
    cairo_get_matrix(cr, &base);
    cairo_matrix_t turn = TransformMatrix(shape.transform);
    cairo_matrix_t check = turn;
    // A transform that flattens the shape to nothing draws nothing (cairo
    // would refuse every later drawing on the page).
    if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;
    cairo_new_path(cr);
    // An outline that reaches a page's size past the page is drawn from its
    // device path, clipped (outline.h); so is, on a bitmap page, a stroke of
    // more points than kManyPoints. The page is what the clip leaves of the
    // target, in its device space (a page, or the frame of the recording a
    // kept master is drawn into).
    const Page page = PageOf(cr);
    double reach = std::max(page.right - page.left, page.bottom - page.top);
    auto devicePath = [&](bool forStroke) {
        cairo_matrix_t m;
        cairo_matrix_multiply(&m, &turn, &base);  // turn first, then the slide's
        DevicePath device(m);
        ShapePath(device, shape, forStroke);
        return device;
    };
    if (shape.brush.style != 1) {
        // The path and the brush's layout are made in the shape's turned
        // frame; the fill happens there too.
        DevicePath device = devicePath(false);
        cairo_transform(cr, &turn);
        bool bitmap = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
        if (bitmap && device.points() > kMostFillPoints) {
            Warn(slide.number, "an area of " + std::to_string(device.points()) + " points is filled with " +
                                   std::to_string(kMostFillPoints) + " of them");
            FillBounded(cr, device.Thinned(kMostFillPoints), page.left, page.top, page.right, page.bottom, 2);
        } else if (device.Reaches(page.left, page.top, page.right, page.bottom, 0, reach)) {
            FillBounded(cr, device, page.left, page.top, page.right, page.bottom, 2);
        } else {
            CairoPath path(cr);
            ShapePath(path, shape, false);
        }
        FillWith(cr, shape.brush, shape.brush.background ? shape.brush.background->rgb : std::nullopt,
                 shape.backgroundMode == 2, shape.rop, slide);
        cairo_set_matrix(cr, &base);
        cairo_new_path(cr);
    }
    if (Visible(shape.pen)) {
        // The outline is made in the turned frame, the pen applied in the
        // slide's, so that a mirror or a scale does not change its width.
        const ArrowHeads heads = HeadsOf(cr, shape, turn);
        ClipUnderHeads(cr, heads, shape.pen.width);
        PenLayout pen = ApplyPen(cr, shape.pen);
        DevicePath device = devicePath(true);
        double scale = std::sqrt(std::abs(base.xx * base.yy - base.xy * base.yx));
        bool bitmap = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
        if (device.Reaches(page.left, page.top, page.right, page.bottom, pen.width * scale, reach) ||
            (bitmap && device.points() > kManyPoints)) {
            BoundedStroke how{page.left, page.top, page.right, page.bottom, pen.width * scale, pen.dashes, bitmap};
            for (double& d : how.dashes) d *= scale;
            StrokeBounded(cr, device, how);
        } else {
            cairo_transform(cr, &turn);
            CairoPath path(cr);
            ShapePath(path, shape, true);
            cairo_set_matrix(cr, &base);
            cairo_stroke(cr);
        }
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        FillHeads(cr, heads, shape.pen);
    }
    cairo_new_path(cr);
}

void SlidePainter::PaintPicture(cairo_t* cr, const host::Picture& picture, const host::Slide& slide) {
    const host::PictureEvent& p = picture.source;
    if (p.fill) {  // a picture fill's description: brushes name it by its tag
        fills_[p.tag] = p;
        return;
    }
    double x = p.placement.left, y = p.placement.top;
    double w = host::Width(p.placement), h = host::Height(p.placement);
    if (w <= 0 || h <= 0) return;
    // The crops are parts of the frame; as fractions of the picture they say
    // which part of it the frame shows.
    double fw = p.frameWidth != 0 ? p.frameWidth : w, fh = p.frameHeight != 0 ? p.frameHeight : h;
    DrawImage(cr, p, x, y, w, h, p.cropLeft / fw, p.cropTop / fh, p.cropRight / fw, p.cropBottom / fh, slide.number);
}

void SlidePainter::DrawImage(cairo_t* cr, const host::PictureEvent& picture, double x, double y, double w, double h,
                             double cropLeft, double cropTop, double cropRight, double cropBottom, int slideNumber) {
    double shownW = std::max(1.0 - cropLeft - cropRight, 1e-3), shownH = std::max(1.0 - cropTop - cropBottom, 1e-3);
    // A metafile is played at the size it takes on the page (the whole
    // picture, crops included) in device pixels, or at the raster resolution
    // on a vector page.
    double ax = w / shownW, ay = 0, bx = 0, by = h / shownH;
    cairo_user_to_device_distance(cr, &ax, &ay);
    cairo_user_to_device_distance(cr, &bx, &by);
    double pw = std::hypot(ax, ay), ph = std::hypot(bx, by);
    cairo_surface_type_t target = cairo_surface_get_type(cairo_get_target(cr));
    if (target == CAIRO_SURFACE_TYPE_PDF || target == CAIRO_SURFACE_TYPE_SVG) {
        pw = w / shownW * rasterDpi_ / kUnitsPerInch;
        ph = h / shownH * rasterDpi_ / kUnitsPerInch;
    }
    std::string why;
    PictureDecoder::Image image =
        pictures_.Get(picture, Pixels(pw), Pixels(ph), &why);
    // A picture drawn in part is said so, once.
    if (image.surface != nullptr && image.partial != nullptr && unreadable_.insert(picture.dataPosition).second)
        Warn(slideNumber, "picture at byte " + std::to_string(picture.dataPosition) + " drawn in part: " + image.partial);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    if (image.surface == nullptr) {
        // A picture that cannot be drawn is a grey box with a cross, and a
        // warning the first time.
        if (unreadable_.insert(picture.dataPosition).second)
            Warn(slideNumber, "picture at byte " + std::to_string(picture.dataPosition) + " not drawn: " + why);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_fill_preserve(cr);
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + w, y + h);
        cairo_move_to(cr, x + w, y);
        cairo_line_to(cr, x, y + h);
        cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
        double px = 1, py = 0;
        cairo_device_to_user_distance(cr, &px, &py);
        cairo_set_line_width(cr, std::max(8.0, std::hypot(px, py)));
        cairo_stroke(cr);
        cairo_restore(cr);
        return;
    }
    cairo_clip(cr);
    // The whole picture, crops included, and the part of it the image covers.
    double wholeW = w / shownW, wholeH = h / shownH;
    double left = x - cropLeft * wholeW + image.left * wholeW, top = y - cropTop * wholeH + image.top * wholeH;
    double coverW = (image.right - image.left) * wholeW, coverH = (image.bottom - image.top) * wholeH;
    cairo_rectangle(cr, left, top, coverW, coverH);
    cairo_clip(cr);
    cairo_translate(cr, left, top);
    // Enlarged pictures keep their pixels sharp, as GDI stretched them;
    // reduced ones are smoothed.
    double ux = coverW / image.width, uy = 0;
    cairo_user_to_device_distance(cr, &ux, &uy);
    cairo_filter_t filter = std::hypot(ux, uy) > 1.5 ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD;
    // The surface may be a PDF's stand-in of other dimensions than the
    // picture, which must be drawn with CAIRO_OPERATOR_OVER (as pictures are).
    cairo_scale(cr, coverW / cairo_image_surface_get_width(image.surface),
                coverH / cairo_image_surface_get_height(image.surface));
    cairo_set_source_surface(cr, image.surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), filter);
    // On a bitmap page the edges are padded so that they do not fade; a PDF
    // or SVG page draws the image itself (padding there would make cairo write
    // a padded copy of it on every page that shows it).
    if (target != CAIRO_SURFACE_TYPE_PDF && target != CAIRO_SURFACE_TYPE_SVG)
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

}  // namespace ppt7::render
