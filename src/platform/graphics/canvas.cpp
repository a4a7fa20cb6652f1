/*
 * Writes the pen's colour straight into the bitmap's rows, clipping pixel by pixel, and gives
 * whole graphics a rectangle to draw themselves into.
 */
#include "platform/graphics/canvas.h"

#include <cstdlib>

#include "platform/graphics/bitmap.h"

void TCanvas::PutPixel(int x, int y, TColor color) {
    if (x < 0 || y < 0 || x >= bitmap_.Width() || y >= bitmap_.Height()) return;
    uint8_t* p = bitmap_.ScanLine(y) + size_t(x) * size_t(TBitmap::BytesPerPixel(bitmap_.PixelFormat()));
    p[0] = BlueOf(color);
    p[1] = GreenOf(color);
    p[2] = RedOf(color);
}

void TCanvas::LineTo(int x, int y) {
    // Bresenham from the current position; the end point is left out.
    int64_t x0 = penPos_.X, y0 = penPos_.Y;
    // In 64 bits the differences between far-apart int coordinates cannot overflow.
    const int64_t dx = std::llabs(int64_t(x) - x0), dy = -std::llabs(int64_t(y) - y0);
    const int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    // From (0, 0) to (3, 1) err starts at 3 - 1 = 2, and the pixels set are (0, 0), (1, 0) and (2,
    // 1).
    int64_t err = dx + dy;
    while (x0 != x || y0 != y) {
        PutPixel(int(x0), int(y0), pen_.Color);
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    penPos_ = {x, y};
    // PutPixel reports nothing, so the whole line counts as one change.
    bitmap_.NotifyChanged();
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    graphic->Draw(*this, TRect{x, y, x + graphic->Width(), y + graphic->Height()});
}
