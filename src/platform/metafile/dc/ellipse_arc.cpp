#include "platform/metafile/dc/ellipse_arc.h"

#include <cstdint>

namespace metafile {

namespace {

// The pixels of the quarter of a `width` × `height` ellipse right of and below its centre, from
// its rightmost pixel on the middle row down to the bottom, each a step from the last (the
// midpoint walk of an ellipse whose axes end on pixels, exact in integers), relative to the
// centre (width / 2, height / 2).
std::vector<QPoint> QuarterPixels(int width, int height) {
    const int64_t a = width - 1, b = height - 1;
    const int64_t stepX = 8 * b * b, stepY = 8 * a * a;
    int64_t dx = 4 * b * b * (1 - a), dy = 4 * a * a * (1 + b % 2);
    int64_t err = dx + dy + a * a * (b % 2);
    int x = int(a), y = height / 2;
    std::vector<QPoint> quarter;
    while (x >= width / 2) {
        const int64_t twice = 2 * err;
        quarter.emplace_back(x - width / 2, y - height / 2);
        if (twice >= dx) {
            --x;
            dx += stepX;
            err += dx;
        }
        if (twice <= dy) {
            ++y;
            dy += stepY;
            err += dy;
        }
    }
    return quarter;
}

// Where the radial through `p` (y up) cuts the ellipse, as an index into the four quarters
// walked counter-clockwise from the right, each `quarter.size()` pixels long: the player's own
// comparisons, which settle a pixel exactly on the radial one way in the first and fourth
// quarters and the other way in the second and third.
int64_t RadialIndex(const std::vector<QPoint>& quarter, int64_t x, int64_t y) {
    const int64_t n = int64_t(quarter.size());
    int64_t i = 0;
    // In the quarter's own pixels (y down below the centre), the first pixel past the radial.
    const auto past = [&](auto reached) {
        while (i < n && !reached(int64_t(quarter[size_t(i)].x()), int64_t(quarter[size_t(i)].y()))) ++i;
        return i;
    };
    if (y >= 0) {
        if (x >= 0) return past([&](int64_t qx, int64_t qy) { return qx * y <= qy * x; });
        return 2 * n - past([&](int64_t qx, int64_t qy) { return qx * y < qy * -x; });
    }
    if (x >= 0) return 4 * n - past([&](int64_t qx, int64_t qy) { return qx * -y <= qy * x; });
    return 2 * n + past([&](int64_t qx, int64_t qy) { return qx * -y < qy * -x; });
}

}  // namespace

std::vector<QPoint> ArcPixels(const QRect& box, QPoint start, QPoint end, bool clockwise) {
    const int width = box.width(), height = box.height();
    std::vector<QPoint> arc;
    if (width <= 0 || height <= 0 || width > kMaxArcBoxSide || height > kMaxArcBoxSide) return arc;
    const std::vector<QPoint> quarter = QuarterPixels(width, height);
    const int64_t n = int64_t(quarter.size());
    if (n == 0) return arc;
    // The walk goes counter-clockwise with y up; a clockwise arc is the same walk with y down.
    const int flip = clockwise ? 1 : -1;
    const int64_t from = RadialIndex(quarter, start.x(), int64_t(start.y()) * flip);
    int64_t to = RadialIndex(quarter, end.x(), int64_t(end.y()) * flip);
    if (to <= from) to += 4 * n;
    // The quarter's pixel placed in each quarter of the box: the centre's column and row are
    // left + width / 2 and top + height / 2 going right or down, right - 1 - width / 2 and
    // bottom - 1 - height / 2 going left or up (an even side has two middle pixels).
    const int left = box.left() + width / 2, right = box.left() + width - 1 - width / 2;
    const int top = box.top() + height / 2, bottom = box.top() + height - 1 - height / 2;
    arc.reserve(size_t(to - from));
    for (int64_t i = from; i < to; ++i) {
        const int64_t k = i % n;
        const int64_t part = (i / n) % 4;
        const QPoint q = quarter[size_t(part % 2 == 0 ? k : n - 1 - k)];
        const int x = part == 0 || part == 3 ? left + q.x() : right - q.x();
        // Quarters 0 and 1 lie above the centre on the screen for a counter-clockwise walk.
        const bool lower = (part == 0 || part == 1) == clockwise;
        const int y = lower ? top + q.y() : bottom - q.y();
        arc.emplace_back(x, y);
    }
    return arc;
}

}  // namespace metafile
