// Integer trigonometry: the cosine table, sine and cosine of angles in
// tenths of a degree, and the root that turns an ellipse's polar radius into
// a division. No floating point.
#pragma once

#include <cstdint>

namespace ppt7 {

// Entry i (0 to 90): 10000 × cos(i degrees), the fraction dropped.
extern const int32_t CosTable[91];

enum TrigSelector : int32_t { TRIG_SINE = 0, TRIG_COSINE = 1 };

// selector 0: sine, 1: cosine, both times 10000, at whole-degree resolution
// (the tenths of `angle` are dropped toward zero before the turn is reduced).
// Any other selector is returned as the result.
int32_t TrigLookup(int32_t selector, int32_t angle);

// An integer close to sqrt((a·sin)² + (b·cos)²) for the half-axes a and b
// (not negative) and an angle in tenths of a degree, found by bisection
// between the smaller and the larger half-axis. The larger half-axis itself is
// never returned: when the true root equals it the result is one less. The
// result is 0 only when a half-axis is 0.
int32_t EllipseRoot(int32_t a, int32_t b, int32_t angle);

}  // namespace ppt7
