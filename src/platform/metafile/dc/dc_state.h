// The drawing state that EMF and WMF records change, one saved state's worth: mapping,
// transforms, selected objects, colours and modes, the current position and the clip; and
// GDI's constants for its modes, which both formats share.
#pragma once

#include <QColor>
#include <QPointF>
#include <QSizeF>
#include <QTransform>
#include <memory>
#include <vector>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/dc/clip_region.h"
#include "platform/metafile/dc/drawing_modes.h"
#include "platform/metafile/dc/page_mapping.h"
#include "platform/metafile/dc/raster_ops.h"
#include "platform/metafile/gdi_objects.h"

namespace metafile {

// The clip combining modes of the clipping records ([MS-EMF] 2.3.2) and ExtTextOut's options
// ([MS-WMF] 2.1.2.2 ExtTextOutOptions).
enum RegionMode { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
enum ExtTextOptions : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_RTLREADING = 0x80, ETO_PDY = 0x2000 };

struct DcState {
    PageMapping mapping;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    DrawingModes modes;
    QPointF current;  // logical
    ClipRegion clip;
    // The selected logical palette; none selects the default one.
    std::shared_ptr<std::vector<QRgb>> palette;
};

}  // namespace metafile
