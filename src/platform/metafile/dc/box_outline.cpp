#include "platform/metafile/dc/box_outline.h"

#include <QList>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

namespace metafile {

QPolygon RoundBoxRing(const QRect& b, QSize corner) {
    const int cw = std::clamp(corner.width(), 1, b.width()), ch = std::clamp(corner.height(), 1, b.height());
    const double cx = (cw - 1) / 2.0, cy = (ch - 1) / 2.0;
    const double rx = std::max(cx, 0.5), ry = std::max(cy, 0.5);
    // The quarters counter-clockwise from the top-right one. Each runs monotonically, so the
    // order within it is that of its pixels' coordinates; its pixels come in three runs, each
    // already in that order or its reverse: the columns', the rows' and a straight edge's. The
    // top edge ends the top-right quarter, the left edge the top-left one, the bottom edge the
    // bottom-left one and the right edge the bottom-right one.
    enum Run { kColumns, kRows, kEdge };
    std::array<std::array<std::vector<QPoint>, 3>, 4> quarters;
    Run run = kColumns;
    // A pixel of the corner ellipse (in its own box 0..cw-1, 0..ch-1) on the box: the half it
    // lies in decides the corner; one on the centre line belongs to both halves.
    const auto place = [&](int x, int y) {
        for (const int sx : {-1, 1}) {
            if ((sx < 0 && x > cx) || (sx > 0 && x < cx)) continue;
            for (const int sy : {-1, 1}) {
                if ((sy < 0 && y > cy) || (sy > 0 && y < cy)) continue;
                const QPoint p(sx < 0 ? b.left() + x : b.right() - (cw - 1 - x),
                               sy < 0 ? b.top() + y : b.bottom() - (ch - 1 - y));
                quarters[sy < 0 ? (sx > 0 ? 0 : 1) : (sx < 0 ? 2 : 3)][run].push_back(p);
            }
        }
    };
    // The nearest pixel; where the curve passes within a 64th of a pixel of midway between two,
    // the one nearer the centre `c`, as the system takes it.
    const auto nearest = [](double v, double c) {
        const double below = std::floor(v);
        if (std::fabs(v - below - 0.5) < 1.0 / 64) return int(c < v ? below : below + 1);
        return int(std::floor(v + 0.5));
    };
    for (int x = 0; x < cw; ++x) {
        const double d = (x - cx) / rx, h = ry * std::sqrt(std::max(0.0, 1 - d * d));
        place(x, nearest(cy - h, cy));
        place(x, nearest(cy + h, cy));
    }
    run = kRows;
    for (int y = 0; y < ch; ++y) {
        const double d = (y - cy) / ry, w = rx * std::sqrt(std::max(0.0, 1 - d * d));
        place(nearest(cx - w, cx), y);
        place(nearest(cx + w, cx), y);
    }
    // The straight edges between the corners' centres.
    for (int x = b.left() + int(std::ceil(cx)); x <= b.right() - cw + 1 + int(std::floor(cx)); ++x) {
        quarters[0][kEdge].emplace_back(x, b.top());
        quarters[2][kEdge].emplace_back(x, b.bottom());
    }
    for (int y = b.top() + int(std::ceil(cy)); y <= b.bottom() - ch + 1 + int(std::floor(cy)); ++y) {
        quarters[1][kEdge].emplace_back(b.left(), y);
        quarters[3][kEdge].emplace_back(b.right(), y);
    }
    // Top-right: up, then leftward; top-left: leftward, then down; bottom-left: down, then
    // rightward; bottom-right: rightward, then up.
    const auto key = [](int quarter, QPoint p) {
        switch (quarter) {
            case 0:
                return std::pair(-p.y(), -p.x());
            case 1:
                return std::pair(-p.x(), p.y());
            case 2:
                return std::pair(p.y(), p.x());
            default:
                return std::pair(p.x(), -p.y());
        }
    };
    QList<QPoint> ring;
    std::vector<QPoint> merged, next;
    for (int q = 0; q < 4; ++q) {
        const auto before = [&](QPoint p, QPoint o) { return key(q, p) < key(q, o); };
        merged.clear();
        for (std::vector<QPoint>& pixels : quarters[size_t(q)]) {
            if (pixels.size() > 1 && before(pixels.back(), pixels.front()))
                std::reverse(pixels.begin(), pixels.end());
            next.clear();
            std::merge(merged.begin(), merged.end(), pixels.begin(), pixels.end(), std::back_inserter(next),
                       before);
            merged.swap(next);
        }
        for (const QPoint& p : merged)
            if (ring.isEmpty() || ring.back() != p) ring.append(p);
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.removeLast();
    return QPolygon(ring);
}

std::optional<QPainterPath> RowSpans(const QPolygon& ring, const QRect& box) {
    std::vector<std::pair<int, int>> spans(size_t(box.height()), {INT_MAX, INT_MIN});
    for (const QPoint& p : ring) {
        if (!box.contains(p)) return std::nullopt;
        auto& [first, last] = spans[size_t(p.y() - box.top())];
        first = std::min(first, p.x());
        last = std::max(last, p.x());
    }
    QPolygonF outline;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        const int first = spans[size_t(y - box.top())].first;
        if (first == INT_MAX) return std::nullopt;
        outline << QPointF(first, y) << QPointF(first, y + 1);
    }
    for (int y = box.bottom(); y >= box.top(); --y) {
        const int last = spans[size_t(y - box.top())].second;
        outline << QPointF(last + 1, y + 1) << QPointF(last + 1, y);
    }
    QPainterPath path;
    path.addPolygon(outline);
    path.closeSubpath();
    return path;
}

}  // namespace metafile
