#include "imageops/draw_histogram.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "imageops/channel_counts.h"
#include "imageops/histogram_curve.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/row_kernels.h"

namespace {

using Counts = std::array<int32_t, 256>;

// Pixels packed and counted at a time (1 KiB of 4-byte pixels).
constexpr size_t kPiecePixels = 256;

int32_t Maximum(const Counts& counts) {
    int32_t maximum = 0;
    for (int32_t c : counts)
        if (c > maximum) maximum = c;
    return maximum;
}

void DrawCurve(TCanvas& canvas, const Counts& counts, float scale, TColor color) {
    canvas.Pen().Color = color;
    canvas.MoveTo(0, histogram::CurveY(counts[0], scale));
    for (int i = 1; i < 256; ++i) canvas.LineTo(i, histogram::CurveY(counts[size_t(i)], scale));
}

}  // namespace

void DrawHistogram(TImage& source, TCanvas& canvas) {
    TBitmap& bitmap = source.Picture().Bitmap();
    const int width = bitmap.Width();
    const int height = bitmap.Height();

    histogram::ChannelCounter counter(histogram::MethodFor(uint64_t(width) * uint64_t(height)));
    if (bitmap.PixelFormat() == pf24bit) {
        bitmap.SetPixelFormat(pf24bit, [&](const uint8_t* row) { counter.AddRow(row, size_t(width)); });
    } else {
        // Counted as the switch to 24 bits packs each row, a piece at a time while the piece is
        // in the first-level cache. Counting is bound by arithmetic and packing by memory: in
        // pieces this small the packing's wait for the next lines overlaps the counting.
        const pixel_rows::Convert pack = pixel_rows::Best().pack;
        bitmap.SetPixelFormat(pf24bit, {}, [&](const uint8_t* src, uint8_t* dst, size_t pixels) {
            for (size_t x = 0; x < pixels; x += kPiecePixels) {
                const size_t piece = std::min(kPiecePixels, pixels - x);
                pack(src + 4 * x, dst + 3 * x, piece);
                counter.AddRow(dst + 3 * x, piece);
            }
        });
    }
    const histogram::ChannelCounts counts = counter.Result();

    // Red, then green, then blue on top. Each scale is divided before its pen colour is set,
    // so an empty source fails on the first one with the canvas untouched.
    const std::pair<const Counts&, TColor> curves[] = {
        {counts.red, clRed}, {counts.green, clGreen}, {counts.blue, clBlue}};
    for (const auto& [channel, color] : curves)
        DrawCurve(canvas, channel, histogram::CurveScale(Maximum(channel)), color);
}
