// Outlines and transforms of the slide model's shapes, without cairo.
#include "outline.h"

#include <algorithm>
#include <cmath>

namespace ppt7::pptx {

namespace {

// Turns a shape's stored geometry into paths of moves, lines, cubic curves and closes, and works
// out where its box lies once transformed. ShapeOutline picks a small builder by the geometry's
// name, adds point lists and form lines, and returns the paths without the shape's own transform.
// Transforms are plain matrices: EntryAffine makes one from a list entry, Then joins two in order
// and ListAffine folds a whole list. PlaceBox goes the other way and splits a matrix into a size,
// a turn and flips. No state is kept between calls, and y grows downwards throughout.
constexpr double kPi = 3.14159265358979323846;
// Control points of a quarter ellipse as a cubic curve.
constexpr double kQuarter = 0.5522847498307936;

// A zero denominator counts as a scale of 1, so the axis keeps its size and nothing is divided by
// zero. A zero numerator does give 0, and the matrix made from it then fails Invertible.
double Ratio(int16_t num, int16_t den) { return den == 0 ? 1.0 : static_cast<double>(num) / den; }

Affine Translate(double x, double y) { return Affine{1, 0, 0, 1, x, y}; }

// `core` applied about (ox, oy).
Affine About(const Affine& core, double ox, double oy) {
    return Then(Then(Translate(-ox, -oy), core), Translate(ox, oy));
}

void Step(OutlinePath& path, PathStep::Kind kind, std::initializer_list<double> xy) {
    PathStep s;
    s.kind = kind;
    int i = 0;
    // The list holds x and y in turn: two control points and the end for a cubic, one point for a
    // move or line, none for a close. Its length must be even, as each round reads two values.
    for (auto it = xy.begin(); it != xy.end() && i < 3; it += 2, ++i) s.x[i] = *it, s.y[i] = *(it + 1);
    path.steps.push_back(s);
}

// An elliptic arc of centre (cx, cy), radii (rx, ry), from angle `from` by
// `sweep` radians (positive: from x towards y, clockwise on the page), as
// cubic curves of at most a quarter turn each. Starts with a line to its
// first point when `join` is set, else with a move.
void ArcSteps(OutlinePath& path, double cx, double cy, double rx, double ry, double from, double sweep, bool join) {
    // A sweep of 100 degrees is 1.11 quarter turns and so gives two pieces of 50 degrees. The
    // small subtraction keeps rounding from splitting an exact quarter in two, and the minimum of
    // 1 keeps a zero sweep from dividing by zero below.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)));
    double step = sweep / pieces;
    // The handle length with which a cubic follows an arc of `step` radians; for a quarter turn it
    // is 4/3 tan(22.5 degrees) = 0.5523, the value of kQuarter. It takes the sign of `step`, so
    // negative sweeps need no case of their own.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    Step(path, join ? PathStep::Line : PathStep::Move, {cx + rx * std::cos(from), cy + ry * std::sin(from)});
    for (int i = 0; i < pieces; ++i) {
        double a = from + step * i, b = a + step;
        double ax = std::cos(a), ay = std::sin(a), bx = std::cos(b), by = std::sin(b);
        Step(path, PathStep::Cubic,
             {cx + rx * (ax - k * ay), cy + ry * (ay + k * ax), cx + rx * (bx + k * by), cy + ry * (by - k * bx),
              cx + rx * bx, cy + ry * by});
    }
}

void EllipseSteps(OutlinePath& path, const host::Rect& r) {
    double rx = std::abs(host::Width(r)) / 2, ry = std::abs(host::Height(r)) / 2;
    if (rx <= 0 || ry <= 0) return;
    double cx = host::MiddleX(r), cy = host::MiddleY(r);
    Step(path, PathStep::Move, {cx + rx, cy});
    Step(path, PathStep::Cubic, {cx + rx, cy + ry * kQuarter, cx + rx * kQuarter, cy + ry, cx, cy + ry});
    Step(path, PathStep::Cubic, {cx - rx * kQuarter, cy + ry, cx - rx, cy + ry * kQuarter, cx - rx, cy});
    Step(path, PathStep::Cubic, {cx - rx, cy - ry * kQuarter, cx - rx * kQuarter, cy - ry, cx, cy - ry});
    Step(path, PathStep::Cubic, {cx + rx * kQuarter, cy - ry, cx + rx, cy - ry * kQuarter, cx + rx, cy});
    Step(path, PathStep::Close, {});
}

void RectSteps(OutlinePath& path, double left, double top, double right, double bottom) {
    Step(path, PathStep::Move, {left, top});
    Step(path, PathStep::Line, {right, top});
    Step(path, PathStep::Line, {right, bottom});
    Step(path, PathStep::Line, {left, bottom});
    Step(path, PathStep::Close, {});
}

void RoundRectSteps(OutlinePath& path, const host::Shape& s) {
    const host::Rect& r = s.rect;
    // The edges are sorted because the corner centres below are reckoned inwards from each edge,
    // and would fall outside a box stored with its edges swapped.
    double left = std::min(r.left, r.right), right = std::max(r.left, r.right);
    double top = std::min(r.top, r.bottom), bottom = std::max(r.top, r.bottom);
    // The corner size spans both sides of the corner's ellipse, so half of it is the radius, held
    // to half the box: a corner 40 wide on a box 30 wide gives min(20, 15) = 15.
    double rx = std::min(std::abs(static_cast<double>(s.cornerWidth)) / 2, (right - left) / 2);
    double ry = std::min(std::abs(static_cast<double>(s.cornerHeight)) / 2, (bottom - top) / 2);
    if (rx <= 0 || ry <= 0) return RectSteps(path, left, top, right, bottom);
    // Only the first arc starts with a move. The joining line of each later arc draws the straight
    // edge before it, and the close draws the top edge.
    ArcSteps(path, right - rx, top + ry, rx, ry, -kPi / 2, kPi / 2, false);
    ArcSteps(path, right - rx, bottom - ry, rx, ry, 0, kPi / 2, true);
    ArcSteps(path, left + rx, bottom - ry, rx, ry, kPi / 2, kPi / 2, true);
    ArcSteps(path, left + rx, top + ry, rx, ry, kPi, kPi / 2, true);
    Step(path, PathStep::Close, {});
}

// The arc as the renderer draws it: angles counter-clockwise on the page;
// a positive sweep runs counter-clockwise unless the arc is negative.
void ArcShape(std::vector<OutlinePath>& out, const host::Shape& s) {
    const host::Rect& r = s.rect;
    double rx = std::abs(host::Width(r)) / 2, ry = std::abs(host::Height(r)) / 2;
    if (rx <= 0 || ry <= 0) return;
    double cx = host::MiddleX(r), cy = host::MiddleY(r);
    // Angles are tenths of a degree, and the minus sign fits them to a y axis that points down:
    // arcStart 0 and arcEnd 900 give a sweep of -90 degrees, or 270 when arcNegative is set. Equal
    // angles leave a sweep of 0, not a full turn.
    double from = -s.arcStart * kPi / 1800, to = -s.arcEnd * kPi / 1800;
    double sweep = to - from;
    if (s.arcNegative) {  // increasing angles (clockwise on the page) from `from` to `to`
        while (sweep < 0) sweep += 2 * kPi;
    } else {
        while (sweep > 0) sweep -= 2 * kPi;
    }
    // The area and the line need separate paths: the pie slice runs through the centre and is only
    // filled, while the curve is only stroked, so the two radii get no line.
    OutlinePath pie;
    pie.stroke = false;
    Step(pie, PathStep::Move, {cx, cy});
    ArcSteps(pie, cx, cy, rx, ry, from, sweep, true);
    Step(pie, PathStep::Close, {});
    OutlinePath curve;
    curve.fill = false;
    ArcSteps(curve, cx, cy, rx, ry, from, sweep, false);
    out.push_back(std::move(pie));
    out.push_back(std::move(curve));
}

}  // namespace

void Affine::Apply(double& x, double& y) const {
    // Both results are worked out before either is stored, since the second formula still needs
    // the old x.
    double nx = xx * x + xy * y + x0, ny = yx * x + yy * y + y0;
    x = nx, y = ny;
}

bool Affine::Invertible() const {
    double det = xx * yy - xy * yx;
    return std::isfinite(det) && std::abs(det) > 1e-12 && std::isfinite(x0) && std::isfinite(y0);
}

Affine Then(const Affine& a, const Affine& b) {
    Affine r;
    // The matrix product with `b` on the left, so order matters: moving by 10 and then doubling
    // gives x0 = 2 * 10 = 20, while doubling and then moving gives 10.
    r.xx = b.xx * a.xx + b.xy * a.yx;
    r.xy = b.xx * a.xy + b.xy * a.yy;
    r.yx = b.yx * a.xx + b.yy * a.yx;
    r.yy = b.yx * a.xy + b.yy * a.yy;
    r.x0 = b.xx * a.x0 + b.xy * a.y0 + b.x0;
    r.y0 = b.yx * a.x0 + b.yy * a.y0 + b.y0;
    return r;
}

Affine EntryAffine(const host::Transform& t) {
    double ox = t.origin.x, oy = t.origin.y;
    switch (t.flags) {
        case KX_TRANSFORM_SCALE_X: return About(Affine{Ratio(t.xScaleNum, t.xScaleDen), 0, 0, 1, 0, 0}, ox, oy);
        case KX_TRANSFORM_SCALE_XY:
            return About(Affine{Ratio(t.xScaleNum, t.xScaleDen), 0, 0, Ratio(t.yScaleNum, t.yScaleDen), 0, 0}, ox,
                         oy);
        case KX_TRANSFORM_TURN: {
            // Tenths of a degree counter-clockwise on the page.
            double a = -t.angle * kPi / 1800;
            return About(Affine{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0}, ox, oy);
        }
        case KX_TRANSFORM_OFFSET_SCALE: {
            double sx = Ratio(t.xScaleNum, t.xScaleDen), sy = Ratio(t.yScaleNum, t.yScaleDen);
            // This is ox + (x - ox - offset.x) * sx multiplied out, so the point at origin plus
            // offset lands on the origin. With origin 100, offset 20 and scale 1/2, x0 is 100 - 60
            // = 40, and 120 goes to 60 + 40 = 100.
            return Affine{sx, 0, 0, sy, ox - (ox + t.offset.x) * sx, oy - (oy + t.offset.y) * sy};
        }
        default: return Affine{};
    }
}

Affine ListAffine(const std::vector<host::Transform>& entries) {
    Affine m;
    for (const host::Transform& t : entries) m = t.flags == KX_TRANSFORM_RESET ? Affine{} : Then(m, EntryAffine(t));
    return m;
}

std::vector<OutlinePath> ShapeOutline(const host::Shape& s) {
    std::vector<OutlinePath> out;
    const std::string& g = s.geometry;
    OutlinePath area;
    if (g == "rectangle") {
        RectSteps(area, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom);
    } else if (g == "ellipse") {
        EllipseSteps(area, s.rect);
    } else if (g == "rounded-rectangle") {
        RoundRectSteps(area, s);
    } else if (g == "arc") {
        ArcShape(out, s);
    }
    if (!s.pointLists.empty()) {
        // A path transform that would flatten the points is passed over, and the points are then
        // taken as they are stored.
        Affine m = s.pathTransform && EntryAffine(*s.pathTransform).Invertible() ? EntryAffine(*s.pathTransform)
                                                                                  : Affine{};
        OutlinePath open;
        open.fill = false;
        for (const host::PointList& list : s.pointLists) {
            if (list.points.empty()) continue;
            // Lines of points never close (a balloon's tail); the renderer
            // fills them with the shape all the same.
            bool closes = list.kind != KX_POINTS_OPEN && s.closed;
            OutlinePath& into = area;
            auto point = [&](size_t i, double& x, double& y) {
                x = list.points[i].x, y = list.points[i].y;
                m.Apply(x, y);
            };
            PathStep move;
            point(0, move.x[0], move.y[0]);
            into.steps.push_back(move);
            size_t i = 1;
            if (list.kind == KX_POINTS_BEZIER) {
                // The first point is the move and each further three make a curve. Of 6 points, 1
                // to 3 form one curve; then i is 4, too few are left, and points 4 and 5 become
                // lines in the loop below.
                for (; i + 2 < list.points.size(); i += 3) {
                    PathStep c;
                    c.kind = PathStep::Cubic;
                    for (int k = 0; k < 3; ++k) point(i + k, c.x[k], c.y[k]);
                    into.steps.push_back(c);
                }
            }
            for (; i < list.points.size(); ++i) {
                PathStep l;
                l.kind = PathStep::Line;
                point(i, l.x[0], l.y[0]);
                into.steps.push_back(l);
            }
            if (closes) into.steps.push_back(PathStep{PathStep::Close, {}, {}});
        }
    }
    // The area goes in front of the paths an arc has already put into `out`; one without steps, as
    // from an ellipse of no width, is dropped.
    if (!area.steps.empty()) out.insert(out.begin(), std::move(area));
    if (!s.lines.empty()) {
        OutlinePath strokes;
        strokes.fill = false;
        for (const host::LineItem& line : s.lines) {
            Step(strokes, PathStep::Move, {double(line.from.x), double(line.from.y)});
            Step(strokes, PathStep::Line, {double(line.to.x), double(line.to.y)});
        }
        out.push_back(std::move(strokes));
    }
    return out;
}

std::optional<Placement> PlaceBox(const host::Rect& local, const Affine& m, double* scaleX, double* scaleY) {
    // Neither this return nor the next writes scaleX and scaleY, so a caller may read them only
    // when it gets a placement.
    if (!m.Invertible()) return std::nullopt;
    double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);
    // The box's axes stay at right angles.
    if (std::abs(m.xx * m.xy + m.yx * m.yy) > 1e-9 * sx * sy) return std::nullopt;
    Placement p;
    double angle = std::atan2(m.yx, m.xx);  // of the x axis, clockwise on the page
    double det = m.xx * m.yy - m.xy * m.yx;
    p.flipV = det < 0;  // a mirror: flipped top to bottom, then turned
    double degrees = angle * 180 / kPi;
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360;
    if (std::abs(degrees - 360) < 1e-7 || std::abs(degrees) < 1e-7) degrees = 0;
    // A turn of half a circle with a vertical flip is a horizontal flip.
    if (p.flipV && std::abs(degrees - 180) < 1e-7) p.flipV = false, p.flipH = true, degrees = 0;
    p.rotation = degrees;
    // Turn and flips act about the middle of the box, so only the middle goes through the matrix
    // and the unturned box is laid around it.
    double cx = host::MiddleX(local), cy = host::MiddleY(local);
    m.Apply(cx, cy);
    p.width = std::abs(host::Width(local)) * sx;
    p.height = std::abs(host::Height(local)) * sy;
    p.left = cx - p.width / 2;
    p.top = cy - p.height / 2;
    *scaleX = sx, *scaleY = sy;
    return p;
}

bool PathBounds(const std::vector<OutlinePath>& paths, double* left, double* top, double* right, double* bottom) {
    bool any = false;
    for (const OutlinePath& path : paths)
        for (const PathStep& s : path.steps) {
            // Control points count too. The bounds may thus be wider than the curve but not
            // narrower, as a cubic stays within the hull of its four points.
            int n = s.kind == PathStep::Cubic ? 3 : s.kind == PathStep::Close ? 0 : 1;
            for (int i = 0; i < n; ++i) {
                if (!any) *left = *right = s.x[i], *top = *bottom = s.y[i], any = true;
                *left = std::min(*left, s.x[i]), *right = std::max(*right, s.x[i]);
                *top = std::min(*top, s.y[i]), *bottom = std::max(*bottom, s.y[i]);
            }
        }
    return any;
}

}  // namespace ppt7::pptx
