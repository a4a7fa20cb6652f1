// DrawingModes: the modes and colours of a drawing state that the records set one by one
// (background, graphics, fill, mix, text alignment, arc direction, miter limit). Each is
// checked once, where it is set; a value a mode does not know is stored as drawing has always
// read it.
#pragma once

#include <QColor>
#include <Qt>
#include <cstdint>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/dc/raster_ops.h"

namespace metafile {

// GDI's constants that both formats share: the background and fill modes of the state records
// ([MS-EMF] 2.3.11, [MS-WMF] 2.3.5).
enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
// How boxes are drawn: compatible drops a box's last column and row (a Windows metafile's
// boxes), advanced keeps them (an enhanced metafile's, whatever mode it sets).
enum GraphicsMode { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum PolyFillMode { ALTERNATE = 1, WINDING = 2 };
// Text alignment ([MS-WMF] 2.1.2.3 TextAlignmentMode).
enum TextAlignBits : unsigned {
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24,
    TA_RTLREADING = 256
};

// The text alignment as drawing takes it: where the reference point lies on the text, whether
// text starts at the current position and moves it, and the reading order.
struct TextAlignment {
    TextRun::Horizontal horizontal = TextRun::Horizontal::Left;
    TextRun::Vertical vertical = TextRun::Vertical::Top;
    bool updatesCurrent = false;
    bool rightToLeft = false;
};

class DrawingModes {
public:
    bool Opaque() const { return bkMode_ == OPAQUE; }
    bool Compatible() const { return graphicsMode_ == GM_COMPATIBLE; }
    Qt::FillRule FillRule() const { return fillMode_ == WINDING ? Qt::WindingFill : Qt::OddEvenFill; }
    int Rop2() const { return rop2_; }
    const TextAlignment& TextAlign() const { return textAlign_; }
    QColor TextColor() const { return textColor_; }
    QColor BkColor() const { return bkColor_; }
    bool ClockwiseArcs() const { return clockwiseArcs_; }
    double MiterLimit() const { return miterLimit_; }

    void SetBkMode(uint32_t mode);        // OPAQUE; any other is TRANSPARENT
    void SetGraphicsMode(uint32_t mode);  // GM_COMPATIBLE; any other is GM_ADVANCED
    void SetPolyFillMode(uint32_t mode);  // WINDING; any other is ALTERNATE
    void SetRop2(uint32_t rop2);          // R2_BLACK … R2_WHITE; any other is R2_COPYPEN
    void SetTextAlign(uint32_t align);    // TA_* bits; TA_CENTER and TA_BASELINE count whole
    void SetTextColor(QColor color) { textColor_ = color; }
    void SetBkColor(QColor color) { bkColor_ = color; }
    void SetArcDirection(bool clockwise) { clockwiseArcs_ = clockwise; }
    void SetMiterLimit(double limit);  // from 1 up to 10^4; any other leaves the limit

private:
    QColor textColor_ = Qt::black;
    QColor bkColor_ = Qt::white;
    int bkMode_ = OPAQUE;
    int graphicsMode_ = GM_ADVANCED;
    TextAlignment textAlign_;
    int fillMode_ = ALTERNATE;
    int rop2_ = R2_COPYPEN;
    double miterLimit_ = 10;
    bool clockwiseArcs_ = false;
};

}  // namespace metafile
