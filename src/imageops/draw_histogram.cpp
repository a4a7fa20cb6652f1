#include "imageops/draw_histogram.h"

#include <array>
#include <cstdint>
#include <utility>

#include "imageops/channel_counts.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

using Counts = std::array<int32_t, 256>;

int32_t Maximum(const Counts& counts) {
    int32_t maximum = 0;
    for (int32_t c : counts)
        if (c > maximum) maximum = c;
    return maximum;
}

// The scale is divided in long double (the x87 80-bit format on x86-64) and only then rounded
// to float: a float or double division gives other curves (maximum 10: y(5) = 128, not 127).
// A division by zero is a failure, never an infinity; it is checked here rather than left to
// the FPU's exception flags.
float ScaleFor(int32_t maximum) {
    if (maximum == 0) throw EZeroDivide();
    return float(256.0L / static_cast<long double>(maximum));
}

// count (31 bits) times scale (24 bits) and the difference from 256 fit the 64-bit significand
// of long double, so nothing is rounded before the cut toward zero.
int CurveY(int32_t count, float scale) {
    return int(256.0L - static_cast<long double>(count) * static_cast<long double>(scale));
}

void DrawCurve(TCanvas& canvas, const Counts& counts, float scale, TColor colour) {
    canvas.Pen().Color = colour;
    canvas.MoveTo(0, CurveY(counts[0], scale));
    for (int i = 1; i < 256; ++i) canvas.LineTo(i, CurveY(counts[size_t(i)], scale));
}

}  // namespace

void DrawHistogram(TImage& source, TCanvas& canvas) {
    TBitmap& bitmap = source.Picture().Bitmap();
    bitmap.SetPixelFormat(pf24bit);
    const int width = source.Picture().Width();
    const int height = source.Picture().Height();

    histogram::ChannelCounts counts;
    if (width > 0 && height > 0) {
        histogram::ChannelCounter counter(histogram::MethodFor(uint64_t(width) * uint64_t(height)));
        for (int r = 0; r < height; ++r) counter.AddRow(bitmap.ScanLine(r), size_t(width));
        counts = counter.Result();
    }

    // Red, then green, then blue on top. Each scale is divided before its pen colour is set,
    // so an empty source fails on the first one with the canvas untouched.
    const std::pair<const Counts&, TColor> curves[] = {
        {counts.red, clRed}, {counts.green, clGreen}, {counts.blue, clBlue}};
    for (const auto& [channel, colour] : curves) DrawCurve(canvas, channel, ScaleFor(Maximum(channel)), colour);
}
