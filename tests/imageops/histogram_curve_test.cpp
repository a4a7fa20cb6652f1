#include "imageops/histogram_curve.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/failures/failures.h"

namespace {

using histogram::CurveScale;
using histogram::CurveY;

TEST(HistogramCurve, HeightsOfTheKnownTable) {
    struct Row {
        int32_t maximum, count, y;
    };
    const Row rows[] = {
        {1, 1, 0},        {1, 0, 256}, {3, 1, 170},
        {3, 2, 85},       {7, 3, 146}, {10, 5, 127},  // wholly in double: 128
        {100, 50, 128},                               // a scale kept in double: 127
        {1000, 500, 127},                             // wholly in double: 128
    };
    for (const Row& r : rows)
        EXPECT_EQ(CurveY(r.count, CurveScale(r.maximum)), r.y) << r.count << " of " << r.maximum;
}

// The float nearest 256 / maximum, worked out in exact rationals. For these maxima a double
// division rounds once to double and again to float, and lands one float step away.
TEST(HistogramCurve, ScaleIsTheExtendedQuotientRoundedOnceToFloat) {
    struct Row {
        int32_t maximum;
        float scale;
    };
    const Row rows[] = {
        {1, 256.0f},
        {3, 0x1.555556p+6f},   // 85.33333587646484
        {10, 0x1.99999ap+4f},  // 25.600000381469727
        {846731599, 0x1.44a252p-22f},
        {939524103, 0x1.24924ap-22f},
        {1614112203, 0x1.5497e2p-23f},
    };
    for (const Row& r : rows) EXPECT_EQ(CurveScale(r.maximum), r.scale) << r.maximum;
}

// y by whole-number arithmetic: the whole part of 256 - 256 * count / maximum, except that a
// whole result other than 0 and 256 comes out one less when the float scale lies above
// 256 / maximum (the product and the difference being exact, it falls just below the whole
// number). The whole part is right as long as 1 / maximum exceeds the scale's error times the
// count, i.e. for maxima below 2^16; whole results are right for any maximum.
int64_t WholeNumberY(int64_t m, int64_t c, float scale) {
    if ((256 * c) % m != 0) return 256 - (256 * c + m - 1) / m;
    const int64_t whole = 256 - 256 * c / m;
    // scale * m is exact in long double (24 + 31 bits).
    const bool scaleAbove = static_cast<long double>(scale) * static_cast<long double>(m) > 256.0L;
    return whole != 0 && whole != 256 && scaleAbove ? whole - 1 : whole;
}

TEST(HistogramCurve, EveryCountOfSmallMaximaAgreesWithWholeNumberArithmetic) {
    for (int64_t m = 1; m <= 2000; ++m) {
        const float scale = CurveScale(int32_t(m));
        for (int64_t c = 0; c <= m; ++c)
            ASSERT_EQ(CurveY(int32_t(c), scale), WholeNumberY(m, c, scale)) << c << " of " << m;
    }
}

// Large counts whose product with the scale needs more than double's 53 bits: rounded to
// double, it lands on the whole number and y comes out one too high.
TEST(HistogramCurve, LargeCountsKeepTheWholeProduct) {
    struct Row {
        int32_t maximum, count;
    };
    const Row rows[] = {{2146435328, 8384513},
                        {1636402000, 102275125},
                        {1424216128, 22253377},
                        {1343041416, 167880177},
                        {1235045764, 308761441}};
    for (const Row& r : rows) {
        const float scale = CurveScale(r.maximum);
        EXPECT_EQ(CurveY(r.count, scale), WholeNumberY(r.maximum, r.count, scale))
            << r.count << " of " << r.maximum;
    }
}

TEST(HistogramCurve, MaximumReachesTheTopAndZeroTheBottomUpToTheLargestCount) {
    for (int32_t m : {1, 2, 3, 255, 256, 257, 65535, 65536, 16777215, 16777217, 846731599, 2147483647}) {
        const float scale = CurveScale(m);
        EXPECT_EQ(CurveY(m, scale), 0) << m;
        EXPECT_EQ(CurveY(0, scale), 256) << m;
        EXPECT_LE(CurveY(m, scale), CurveY(m - 1, scale)) << m;
    }
}

TEST(HistogramCurve, ZeroMaximumIsADivisionByZeroFailure) {
    try {
        CurveScale(0);
        ADD_FAILURE() << "no failure";
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), "Floating point division by zero");
    }
}

}  // namespace
