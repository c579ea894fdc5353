// Integer trigonometry: the cosine table, sine and cosine of angles in
// tenths of a degree, and the root that turns an ellipse's polar radius into
// a division. No floating point.
#pragma once

#include <cstdint>

namespace ppt7 {

extern const int32_t CosTable[91];

// selector 0: sine, 1: cosine, both times 10000; other selectors are returned.
int32_t TrigLookup(int32_t selector, int32_t angle);

int32_t EllipseRoot(int32_t a, int32_t b, int32_t angle);

}  // namespace ppt7
