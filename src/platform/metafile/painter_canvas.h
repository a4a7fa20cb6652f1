// PainterCanvas: the metafile player's drawing calls carried out by QPainter on an image,
// without antialiasing (of shapes and of text), so every pixel is either painted or not.
#pragma once

#include <QImage>
#include <QPainter>
#include <optional>

#include "platform/metafile/metafile_canvas.h"

namespace metafile {

class PainterCanvas : public MetafileCanvas {
public:
    // Paints on `image` (which must outlive the canvas) until the canvas is destroyed.
    explicit PainterCanvas(QImage& image);

    void SetClip(const std::optional<QPainterPath>& clip) override;
    void StrokePath(const QPainterPath& path, const OutputPen& wanted, RasterOp op) override;
    void FillPath(const QPainterPath& path, const OutputBrush& wanted, RasterOp op) override;
    void DrawText(const TextRun& original) override;
    void DrawImage(const QImage& image, const QRectF& source, const QPolygonF& target, RasterOp op) override;
    void SetPixel(QPointF at, QColor color) override;

private:
    // Sets the composition for `op`; returns the colour to use instead of the source's for
    // the operations that ignore it (black, white), or none.
    std::optional<QColor> Compose(RasterOp op);
    // Whether single pixels of `color` can be written straight into the image: no clip but a
    // rectangle, no raster operation but copying, an opaque colour.
    bool WritesPixels(QColor color) const;
    // Writes a one-pixel line's pixels in `color`, solid or dashed, its gaps in `gap` when given,
    // those outside the image and the clip left out; false (nothing written) when the path or
    // the pen cannot be drawn so.
    bool WriteLinePixels(const QPainterPath& path, const OutputPen& pen, QColor color,
                         std::optional<QColor> gap);

    // The image's pixels, for writing single pixels straight where nothing else decides them.
    uchar* bits_;
    qsizetype bytesPerLine_;
    QSize size_;
    QImage::Format format_;
    // The clip when it is a rectangle on whole pixels, and a clip is set.
    std::optional<QRect> clipRect_;
    QPainter painter_;
};

// The font our fonts can draw for a metafile's font: common Windows family names resolve to
// their metric-compatible look-alikes; the size is in pixels.
QFont MakeFont(const OutputFont& wanted);

}  // namespace metafile
