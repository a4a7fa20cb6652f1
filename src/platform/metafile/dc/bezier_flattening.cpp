#include "platform/metafile/dc/bezier_flattening.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace metafile {

namespace {

constexpr int kFractionBits = 4;
constexpr int64_t kUnit = int64_t{1} << kFractionBits;
constexpr int kMaxHalvings = 8;

struct Fixed {
    int64_t x, y;
};
using Curve = std::array<Fixed, 4>;  // start, two control points, end

int64_t ToWhole(int64_t v) {
    return (v + kUnit / 2) >> kFractionBits;  // to the nearest, halves up
}

// The middle of two points, rounded as the player rounds it: half up, then toward zero.
Fixed Middle(Fixed a, Fixed b) {
    return {(a.x + b.x + 1) / 2, (a.y + b.y + 1) / 2};
}

// Whether a control point's coordinate along the chord's main axis leaves the curve drawable as
// its chord. The player's test, one-sided where the chord runs backward: a control point at or
// past the start is then refused.
bool Between(int64_t start, int64_t control, int64_t end) {
    return control < start ? control >= end : control <= end;
}

// Whether the curve may be drawn as its chord: both control points between the ends along the
// chord's longer axis and within a unit of the chord across it, measured with the chord's slope
// as a whole number of sixteenths per unit.
bool FlatEnough(const Curve& c) {
    const bool mostlyAcross = std::llabs(c[3].y - c[0].y) <= std::llabs(c[3].x - c[0].x);
    const auto along = [&](Fixed p) { return mostlyAcross ? p.x : p.y; };
    const auto aside = [&](Fixed p) { return mostlyAcross ? p.y : p.x; };
    const auto between = [&](Fixed p) { return Between(along(c[0]), along(p), along(c[3])); };
    if (!between(c[1]) || !between(c[2])) return false;
    const int64_t length = ToWhole(along(c[3]) - along(c[0]));
    if (length == 0) return true;
    const int64_t slope = (aside(c[3]) - aside(c[0])) / length;
    const auto nearChord = [&](Fixed p) {
        return std::llabs(aside(p) - aside(c[0]) - slope * ToWhole(along(p) - along(c[0]))) <= kUnit;
    };
    return nearChord(c[1]) && nearChord(c[2]);
}

void Flatten(const Curve& c, int halvingsLeft, std::vector<QPoint>& out) {
    if (halvingsLeft == 0 || FlatEnough(c)) {
        out.emplace_back(int(ToWhole(c[3].x)), int(ToWhole(c[3].y)));
        return;
    }
    // de Casteljau at one half, each middle rounded.
    const Fixed controls = Middle(c[1], c[2]);
    const Fixed r2 = Middle(c[2], c[3]);
    const Fixed r1 = Middle(controls, r2);
    const Fixed l1 = Middle(c[0], c[1]);
    const Fixed l2 = Middle(l1, controls);
    const Fixed split = Middle(l2, r1);
    Flatten({c[0], l1, l2, split}, halvingsLeft - 1, out);
    Flatten({split, r1, r2, c[3]}, halvingsLeft - 1, out);
}

}  // namespace

std::optional<QPoint> WholePoint(QPointF p) {
    if (!(std::fabs(p.x()) <= kMaxBezierCoordinate && std::fabs(p.y()) <= kMaxBezierCoordinate))
        return std::nullopt;
    return QPoint(int(std::floor(p.x() + 0.5)), int(std::floor(p.y() + 0.5)));
}

std::vector<QPoint> FlattenBeziers(std::span<const QPoint> points) {
    std::vector<QPoint> out;
    if (points.size() < 4 || (points.size() - 1) % 3 != 0) return out;
    for (const QPoint& p : points)
        if (std::abs(p.x()) > kMaxBezierCoordinate || std::abs(p.y()) > kMaxBezierCoordinate) return out;
    const auto fixed = [](QPoint p) { return Fixed{int64_t{p.x()} * kUnit, int64_t{p.y()} * kUnit}; };
    out.push_back(points[0]);
    for (size_t i = 0; i + 3 < points.size(); i += 3)
        Flatten({fixed(points[i]), fixed(points[i + 1]), fixed(points[i + 2]), fixed(points[i + 3])},
                kMaxHalvings, out);
    return out;
}

}  // namespace metafile
