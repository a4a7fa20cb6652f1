/*
 * Combines the mapping mode, window, viewport and world transform into one matrix. LogicalToOutput
 * computes it afresh from the stored values on each call, so the plain setters may come in any
 * order. The scaling calls depend on order: they multiply the extent set at that moment.
 */
#include "platform/metafile/page_mapping.h"

#include <algorithm>
#include <cmath>

namespace metafile {

QTransform PageMapping::LogicalToOutput(const QTransform& deviceToOutput, QSizeF pixelsPerMm) const {
    double sx = 1, sy = 1;
    switch (mapMode_) {
        // Fixed modes: a logical unit is a physical length; y grows upward.
        case MM_LOMETRIC:
            sx = 0.1;
            sy = -0.1;
            break;
        case MM_HIMETRIC:
            sx = 0.01;
            sy = -0.01;
            break;
        case MM_LOENGLISH:
            sx = 0.254;
            sy = -0.254;
            break;
        case MM_HIENGLISH:
            sx = 0.0254;
            sy = -0.0254;
            break;
        case MM_TWIPS:
            sx = 25.4 / 1440;
            sy = -25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            // A zero window extent counts as 1, so the division below stays defined.
            const double wx = windowExt_.width() != 0 ? windowExt_.width() : 1;
            const double wy = windowExt_.height() != 0 ? windowExt_.height() : 1;
            sx = viewportExt_.width() / wx;
            sy = viewportExt_.height() / wy;
            if (mapMode_ == MM_ISOTROPIC) {
                // One unit is as long both ways: the smaller scale wins, signs stay.
                const double m = std::min(std::fabs(sx), std::fabs(sy));
                // Scales of 2 and -3 become 2 and -2.
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
    }
    // The fixed modes' scales are millimetres per unit and still need the device's resolution. The
    // range test relies on the order of MapMode.
    if (mapMode_ >= MM_LOMETRIC && mapMode_ <= MM_TWIPS) {
        sx *= pixelsPerMm.width();
        sy *= pixelsPerMm.height();
    }
    // The window origin lands on the viewport origin: x becomes (x - windowOrg_.x()) * sx +
    // viewportOrg_.x().
    const QTransform page(sx, 0, 0, sy, viewportOrg_.x() - windowOrg_.x() * sx,
                          viewportOrg_.y() - windowOrg_.y() * sy);
    // Qt applies the left factor first: world, page, then device.
    return world_ * page * deviceToOutput;
}

void PageMapping::SetMapMode(uint32_t mode) {
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) mapMode_ = int(mode);
}

namespace {

void ScaleExtent(QSizeF& extent, double xNum, double xDen, double yNum, double yDen) {
    if (xDen == 0 || yDen == 0) return;
    // A width of 100 scaled by 3 over 2 becomes 150; fractions are kept.
    extent = QSizeF(extent.width() * xNum / xDen, extent.height() * yNum / yDen);
}

}  // namespace

void PageMapping::ScaleWindowExt(double xNum, double xDen, double yNum, double yDen) {
    ScaleExtent(windowExt_, xNum, xDen, yNum, yDen);
}

void PageMapping::ScaleViewportExt(double xNum, double xDen, double yNum, double yDen) {
    ScaleExtent(viewportExt_, xNum, xDen, yNum, yDen);
}

}  // namespace metafile
