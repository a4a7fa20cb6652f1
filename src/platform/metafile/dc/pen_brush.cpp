#include "platform/metafile/dc/pen_brush.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace metafile {
namespace {

// Caps and joins are fields of every pen's style, of plain pens as of extended ones, indexed
// here by their value; a value without an entry is round, as none set is.
constexpr Qt::PenCapStyle kCaps[] = {
    Qt::RoundCap,   // PS_ENDCAP_ROUND
    Qt::SquareCap,  // PS_ENDCAP_SQUARE
    Qt::FlatCap,    // PS_ENDCAP_FLAT
};
constexpr Qt::PenJoinStyle kJoins[] = {
    Qt::RoundJoin,  // PS_JOIN_ROUND
    Qt::BevelJoin,  // PS_JOIN_BEVEL
    Qt::MiterJoin,  // PS_JOIN_MITER
};
static_assert(PS_ENDCAP_SQUARE >> 8 == 1 && PS_ENDCAP_FLAT >> 8 == 2);
static_assert(PS_JOIN_BEVEL >> 12 == 1 && PS_JOIN_MITER >> 12 == 2);

template <class Style, size_t N>
Style Pick(const Style (&table)[N], uint32_t field) {
    return field < N ? table[field] : table[0];
}

// The dash pattern of each line style, dash and gap lengths: in pixels for a cosmetic pen (a
// plain pen one pixel wide), in widths of the pen for a geometric extended one, whose dashes
// grow with it and are at least a pixel. Styles without an entry are solid.
struct DashPattern {
    uint32_t style;
    std::array<double, 6> cosmetic;
    std::array<double, 6> geometric;
    size_t count;
};
constexpr DashPattern kDashPatterns[] = {
    {PS_DASH, {18, 6}, {3, 1}, 2},
    {PS_DOT, {3, 3}, {1, 1}, 2},
    {PS_DASHDOT, {9, 6, 3, 6}, {3, 1, 1, 1}, 4},
    {PS_DASHDOTDOT, {9, 3, 3, 3, 3, 3}, {3, 1, 1, 1, 1, 1}, 6},
    {PS_ALTERNATE, {1, 1}, {1, 1}, 2},
};

// The hatch styles as Qt patterns, HS_HORIZONTAL to HS_DIAGCROSS.
constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                       Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};

// A pen's width in whole pixels as the system's player takes it: the logical points (0, 0) and
// (width, 0) mapped to the device, each rounded to the nearest pixel as every point it draws is,
// and the distance between them rounded down. So the same width can come out a pixel wider or
// narrower where the picture's offset moves the rounding.
double DeviceWidth(double width, const QTransform& logicalToOutput) {
    const QPointF from = logicalToOutput.map(QPointF(0, 0));
    const QPointF to = logicalToOutput.map(QPointF(width, 0));
    const auto pixel = [](double v) { return std::floor(v + 0.5); };
    return std::floor(std::hypot(pixel(to.x()) - pixel(from.x()), pixel(to.y()) - pixel(from.y())));
}

}  // namespace

OutputBrush TranslateBrush(const LogBrush& lb, const BrushSetting& setting) {
    OutputBrush b;
    b.kind = lb.kind;
    b.color = lb.color;
    b.pattern = lb.pattern;
    if (lb.kind != OutputBrush::Hatched) return b;
    switch (lb.hatch) {
        // The hatch styles of the enhanced format that are no pattern but a solid colour: the
        // brush's own, the text colour or the background colour at the time of drawing. A
        // dithered one is drawn solid, as every colour is exact on our output.
        case HS_SOLIDCLR:
        case HS_DITHEREDCLR:
            b.kind = OutputBrush::Solid;
            return b;
        case HS_SOLIDTEXTCLR:
        case HS_DITHEREDTEXTCLR:
            b.kind = OutputBrush::Solid;
            b.color = setting.text;
            return b;
        case HS_SOLIDBKCLR:
        case HS_DITHEREDBKCLR:
            b.kind = OutputBrush::Solid;
            b.color = setting.background;
            return b;
        default:
            break;
    }
    b.hatch = lb.hatch >= HS_HORIZONTAL && lb.hatch <= HS_DIAGCROSS ? kHatches[lb.hatch] : Qt::HorPattern;
    if (setting.opaque) b.background = setting.background;
    return b;
}

