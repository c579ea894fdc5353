// Integer trigonometry: CosTable, TrigLookup and EllipseRoot.
#include "drawing/trig.h"

namespace ppt7 {

const int32_t CosTable[91] = {
    10000, 9998, 9993, 9986, 9975, 9961, 9945, 9925, 9902, 9876,  //  0 -  9
    9848,  9816, 9781, 9743, 9702, 9659, 9612, 9563, 9510, 9455,  // 10 - 19
    9396,  9335, 9271, 9205, 9135, 9063, 8987, 8910, 8829, 8746,  // 20 - 29
    8660,  8571, 8480, 8386, 8290, 8191, 8090, 7986, 7880, 7771,  // 30 - 39
    7660,  7547, 7431, 7313, 7193, 7071, 6946, 6819, 6691, 6560,  // 40 - 49
    6427,  6293, 6156, 6018, 5877, 5735, 5591, 5446, 5299, 5150,  // 50 - 59
    5000,  4848, 4694, 4539, 4383, 4226, 4067, 3907, 3746, 3583,  // 60 - 69
    3420,  3255, 3090, 2923, 2756, 2588, 2419, 2249, 2079, 1908,  // 70 - 79
    1736,  1564, 1391, 1218, 1045, 871,  697,  523,  348,  174,   // 80 - 89
    0,                                                            // 90
};

int32_t TrigLookup(int32_t selector, int32_t angle) {
    int32_t d = (angle / 10) % 360;  // whole degrees, sign of the angle
    // The remainder keeps the sign of the angle, so -450 gives -45 and then 315. With d in 0 to
    // 359, each index below stays within 0 to 90.
    if (d < 0) d += 360;
    if (selector == TRIG_SINE) {
        // Sine is read as the cosine of the distance to 90 or 270 degrees: 200 degrees takes entry
        // 70, negated, -3420.
        if (d <= 90) return CosTable[90 - d];
        if (d <= 180) return CosTable[d - 90];
        if (d <= 270) return -CosTable[270 - d];
        return -CosTable[d - 270];
    }
    if (selector == TRIG_COSINE) {
        if (d <= 90) return CosTable[d];
        if (d <= 180) return -CosTable[180 - d];
        if (d <= 270) return -CosTable[d - 180];
        return CosTable[360 - d];
    }
    return selector;
}

int32_t EllipseRoot(int32_t a, int32_t b, int32_t angle) {
    // Every product is formed in 64 bits: s and c are at most 2^31 in size,
    // so target (at most 2^63) and m × m fit an unsigned 64-bit value.
    int64_t hi = a > b ? a : b;
    int64_t lo = a > b ? b : a;
    // The sine goes with a and the cosine with b, as the polar radius a × b / root needs; swapped,
    // EllipsePoint would leave the ellipse.
    int64_t s = static_cast<int64_t>(TrigLookup(TRIG_SINE, angle)) * a / 10000;
    int64_t c = static_cast<int64_t>(TrigLookup(TRIG_COSINE, angle)) * b / 10000;
    uint64_t target = static_cast<uint64_t>(s * s) + static_cast<uint64_t>(c * c);
    int64_t m = (hi + lo) / 2;
    // Half-axes 100 and 50 at 450 give target 6125 and m = 75, 87, 81, 78, 79, 78. Equal half-axes
    // skip the loop and return that length.
    while (hi - lo > 1) {
        uint64_t square = static_cast<uint64_t>(m) * static_cast<uint64_t>(m);
        if (square == target) break;
        if (target < square)
            hi = m;
        else
            lo = m;
        m = (hi + lo) / 2;
    }
    // Truncation can put target below the square of the smaller half-axis; m still stops at that
    // half-axis, so callers with nonzero half-axes can divide by it.
    return static_cast<int32_t>(m);
}

}  // namespace ppt7
