// PainterCanvas: the metafile player's drawing calls carried out by QPainter on an image,
// without antialiasing (of shapes and of text), so every pixel is either painted or not.
#pragma once

#include <QImage>
#include <QPainter>
#include <optional>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/canvas/pixel_lines.h"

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
    // The pixels single pixels may be written to: the image's, within the clip's rectangle.
    QRect PixelArea() const {
        const QRect image(QPoint(0, 0), size_);
        return painter_.hasClipping() ? *clipRect_ & image : image;
    }

    // The image's rows, for writing single pixels straight where nothing else decides them.
    PixelRows rows_;
    QSize size_;
    QImage::Format format_;
    // The clip when it is a rectangle on whole pixels, and a clip is set.
    std::optional<QRect> clipRect_;
    QPainter painter_;
};

}  // namespace metafile
