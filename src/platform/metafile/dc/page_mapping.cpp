/*
 * Changes the mapping mode and scales the extents, leaving them as they were when the mode is out
 * of range or a denominator is zero.
 */
#include "platform/metafile/dc/page_mapping.h"

namespace metafile {

void PageMapping::SetMapMode(uint32_t mode) {
    if (mode >= MM_TEXT && mode <= MM_ANISOTROPIC) mapMode_ = int(mode);
}

namespace {

void ScaleExtent(QSizeF& extent, double xNum, double xDen, double yNum, double yDen) {
    // Both are tested before either side changes; 100 × 50 scaled by 1/2 and 3/1 gives 50 × 150.
    if (xDen == 0 || yDen == 0) return;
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
