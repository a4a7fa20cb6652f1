/*
 * Turns histogram counts into y positions, using one scale per curve.
 */
#include "imageops/histogram_curve.h"

#include "platform/failures/failures.h"

namespace histogram {

float CurveScale(int32_t maximum) {
    if (maximum == 0) throw EZeroDivide();
    return float(256.0L / static_cast<long double>(maximum));
}

int CurveY(int32_t count, float scale) {
    // For maximum 3 the scale rounds up: 256 - 3 * scale is about -0.0000076, cut to 0.
    return int(256.0L - static_cast<long double>(count) * static_cast<long double>(scale));
}

}  // namespace histogram
