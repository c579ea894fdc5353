// Outlines bounded before they reach cairo.
//
// A shape's path is made through a PathSink: CairoPath hands each call to
// cairo as it is, DevicePath keeps the path as lines in device space,
// flattened to a quarter of a device pixel. A shape whose outline reaches
// far past the page (cairo keeps paths in 24.8 fixed point, and a dotted
// ellipse two billion units tall would be laid as a billion dots) or has
// more points than one outline is drawn with on a bitmap page, is drawn from
// its device path instead: clipped to the page with a margin wider than the
// pen, its dashes laid only where the page shows them, points closer than
// half a pixel joined, and on a bitmap page stroked a bounded number of
// segments at a time (the scan converter's work grows with the square of the
// edges that cross one another).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <vector>

namespace ppt7::render {

// The path calls a shape's outline is made of, with cairo's meanings.
class PathSink {
public:
    virtual ~PathSink() = default;
    virtual void GetMatrix(cairo_matrix_t* m) = 0;
    virtual void SetMatrix(const cairo_matrix_t& m) = 0;
    virtual void Translate(double x, double y);
    virtual void Scale(double x, double y);
    virtual void Transform(const cairo_matrix_t& m);
    virtual void NewSubPath() = 0;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void Arc(double xc, double yc, double radius, double from, double to, bool negative) = 0;
    virtual void ClosePath() = 0;
    virtual void Rectangle(double x, double y, double width, double height);
};

class CairoPath final : public PathSink {
public:
    explicit CairoPath(cairo_t* cr) : cr_(cr) {}
    void GetMatrix(cairo_matrix_t* m) override { cairo_get_matrix(cr_, m); }
    void SetMatrix(const cairo_matrix_t& m) override { cairo_set_matrix(cr_, &m); }
    void Translate(double x, double y) override { cairo_translate(cr_, x, y); }
    void Scale(double x, double y) override { cairo_scale(cr_, x, y); }
    void Transform(const cairo_matrix_t& m) override { cairo_transform(cr_, &m); }
    void Rectangle(double x, double y, double width, double height) override {
        cairo_rectangle(cr_, x, y, width, height);
    }
    void NewSubPath() override { cairo_new_sub_path(cr_); }
    void MoveTo(double x, double y) override { cairo_move_to(cr_, x, y); }
    void LineTo(double x, double y) override { cairo_line_to(cr_, x, y); }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        cairo_curve_to(cr_, x1, y1, x2, y2, x3, y3);
    }
    void Arc(double xc, double yc, double radius, double from, double to, bool negative) override {
        (negative ? cairo_arc_negative : cairo_arc)(cr_, xc, yc, radius, from, to);
    }
    void ClosePath() override { cairo_close_path(cr_); }

private:
    cairo_t* cr_;
};

struct DevicePoint {
    double x, y;
};
struct DeviceLine {
    std::vector<DevicePoint> points;
    bool closed = false;
};

// The path in device space, from the matrix in effect when it is made.
class DevicePath final : public PathSink {
public:
    explicit DevicePath(const cairo_matrix_t& start) : matrix_(start) {}
    void GetMatrix(cairo_matrix_t* m) override { *m = matrix_; }
    void SetMatrix(const cairo_matrix_t& m) override { matrix_ = m; }
    void NewSubPath() override { current_ = false; }
    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void Arc(double xc, double yc, double radius, double from, double to, bool negative) override;
    void ClosePath() override;

    const std::vector<DeviceLine>& lines() const { return lines_; }
    // The path with at most about `most` points: every k-th point of each
    // line kept, and each line's last.
    DevicePath Thinned(size_t most) const;
    size_t points() const { return points_; }
    // Whether the path, widened by `margin`, reaches past (left, top) -
    // (right, bottom) by more than `reach` any side, or is not finite.
    bool Reaches(double left, double top, double right, double bottom, double margin, double reach) const;

private:
    void Add(DevicePoint p);
    cairo_matrix_t matrix_;
    std::vector<DeviceLine> lines_;
    DevicePoint last_{0, 0}, start_{0, 0};  // in user space
    bool current_ = false;
    size_t points_ = 0;
};

// How an outline is drawn from its device path.
struct BoundedStroke {
    double left, top, right, bottom;  // the page in device pixels
    double width;                     // of the pen, in device pixels
    std::vector<double> dashes;       // on and off lengths in device pixels; empty: solid
    bool chunked;                     // a bitmap page: a bounded number of segments a stroke
};

// Fills the device path's areas, clipped to the page widened by `margin`
// pixels, with the source and fill rule in effect on `cr` (whose matrix is
// kept: the path is given back in its user space).
void FillBounded(cairo_t* cr, const DevicePath& path, double left, double top, double right, double bottom,
                 double margin);
// Strokes the device path with the pen in effect on `cr` (its dashes laid
// here, only where the page shows them).
void StrokeBounded(cairo_t* cr, const DevicePath& path, const BoundedStroke& how);

}  // namespace ppt7::render
