// The arithmetic of a histogram curve: where count(i) lands on the 257-row target.
#pragma once

#include <cstdint>

namespace histogram {

// 256 / maximum, divided in the 80-bit extended format (long double on x86-64) and only then
// rounded to float. A float or a double division gives another scale for some maxima (the
// double one, rounded twice, for 846,731,599 for instance), and a scale kept in double gives
// other curves. Throws EZeroDivide for a maximum of 0: checked here, not left to the FPU's
// exception flags.
float CurveScale(int32_t maximum);

// trunc(256 - count * scale). The count (31 bits) times the scale (24 bits), and the
// difference from 256, fit the 64-bit significand of long double, so nothing is rounded
// before the cut toward zero.
int CurveY(int32_t count, float scale);

}  // namespace histogram