OutputPen TranslatePen(const LogPen& lp, const QTransform& logicalToOutput, double miterLimit,
                       const BrushSetting& setting) {
    OutputPen pen;
    const uint32_t style = lp.style & PS_STYLE_MASK;
    if (style == PS_NULL) {
        pen.null = true;
        return pen;
    }
    pen.color = lp.color;
    const bool geometric = (lp.style & PS_TYPE_MASK) == PS_GEOMETRIC;
    // One pixel (width 0 here) for a cosmetic pen, else the device width; a width that the
    // transform blew up is held to a size no picture needs.
    double width = lp.extended && !geometric ? 0 : DeviceWidth(lp.width, logicalToOutput);
    if (!(width > 1)) width = 0;
    width = std::min(width, 1e6);
    pen.width = width;
    pen.cap = Pick(kCaps, (lp.style & PS_ENDCAP_MASK) >> 8);
    pen.join = Pick(kJoins, (lp.style & PS_JOIN_MASK) >> 12);
    pen.pattern = lp.pattern;
    if (lp.hatch >= 0) {
        // A hatched brush paints the stroke as it paints a fill, the solid hatch styles in
        // their colour.
        const OutputBrush b = TranslateBrush(LogBrush{OutputBrush::Hatched, lp.color, lp.hatch, {}}, setting);
        pen.color = b.color;
        if (b.kind == OutputBrush::Hatched) {
            pen.hatch = b.hatch;
            pen.hatchBackground = b.background;
        }
    }
    // A one-pixel line leaves out its end pixel, as a flat cap does.
    if (width == 0) pen.cap = Qt::FlatCap;
    pen.miterLimit = miterLimit;
    // Plain pens wider than a pixel are always solid; extended geometric pens keep dashes.
    const bool dashed = width == 0 || (lp.extended && geometric);
    // PS_ALTERNATE is a style of extended cosmetic pens only; a plain pen given it draws solid.
    if (!dashed || (style == PS_ALTERNATE && !lp.extended)) return pen;
    if (style == PS_USERSTYLE) {
        // User dashes are in logical units.
        if (!lp.userDashes.empty()) {
            pen.style = Qt::CustomDashLine;
            const double scale =
                std::hypot(logicalToOutput.m11(), logicalToOutput.m12()) / std::max(width, 1.0);
            for (double v : lp.userDashes) pen.dashes.push_back(std::max(v * scale, 0.5));
            if (pen.dashes.size() % 2) pen.dashes.push_back(pen.dashes.back());
        }
        return pen;
    }
    const bool extendedGeometric = lp.extended && geometric;
    // The caps of a wide geometric pen reach half a width past each dash's ends; its dashes are
    // shortened by that much and its gaps lengthened, so that what is drawn keeps the pattern.
    const double capAllowance = extendedGeometric && width > 0 && pen.cap != Qt::FlatCap ? 1.0 : 0.0;
    for (const DashPattern& pattern : kDashPatterns) {
        if (pattern.style != style) continue;
        pen.style = Qt::CustomDashLine;
        // In the opaque background mode a one-pixel pen's gaps take the background colour.
        if (width == 0 && setting.opaque) pen.dashBackground = setting.background;
        const auto& lengths = extendedGeometric ? pattern.geometric : pattern.cosmetic;
        pen.dashes.reserve(qsizetype(pattern.count));
        for (size_t i = 0; i < pattern.count; ++i) {
            const double v = i % 2 == 0 ? lengths[i] - capAllowance : lengths[i] + capAllowance;
            pen.dashes.push_back(std::max(v, 0.5));
        }
    }
    return pen;
}

}  // namespace metafile
