// Floating values that a file controls (coordinates after a transform, areas, font sizes)
// turned into integers. A plain cast of a value outside the integer's range is undefined, so
// every such conversion in the player goes through SaturatingCast.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace metafile {

// `value` truncated toward zero as a cast would, held to T's range: past either end it gives
// that end (infinities included), and NaN gives 0.
template <std::integral T>
T SaturatingCast(double value) {
    if (std::isnan(value)) return 0;
    // 2^digits is the first whole number above T's maximum and is exact in a double; for a
    // signed T, -2^digits is its minimum.
    const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    const double whole = std::trunc(value);
    if (whole >= above) return std::numeric_limits<T>::max();
    if (whole < (std::numeric_limits<T>::is_signed ? -above : 0.0)) return std::numeric_limits<T>::min();
    return T(whole);
}

}  // namespace metafile
