// PageMapping: how a drawing state maps the file's logical coordinates onto the device: the
// mapping mode, the window and viewport, and the world transform. Each value is checked where
// it is set.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>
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

}  // namespace metafile
