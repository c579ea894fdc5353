// Integer trigonometry: the cosine table, TrigLookup and EllipseRoot.
#include <gtest/gtest.h>

#include <cstdint>

#include "drawing/trig.h"

namespace ppt7 {
namespace {

TEST(CosTable, HoldsTruncatedCosinesOfWholeDegrees) {
    struct Row {
        int degree;
        int32_t value;
    };
    const Row rows[] = {{0, 10000}, {1, 9998}, {2, 9993}, {30, 8660}, {45, 7071},
                        {60, 5000}, {89, 174}, {90, 0},   {10, 9848}, {75, 2588}};
    for (const Row& row : rows) EXPECT_EQ(CosTable[row.degree], row.value) << "degree " << row.degree;
    for (int i = 1; i <= 90; ++i) EXPECT_LT(CosTable[i], CosTable[i - 1]) << "the table falls at " << i;
}

TEST(TrigLookup, SineAndCosineOverTheWholeTurn) {
    struct Case {
        int32_t selector, angle, expected;
    };
    const Case cases[] = {
        {0, 300, 5000},     // sin 30
        {1, 1800, -10000},  // cos 180
        {0, -15, -174},     // -1.5 degrees: the tenths go first, then -1 degree
        {1, 5, 10000},      // half a degree is dropped
        {0, 2700, -10000},  // sin 270
        {0, 0, 0},
        {0, 900, 10000},
        {0, 1800, 0},
        {0, 1200, 8660},   // second quadrant: sin 120 = sin 60
        {0, 2100, -5000},  // third quadrant
        {0, 3300, -5000},  // fourth quadrant
        {1, 0, 10000},
        {1, 600, 5000},
        {1, 900, 0},
        {1, 1200, -5000},  // second quadrant
        {1, 2400, -5000},  // third quadrant
        {1, 2700, 0},
        {1, 3000, 5000},             // fourth quadrant
        {1, 3599, 9998},             // 359 degrees
        {0, 3600 + 300, 5000},       // beyond one turn
        {1, -3600 * 5 - 600, 5000},  // several turns below zero
        {0, -900, -10000},
        {1, INT32_MIN, 1045},  // any 32-bit angle: -214748364 degrees is 276
        {0, INT32_MAX, 9945},  // 214748364 degrees is 84
        {7, 1234, 7},          // any other selector is the result
        {-3, 0, -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrigLookup(c.selector, c.angle), c.expected) << "selector " << c.selector << " angle " << c.angle;
}

TEST(TrigLookup, SineSquaredPlusCosineSquaredStaysNearOne) {
    for (int32_t angle = -3600; angle <= 7200; angle += 10) {
        const int64_t s = TrigLookup(0, angle), c = TrigLookup(1, angle);
        const int64_t sum = s * s + c * c;
        EXPECT_LE(sum, 100000000) << angle;
        EXPECT_GE(sum, 99960000) << angle;  // truncation only loses a little
    }
}

TEST(EllipseRoot, BisectsBetweenTheHalfAxes) {
    struct Case {
        int32_t a, b, angle, expected;
    };
    const Case cases[] = {
        {100, 100, 0, 100},                                             // a circle: the root is the radius at any angle
        {100, 100, 450, 100}, {100, 100, 2345, 100}, {100, 50, 0, 50},  // the root equals the smaller half-axis
        {100, 50, 900, 99},                                             // equals the larger one: one less
        {100, 50, 2700, 99},  {50, 100, 0, 99},                         // the half-axes swapped
        {50, 100, 900, 50},   {300, 400, 450, 352},                     // s = 212, c = 282: the root of 124468 is 352.8
        {0, 0, 450, 0},       {1, 1, 300, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EllipseRoot(c.a, c.b, c.angle), c.expected) << c.a << ", " << c.b << " at " << c.angle;
}

TEST(EllipseRoot, NeverReturnsTheLargerHalfAxisOfAnEllipse) {
    for (int32_t angle = 0; angle < 3600; angle += 50) {
        const int32_t root = EllipseRoot(1000, 200, angle);
        EXPECT_LT(root, 1000) << angle;
        EXPECT_GE(root, 200) << angle;
    }
}

TEST(EllipseRoot, HugeHalfAxesDoNotOverflow) {
    // The squares reach 2^62: they must be formed in 64 bits.
    const int32_t big = INT32_MAX;
    EXPECT_EQ(EllipseRoot(big, big, 450), big);
    const int32_t root = EllipseRoot(big, big / 2, 900);
    EXPECT_EQ(root, big - 1);
    const int32_t diagonal = EllipseRoot(big, big / 2, 450);
    EXPECT_GT(diagonal, big / 2);
    EXPECT_LT(diagonal, big);
}

}  // namespace
}  // namespace ppt7
