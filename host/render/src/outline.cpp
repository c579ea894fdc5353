// Outlines bounded before they reach cairo: the path in device space, its
// areas clipped to the page, its strokes and dashes laid where they show.
#include "outline.h"

#include <algorithm>
#include <cmath>

namespace ppt7::render {

namespace {

constexpr double kTolerance = 0.25;          // device pixels a flattened curve may stray
constexpr double kJoin = 0.5;                // points closer than this (pixels) are one
// CurveTo takes the square root of twice the control polygon's length as its number of lines, so
// this cap is met at 524288 pixels; a longer curve only gets coarser.
constexpr int kMostCurveSegments = 1024;     // a Bezier segment's lines at most
constexpr int kMostArcSegments = 1 << 16;    // an arc's lines at most, however large
constexpr size_t kSegmentsAStroke = 8;       // (fewer edges cross in each)     // on a bitmap page, segments stroked at once
constexpr size_t kMostDashes = 200000;       // dashes laid for one outline; past them, solid
constexpr double kShortestPeriod = 0.5;      // a dash pattern shorter than this (pixels) is solid

bool Finite(DevicePoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The segment p-q clipped to the box: the fractions of it inside, or false.
bool ClipSegment(DevicePoint p, DevicePoint q, double left, double top, double right, double bottom, double* t0,
                 double* t1) {
    // Each side of the box limits the fraction t along p-q: sides the segment enters through raise
    // lo, sides it leaves through lower hi. From (-10, 5) to (30, 5) against x from 0 to 20, the
    // left side gives lo = 10/40 = 0.25 and the right side hi = 30/40 = 0.75. t0 and t1 are
    // written only when some part is inside.
    double dx = q.x - p.x, dy = q.y - p.y;
    double lo = 0, hi = 1;
    auto edge = [&](double denominator, double numerator) {
        // The part where denominator * t <= numerator.
        if (denominator == 0) return numerator >= 0;
        double t = numerator / denominator;
        if (denominator < 0) {
            if (t > hi) return false;
            lo = std::max(lo, t);
        } else {
            if (t < lo) return false;
            hi = std::min(hi, t);
        }
        return true;
    };
    if (!edge(-dx, p.x - left) || !edge(dx, right - p.x) || !edge(-dy, p.y - top) || !edge(dy, bottom - p.y))
        return false;
    if (lo > hi) return false;
    *t0 = lo, *t1 = hi;
    return true;
}

DevicePoint At(DevicePoint p, DevicePoint q, double t) { return {p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t}; }

// One area clipped to the box (Sutherland and Hodgman: exact for any
// polygon, crossing itself or not, against a convex window).
std::vector<DevicePoint> ClipArea(const std::vector<DevicePoint>& area, double left, double top, double right,
                                  double bottom) {
    // Four passes, one for each side of the box, each working on what the one before left. An area
    // wholly outside comes out empty, and the later passes then have nothing to walk. The area is
    // taken as closed whether or not its line was.
    std::vector<DevicePoint> in = area, out;
    auto pass = [&](auto inside, auto cross) {
        out.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            DevicePoint p = in[i], q = in[(i + 1) % in.size()];
            // A crossing is asked for only when p and q lie on different sides of the limit, so
            // they differ in that coordinate and the divisions in crossX and crossY are never by
            // zero.
            bool pi = inside(p), qi = inside(q);
            if (pi) out.push_back(p);
            if (pi != qi) out.push_back(cross(p, q));
        }
        in.swap(out);
    };
    auto crossX = [](double x) {
        return [x](DevicePoint p, DevicePoint q) { return At(p, q, (x - p.x) / (q.x - p.x)); };
    };
    auto crossY = [](double y) {
        return [y](DevicePoint p, DevicePoint q) { return At(p, q, (y - p.y) / (q.y - p.y)); };
    };
    pass([=](DevicePoint p) { return p.x >= left; }, crossX(left));
    pass([=](DevicePoint p) { return p.x <= right; }, crossX(right));
    pass([=](DevicePoint p) { return p.y >= top; }, crossY(top));
    pass([=](DevicePoint p) { return p.y <= bottom; }, crossY(bottom));
    return in;
}

// Lines in device space handed to cairo in the user space of its matrix.
class UserLines {
public:
    // The inverse is taken once, here, so the matrix of `cr` must stay the same for as long as
    // this object is used.
    explicit UserLines(cairo_t* cr) : cr_(cr) {
        cairo_get_matrix(cr, &inverse_);
        cairo_matrix_invert(&inverse_);
    }
    void Move(DevicePoint p) { Call(cairo_move_to, p); }
    void Line(DevicePoint p) { Call(cairo_line_to, p); }

private:
    void Call(void (*call)(cairo_t*, double, double), DevicePoint p) {
        cairo_matrix_transform_point(&inverse_, &p.x, &p.y);
        call(cr_, p.x, p.y);
    }
    cairo_t* cr_;
    cairo_matrix_t inverse_;
};

}  // namespace

void PathSink::Translate(double x, double y) {
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, x, y);
    Transform(m);
}

