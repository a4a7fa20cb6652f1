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

#include "platform/metafile/clip_region.h"
#include "platform/metafile/gdi_objects.h"
#include "platform/metafile/metafile_canvas.h"
#include "platform/metafile/page_mapping.h"
#include "platform/metafile/raster_ops.h"

namespace metafile {

// GDI's constants that both formats share: the background, fill and clip combining modes of the state records
// ([MS-EMF] 2.3.11, [MS-WMF] 2.3.5) and of the clipping records ([MS-EMF] 2.3.2).
enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
// How boxes are drawn: compatible drops a box's last column and row (a Windows metafile's
// boxes), advanced keeps them (an enhanced metafile's, whatever mode it sets).
enum GraphicsMode { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum PolyFillMode { ALTERNATE = 1, WINDING = 2 };
enum RegionMode { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
// Text alignment and ExtTextOut options ([MS-WMF] 2.1.2.3 TextAlignmentMode, 2.1.2.2
// ExtTextOutOptions).
enum TextAlignBits : unsigned {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_RTLREADING = 256
};
enum ExtTextOptions : unsigned { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_RTLREADING = 0x80, ETO_PDY = 0x2000 };

// The text alignment as drawing takes it: where the reference point lies on the text, whether
// text starts at the current position and moves it, and the reading order.
struct TextAlignment {
    TextRun::Horizontal horizontal = TextRun::Horizontal::Left;
    TextRun::Vertical vertical = TextRun::Vertical::Top;
    bool updatesCurrent = false;
    bool rightToLeft = false;
};

struct DcState {
    PageMapping mapping;
    LogPen pen;
    LogBrush brush;
    LogFont font;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = OPAQUE;
    int graphicsMode = GM_ADVANCED;
    TextAlignment textAlign;
    int fillMode = ALTERNATE;
    int rop2 = R2_COPYPEN;
    double miterLimit = 10;
    bool clockwiseArcs = false;
    QPointF current;  // logical
    ClipRegion clip;
    // The selected logical palette; none selects the default one.
    std::shared_ptr<std::vector<QRgb>> palette;
};

}  // namespace metafile
