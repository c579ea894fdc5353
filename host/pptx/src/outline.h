// Outlines of shapes as paths of moves, lines and cubic curves, the affine
// transforms of the slide model, and where a shape's box lies on the slide
// once turned, flipped and scaled: what a:xfrm and a:custGeom are made of.
#pragma once

#include <optional>
#include <vector>

#include "ppt7/host/slide_model.h"

namespace ppt7::pptx {

struct Affine {
    // x' = xx x + xy y + x0; y' = yx x + yy y + y0 (y grows downwards)
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;
    void Apply(double& x, double& y) const;
    bool Invertible() const;
};
// First `first`, then `then`.
Affine Then(const Affine& first, const Affine& then);
// One entry of a transform list, and a whole list (a reset starts again).
Affine EntryAffine(const host::Transform& t);
Affine ListAffine(const std::vector<host::Transform>& entries);

struct PathStep {
    enum Kind { Move, Line, Cubic, Close } kind = Move;
    double x[3] = {}, y[3] = {};  // the end point is the last of the kind's points
};

// One path of a custom geometry: filled, stroked or both.
struct OutlinePath {
    std::vector<PathStep> steps;
    bool fill = true, stroke = true;
};

// The shape's outline as the renderer draws it, before the shape's
// transform: its areas (filled and stroked) and its strokes alone (the
// lines of a form, an arc's open curve). Empty for geometry "none".
std::vector<OutlinePath> ShapeOutline(const host::Shape& shape);

// A box placed on the slide: its size, and the turn and flip that
// DrawingML applies about its middle.
struct Placement {
    double left = 0, top = 0, width = 0, height = 0;  // of the box before the turn, in deck units
    double rotation = 0;                              // degrees, clockwise on the page
    bool flipH = false, flipV = false;
};

// How a box `local` (deck units, before the transform) lies on the slide
// under `m`, when `m` turns, flips and scales along the box's axes only;
// nothing when it shears or flattens it. `scaleX` and `scaleY` receive the
// scale along each axis (outline points are scaled by them).
std::optional<Placement> PlaceBox(const host::Rect& local, const Affine& m, double* scaleX, double* scaleY);

// The bounds of the points of some paths; false when they have none.
bool PathBounds(const std::vector<OutlinePath>& paths, double* left, double* top, double* right, double* bottom);

}  // namespace ppt7::pptx