void PathSink::Scale(double x, double y) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, x, y);
    Transform(m);
}

// Translate and Scale come through here, so a sink that only keeps a matrix, such as DevicePath,
// need not define them.
void PathSink::Transform(const cairo_matrix_t& m) {
    cairo_matrix_t now, r;
    GetMatrix(&now);
    cairo_matrix_multiply(&r, &m, &now);  // m first, then the matrix in effect
    SetMatrix(r);
}

void PathSink::Rectangle(double x, double y, double width, double height) {
    MoveTo(x, y);
    LineTo(x + width, y);
    LineTo(x + width, y + height);
    LineTo(x, y + height);
    ClosePath();
}

// Needs a line already begun, as it appends to the last one. The distance is measured from the
// last point kept, not the last one given, so short steps add up: at 0, 0.2, 0.4 and 0.6 pixels,
// the first and the last are kept. A point that is not finite is kept too, for Reaches to find;
// filling and stroking leave it out.
void DevicePath::Add(DevicePoint p) {
    cairo_matrix_transform_point(&matrix_, &p.x, &p.y);
    std::vector<DevicePoint>& line = lines_.back().points;
    if (!line.empty() && Finite(p) && std::hypot(p.x - line.back().x, p.y - line.back().y) < kJoin) return;
    line.push_back(p);
    ++points_;
}

void DevicePath::MoveTo(double x, double y) {
    lines_.emplace_back();
    current_ = true;
    last_ = start_ = {x, y};
    Add({x, y});
}

void DevicePath::LineTo(double x, double y) {
    if (!current_) return MoveTo(x, y);
    // After ClosePath the current point is the closed line's start, and drawing on from there
    // needs a new line; otherwise the points would join the one already closed.
    if (lines_.back().closed) MoveTo(start_.x, start_.y);
    last_ = {x, y};
    Add({x, y});
}

void DevicePath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!current_) MoveTo(x1, y1);
    if (lines_.back().closed) MoveTo(start_.x, start_.y);
    DevicePoint p[4] = {last_, {x1, y1}, {x2, y2}, {x3, y3}};
    // The control polygon is never shorter than the curve, so its device length sets how finely to
    // cut: 200 pixels give sqrt(400) = 20 lines. Distances are transformed without the
    // translation, which has no bearing on length.
    double length = 0;
    for (int i = 0; i < 3; ++i) {
        DevicePoint a = p[i], b = p[i + 1];
        cairo_matrix_transform_distance(&matrix_, &a.x, &a.y);
        cairo_matrix_transform_distance(&matrix_, &b.x, &b.y);
        length += std::hypot(b.x - a.x, b.y - a.y);
    }
    int n = std::isfinite(length) ? static_cast<int>(std::clamp(std::ceil(std::sqrt(length * 2)), 1.0,
                                                                static_cast<double>(kMostCurveSegments)))
                                  : 1;
    // Starts at 1 because the curve's first point is already the line's last.
    for (int i = 1; i <= n; ++i) {
        double t = static_cast<double>(i) / n, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        Add({a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y});
    }
    last_ = {x3, y3};
}

