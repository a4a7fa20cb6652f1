// PageMapping: how a drawing state maps the file's logical coordinates onto the device: the
// mapping mode, the window and viewport, and the world transform. Each value is checked where
// it is set.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace metafile {

// GDI's constants that both formats share. [MS-EMF] 2.1.21 MapMode, [MS-WMF] 2.1.1.16.
enum MapMode {
    MM_TEXT = 1,
    MM_LOMETRIC,
    MM_HIMETRIC,
    MM_LOENGLISH,
    MM_HIENGLISH,
    MM_TWIPS,
    MM_ISOTROPIC,
    MM_ANISOTROPIC
};

class PageMapping {
public:
    // Logical coordinates to output pixels, through the device's units: `deviceToOutput` maps
    // those, `pixelsPerMm` is the device's resolution (for the metric and English modes).
    // Inline: the device context asks for it in every drawing call.
    QTransform LogicalToOutput(const QTransform& deviceToOutput, QSizeF pixelsPerMm) const;

    QPointF WindowOrg() const { return windowOrg_; }
    const QTransform& World() const { return world_; }

    void SetMapMode(uint32_t mode);  // MM_TEXT … MM_ANISOTROPIC; any other leaves the mode
    void SetWindowOrg(QPointF origin) { windowOrg_ = origin; }
    void SetWindowExt(QSizeF extent) { windowExt_ = extent; }
    void SetViewportOrg(QPointF origin) { viewportOrg_ = origin; }
    void SetViewportExt(QSizeF extent) { viewportExt_ = extent; }
    // Each extent times its numerator over its denominator; a zero denominator leaves both.
    void ScaleWindowExt(double xNum, double xDen, double yNum, double yDen);
    void ScaleViewportExt(double xNum, double xDen, double yNum, double yDen);
    void SetWorldTransform(const QTransform& world) { world_ = world; }

private:
    int mapMode_ = MM_TEXT;
    QPointF windowOrg_, viewportOrg_;
    QSizeF windowExt_{1, 1}, viewportExt_{1, 1};
    QTransform world_;
};

inline QTransform PageMapping::LogicalToOutput(const QTransform& deviceToOutput, QSizeF pixelsPerMm) const {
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
            const double wx = windowExt_.width() != 0 ? windowExt_.width() : 1;
            const double wy = windowExt_.height() != 0 ? windowExt_.height() : 1;
            sx = viewportExt_.width() / wx;
            sy = viewportExt_.height() / wy;
            if (mapMode_ == MM_ISOTROPIC) {
                // One unit is as long both ways: the smaller scale wins, signs stay.
                const double m = std::min(std::fabs(sx), std::fabs(sy));
                sx = std::copysign(m, sx);
                sy = std::copysign(m, sy);
            }
            break;
        }
        default:
            break;
    }
    if (mapMode_ >= MM_LOMETRIC && mapMode_ <= MM_TWIPS) {
        sx *= pixelsPerMm.width();
        sy *= pixelsPerMm.height();
    }
    const QTransform page(sx, 0, 0, sy, viewportOrg_.x() - windowOrg_.x() * sx,
                          viewportOrg_.y() - windowOrg_.y() * sy);
    return world_ * page * deviceToOutput;
}

}  // namespace metafile
