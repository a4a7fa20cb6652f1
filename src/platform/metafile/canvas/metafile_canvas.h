// MetafileCanvas: the few drawing calls the metafile player makes, in output pixels. The
// drawing-state machine turns every record into these calls, so the player can draw on a
// bitmap through QPainter or be recorded by the tests.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <QVector>
#include <optional>
#include <vector>

namespace metafile {

// A pen already in output pixels. Width 0 draws one pixel whatever the scale.
struct OutputPen {
    bool null = false;
    QColor color = Qt::black;
    double width = 0;
    Qt::PenStyle style = Qt::SolidLine;
    QVector<qreal> dashes;  // in units of the pen's width (of one pixel for width 0)
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    double miterLimit = 10;
    QImage pattern;  // when set, the stroke is painted with it, tiled from the output's origin
    std::optional<Qt::BrushStyle> hatch;    // when set, the stroke is hatched in its colour
    std::optional<QColor> hatchBackground;  // the hatch's gaps are filled with it when set
    std::optional<QColor> dashBackground;   // a one-pixel pen's dash gaps are drawn in it when set
};

struct OutputBrush {
    enum Kind { Null, Solid, Hatched, Pattern };
    Kind kind = Solid;
    QColor color = Qt::white;
    Qt::BrushStyle hatch = Qt::HorPattern;
    QImage pattern;                    // Pattern: tiled from the output's origin
    std::optional<QColor> background;  // hatch gaps are filled with it when set (opaque mode)
};

struct OutputFont {
    QString family;
    double height = 0;  // output pixels; the em height, or the cell height when cellHeight
    bool cellHeight = false;
    double width = 0;  // average character width in output pixels; 0 for the font's own
    int weight = 400;  // 100..900 as in the file
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

// One run of text. Positions along the baseline are the text's own unless advances are given.
struct TextRun {
    QString text;
    QPointF origin;  // the reference point, output pixels
    OutputFont font;
    double angle = 0;              // degrees, counter-clockwise on the output
    std::vector<double> advances;  // output pixels from each character to the next
    QColor color = Qt::black;
    std::optional<QColor> background;  // opaque mode: the text's box is filled with it
    // Where the reference point lies on the text: at its left end, its centre or its right end
    // along the baseline, and on its top, its baseline or its bottom across it.
    enum class Horizontal { Left, Centre, Right };
    enum class Vertical { Top, Baseline, Bottom };
    Horizontal horizontal = Horizontal::Left;
    Vertical vertical = Vertical::Top;
    bool rightToLeft = false;  // the line's own reading order is right to left
};

// Raster operations on pixels; the player maps the file's codes onto these. Each combines the
// source S (the pen, brush or bitmap) with the destination D bit by bit.
enum class RasterOp {
    Copy,              // S
    And,               // S & D
    Or,                // S | D
    Xor,               // S ^ D
    NotCopy,           // ~S
    NotDest,           // ~D
    Nop,               // D
    Black,             // 0
    White,             // 1
    NotOr,             // ~(S | D)
    NotAnd,            // ~(S & D)
    NotXor,            // ~(S ^ D)
    NotSourceAnd,      // ~S & D
    SourceAndNotDest,  // S & ~D
    NotSourceOr,       // ~S | D
    SourceOrNotDest,   // S | ~D
};

class MetafileCanvas {
public:
    virtual ~MetafileCanvas() = default;
    // The clip in output pixels; none means the whole output.
    virtual void SetClip(const std::optional<QPainterPath>& clip) = 0;
    virtual void StrokePath(const QPainterPath& path, const OutputPen& pen, RasterOp op) = 0;
    virtual void FillPath(const QPainterPath& path, const OutputBrush& brush, RasterOp op) = 0;
    virtual void DrawText(const TextRun& run) = 0;
    // Draws `image` (its rectangle `source`) into the parallelogram whose corners are
    // target[0] (source's top-left), target[1] (top-right) and target[2] (bottom-left).
    virtual void DrawImage(const QImage& image, const QRectF& source, const QPolygonF& target,
                           RasterOp op) = 0;
    virtual void SetPixel(QPointF at, QColor color) = 0;
};

}  // namespace metafile
