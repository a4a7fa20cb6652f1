#include "platform/metafile/canvas/pixel_lines.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace metafile {
namespace {

// One-pixel lines, drawn pixel by pixel as the system draws them: Bresenham steps from each
// segment's first point, its last point left out (the next segment starts there), and where the
// line passes midway between two pixels, the one the system takes for that octant. Qt's own
// one-pixel lines run some directions from the other end and settle those ties otherwise.
template <class Visit>
void ForEachLinePixel(QPoint from, QPoint to, Visit&& visit) {
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int adx = std::abs(dx), ady = std::abs(dy);
    // Octants 1 to 8 clockwise from east, y down; the system breaks ties upward in 3, 5, 6, 8.
    const int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                              : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
    const int bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const bool xMajor = octant == 1 || octant == 4 || octant == 5 || octant == 8;
    const int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const QPoint majorStep = xMajor ? QPoint(dx > 0 ? 1 : -1, 0) : QPoint(0, dy > 0 ? 1 : -1);
    const QPoint minorStep = xMajor ? QPoint(0, dy > 0 ? 1 : -1) : QPoint(dx > 0 ? 1 : -1, 0);
    QPoint at = from;
    int err = 2 * minor - major;
    for (int n = 0; n < major; ++n) {
        visit(at);
        if (err + bias > 0) {
            at += minorStep;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        at += majorStep;
    }
}

// A one-pixel pen's dash pattern as runs of whole pixels, on and off in turn; none for a solid
// pen. At most as many runs as an extended pen may have dash entries.
struct PixelRuns {
    std::array<int, 16> runs{};
    size_t count = 0;
};

// None when the runs are not whole pixels (user dashes mapped to fractions) or too many, which
// Qt dashes instead.
std::optional<PixelRuns> PixelDashes(const OutputPen& pen) {
    PixelRuns dashes;
    if (pen.style == Qt::SolidLine) return dashes;
    if (pen.style != Qt::CustomDashLine || pen.dashes.isEmpty() || pen.dashes.size() % 2 ||
        size_t(pen.dashes.size()) > dashes.runs.size())
        return std::nullopt;
    for (qreal v : pen.dashes) {
        if (!(v >= 1 && v <= 1 << 16) || v != std::floor(v)) return std::nullopt;
        dashes.runs[dashes.count++] = int(v);
    }
    return dashes;
}

// A path of straight lines between whole-pixel points, as drawn pixel by pixel: the path itself,
// or for a curved one (dashed ones only: solid curves are Qt's) the lines between the whole
// pixels nearest to its flattened points. None when a point is not on a whole pixel or lies
// too far out, or the lines hold more pixels than are worth drawing one by one.
std::optional<QPainterPath> PixelLines(const QPainterPath& path, bool dashed) {
    constexpr double kLimit = 1 << 20;  // keeps the error terms well within int
    constexpr qint64 kMaxLinePixels = qint64{1} << 20;
    QPainterPath lines;
    bool curved = false;
    for (int i = 0; i < path.elementCount(); ++i) curved = curved || path.elementAt(i).isCurveTo();
    if (curved && !dashed) return std::nullopt;
    if (curved) {
        for (const QPolygonF& flat : path.toSubpathPolygons()) {
            for (qsizetype k = 0; k < flat.size(); ++k) {
                const QPointF p(std::floor(flat[k].x() + 0.5), std::floor(flat[k].y() + 0.5));
                if (k == 0)
                    lines.moveTo(p);
                else
                    lines.lineTo(p);
            }
        }
    }
    const QPainterPath& checked = curved ? lines : path;
    QPoint current;
    qint64 total = 0;
    for (int i = 0; i < checked.elementCount(); ++i) {
        const QPainterPath::Element e = checked.elementAt(i);
        if (!(std::fabs(e.x) < kLimit && std::fabs(e.y) < kLimit)) return std::nullopt;
        const QPoint p(int(std::lround(e.x)), int(std::lround(e.y)));
        if (std::fabs(e.x - p.x()) > 1e-6 || std::fabs(e.y - p.y()) > 1e-6) return std::nullopt;
        if (e.isLineTo()) {
            total += std::max(std::abs(p.x() - current.x()), std::abs(p.y() - current.y()));
            if (total > kMaxLinePixels) return std::nullopt;
        }
        current = p;
    }
    return curved ? lines : path;
}

// Visits the pixels of `lines` (PixelLines) in order, each with whether it is on: dashed by
// `dashes` (runs of pixels, on and off in turn; none for solid). The pattern runs on along a
// figure's segments, corners included, and starts again with each figure.
template <class Visit>
void ForEachPathPixel(const QPainterPath& lines, const PixelRuns& dashes, Visit&& visit) {
    QPoint current;
    size_t run = 0;  // the dash run the next pixel belongs to, and what is left of it
    int left = 0;
    for (int i = 0; i < lines.elementCount(); ++i) {
        const QPainterPath::Element e = lines.elementAt(i);
        const QPoint p(int(std::lround(e.x)), int(std::lround(e.y)));
        if (e.isMoveTo()) {
            run = 0;
            left = dashes.runs[0];
        } else if (dashes.count == 0) {
            ForEachLinePixel(current, p, [&](QPoint at) { visit(at, true); });
        } else {
            ForEachLinePixel(current, p, [&](QPoint at) {
                visit(at, run % 2 == 0);
                if (--left == 0) {
                    run = run + 1 == dashes.count ? 0 : run + 1;
                    left = dashes.runs[run];
                }
            });
        }
        current = p;
    }
}

}  // namespace

bool WriteLinePixels(const PixelRows& rows, const QRect& area, const QPainterPath& path, const OutputPen& pen,
                     QColor color, std::optional<QColor> gap) {
    const std::optional<PixelRuns> dashes = PixelDashes(pen);
    if (!dashes) return false;
    const std::optional<QPainterPath> lines = PixelLines(path, dashes->count > 0);
    if (!lines) return false;
    if (area.isEmpty()) return true;
    const QRgb on = color.rgb(), off = gap ? gap->rgb() : 0;
    const bool gaps = gap.has_value();
    const unsigned width = unsigned(area.width()), height = unsigned(area.height());
    const int left = area.left(), top = area.top();
    ForEachPathPixel(*lines, *dashes, [&](QPoint p, bool isOn) {
        if ((!isOn && !gaps) || unsigned(p.x() - left) >= width || unsigned(p.y() - top) >= height) return;
        const QRgb rgb = isOn ? on : off;
        uchar* row = rows.bits + qsizetype(p.y()) * rows.bytesPerLine;
        if (rows.rgb32) {
            reinterpret_cast<QRgb*>(row)[p.x()] = rgb;
        } else {
            uchar* px = row + 3 * qsizetype(p.x());
            px[0] = uchar(qBlue(rgb));
            px[1] = uchar(qGreen(rgb));
            px[2] = uchar(qRed(rgb));
        }
    });
    return true;
}

std::optional<QRect> ClipRectangle(const QPainterPath& path) {
    const QRectF bounds = path.boundingRect();
    if (path.elementCount() == 0 || bounds.isEmpty()) return std::nullopt;
    double twiceArea = 0;
    QPointF previous = path.elementAt(0);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() || (e.isMoveTo() && i > 0)) return std::nullopt;
        if ((e.x != bounds.left() && e.x != bounds.right()) ||
            (e.y != bounds.top() && e.y != bounds.bottom()))
            return std::nullopt;
        twiceArea += previous.x() * e.y - e.x * previous.y();
        previous = e;
    }
    const QPointF first = path.elementAt(0);
    twiceArea += previous.x() * first.y() - first.x() * previous.y();
    if (std::fabs(std::fabs(twiceArea) - 2 * bounds.width() * bounds.height()) >
        1e-6 * bounds.width() * bounds.height())
        return std::nullopt;
    // The first pixel whose centre is at or past an edge.
    int edges[4];
    const double at[4] = {bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
    for (int k = 0; k < 4; ++k) {
        const double centre = at[k] - 0.5;
        if (!(std::fabs(centre) < 1 << 24) || std::fabs(centre - std::round(centre)) < 1.0 / 256)
            return std::nullopt;
        edges[k] = int(std::ceil(centre));
    }
    return QRect(QPoint(edges[0], edges[1]), QPoint(edges[2] - 1, edges[3] - 1));
}

}  // namespace metafile