void DevicePath::Arc(double xc, double yc, double radius, double from, double to, bool negative) {
    if (!std::isfinite(from) || !std::isfinite(to) || !std::isfinite(radius)) return;
    // As cairo: the arc goes the way asked, at most one whole turn here.
    double sweep = to - from;
    // Whole turns are added until the sweep has the sign asked for: from 3π/2 to 0 the positive
    // way is -3π/2 + 2π, a quarter turn.
    if (!negative && sweep < 0) sweep += 2 * M_PI * std::ceil(-sweep / (2 * M_PI));
    if (negative && sweep > 0) sweep -= 2 * M_PI * std::ceil(sweep / (2 * M_PI));
    sweep = std::clamp(sweep, -2 * M_PI, 2 * M_PI);
    // The radius in device pixels, along whichever user axis the matrix stretches more.
    double reach = radius * std::max(std::hypot(matrix_.xx, matrix_.yx), std::hypot(matrix_.xy, matrix_.yy));
    // A chord over the angle s strays reach * (1 - cos(s / 2)) from its arc; this is that formula
    // solved for s at the tolerance. A reach of 100 pixels gives about 0.141 radians, so 45 lines
    // for a whole turn. At or below the tolerance the formula is not used, and quarter turns do.
    double step = reach > kTolerance ? 2 * std::acos(1 - kTolerance / reach) : M_PI / 2;
    // For a huge reach the step can round to zero; the floor of 1e-12 keeps the division defined,
    // and the cap then decides the count.
    int n = static_cast<int>(std::clamp(std::ceil(std::abs(sweep) / std::max(step, 1e-12)), 1.0,
                                        static_cast<double>(kMostArcSegments)));
    for (int i = 0; i <= n; ++i) {
        double a = from + sweep * i / n;
        double x = xc + radius * std::cos(a), y = yc + radius * std::sin(a);
        // With a current point, the arc is joined to it by a straight line, as cairo does.
        if (i == 0 && !current_)
            MoveTo(x, y);
        else
            LineTo(x, y);
    }
}

void DevicePath::ClosePath() {
    if (!current_ || lines_.empty()) return;
    // Only the flag is set; the start point is not repeated. StrokeBounded adds the closing edge
    // itself, and ClipArea wraps round to the first point.
    lines_.back().closed = true;
    last_ = start_;
}

DevicePath DevicePath::Thinned(size_t most) const {
    DevicePath thin(matrix_);
    // Rounded up: 1000 points with `most` 300 keep every 4th. With `most` 0 the step is the whole
    // count, which leaves each line its ends.
    size_t every = most == 0 ? points_ : (points_ + most - 1) / most;
    for (const DeviceLine& line : lines_) {
        DeviceLine kept;
        kept.closed = line.closed;
        for (size_t i = 0; i < line.points.size(); i += std::max<size_t>(every, 1)) kept.points.push_back(line.points[i]);
        // Adds the last point when the steps missed it: of 10 points by 4, the loop keeps 0, 4 and
        // 8, and this adds 9.
        if (!line.points.empty() && (line.points.size() - 1) % std::max<size_t>(every, 1) != 0)
            kept.points.push_back(line.points.back());
        thin.points_ += kept.points.size();
        thin.lines_.push_back(std::move(kept));
    }
    return thin;
}

bool DevicePath::Reaches(double left, double top, double right, double bottom, double margin, double reach) const {
    for (const DeviceLine& line : lines_)
        for (DevicePoint p : line.points) {
            // Tested on its own because comparisons with NaN are false and would let such a point
            // pass as inside. Testing points alone is enough for the lines, since the box is
            // convex.
            if (!Finite(p)) return true;
            if (p.x - margin < left - reach || p.x + margin > right + reach || p.y - margin < top - reach ||
                p.y + margin > bottom + reach)
                return true;
        }
    return false;
}

void FillBounded(cairo_t* cr, const DevicePath& path, double left, double top, double right, double bottom,
                 double margin) {
    // Leaves the clipped areas as the current path of `cr`, in place of any path it had; the call
    // that paints them is the caller's. All areas go into one path, so the fill rule sees them
    // together and holes stay holes.
    UserLines user(cr);
    cairo_new_path(cr);
    for (const DeviceLine& line : path.lines()) {
        std::vector<DevicePoint> points;
        for (DevicePoint p : line.points)
            if (Finite(p)) points.push_back(p);
        if (points.size() < 3) continue;
        std::vector<DevicePoint> area = ClipArea(points, left - margin, top - margin, right + margin, bottom + margin);
        if (area.size() < 3) continue;
        user.Move(area[0]);
        for (size_t i = 1; i < area.size(); ++i) user.Line(area[i]);
        cairo_close_path(cr);
    }
}

void StrokeBounded(cairo_t* cr, const DevicePath& path, const BoundedStroke& how) {
    // A pen centred outside the page can still mark it, so the page is widened by half the pen and
    // 2 pixels more. The width serves only for this; the line width that draws is the one set on
    // `cr`.
    double margin = how.width / 2 + 2;
    double left = how.left - margin, top = how.top - margin, right = how.right + margin, bottom = how.bottom + margin;
    double period = 0;
    for (double d : how.dashes) period += d;
    bool dashed = !how.dashes.empty() && period >= kShortestPeriod;
    cairo_save(cr);
    // The dashes are laid by the walk below, so cairo's own are switched off until the restore;
    // left on, they would cut each dash again.
    cairo_set_dash(cr, nullptr, 0, 0);
    UserLines user(cr);
    cairo_new_path(cr);
    size_t segments = 0, dashes = 0;
    bool open = false;  // the path's last point is where the walk is
    auto draw = [&](DevicePoint from, DevicePoint to) {
        if (!open) user.Move(from);
        user.Line(to);
        open = true;
        // cairo_stroke clears the path, so after a full batch the path is begun again at `to`, and
        // `open` stays true for the next piece to carry on from there.
        if (how.chunked && ++segments >= kSegmentsAStroke) {
            cairo_stroke(cr);
            segments = 0;
            user.Move(to);
        }
    };
    for (const DeviceLine& line : path.lines()) {
        std::vector<DevicePoint> points;
        for (DevicePoint p : line.points)
            if (Finite(p)) points.push_back(p);
        if (points.empty()) continue;
        // The closing edge becomes an ordinary segment, clipped and dashed like the others.
        if (line.closed && points.size() > 1) points.push_back(points[0]);
        open = false;
        double along = 0;  // the walk's distance from the line's start
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            DevicePoint p = points[i], q = points[i + 1];
            double length = std::hypot(q.x - p.x, q.y - p.y), t0 = 0, t1 = 0;
            if (!std::isfinite(length)) break;
            if (!ClipSegment(p, q, left, top, right, bottom, &t0, &t1)) {
                // A segment out of sight still counts towards the distance, so that the dashes
                // shown further on fall where they would have without clipping.
                along += length;
                open = false;
                continue;
            }
            // The visible part begins inside the segment, away from where the last piece ended, so
            // it must not be joined to it.
            if (t0 > 0) open = false;
            DevicePoint a = At(p, q, t0), b = At(p, q, t1);
            if (!dashed || dashes > kMostDashes) {
                draw(a, b);
            } else {
                // The dashes on the visible part, in the pattern's phase there.
                double from = along + t0 * length, to = along + t1 * length;
                double at = from;
                while (at < to) {
                    // With dashes of 4 and 2, a distance of 17 gives 17 mod 6 = 5, which is past
                    // the first length: k becomes 1 with phase 1, a gap that ends at 18. Even k
                    // are drawn, odd k are gaps.
                    double phase = std::fmod(at, period);
                    size_t k = 0;
                    while (k + 1 < how.dashes.size() && phase >= how.dashes[k]) phase -= how.dashes[k++];
                    // The piece ends with its dash or with the visible part, whichever comes
                    // first. The floor of 1e-9 is for a dash with nothing left of it, such as one
                    // of length zero.
                    double end = std::min(to, at + std::max(how.dashes[k] - phase, 1e-9));
                    if (k % 2 == 0) {
                        // Counted only when a dash begins, so one that runs round a corner into
                        // the next segment counts once.
                        if (!open) ++dashes;
                        draw(At(p, q, (at - along) / length), At(p, q, (end - along) / length));
                    } else {
                        open = false;
                    }
                    at = end;
                    if (dashes > kMostDashes) {
                        // Past the limit the rest of this segment is drawn solid, and later
                        // segments take the solid branch above.
                        draw(At(p, q, (at - along) / length), b);
                        break;
                    }
                }
            }
            if (t1 < 1) open = false;
            along += length;
        }
    }
    // Strokes what the batches left over; when not chunked, this is the whole outline in one
    // stroke, so a translucent pen does not darken where it crosses itself.
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace ppt7::render
