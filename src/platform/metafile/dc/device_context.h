// DeviceContext: what the EMF and WMF handlers talk to. It holds the drawing state, made of
// parts that own their values behind checked setters (PageMapping, DrawingModes, the selected
// objects, the ClipRegion; dc_state.h), the saved states, the object table, the path bracket
// (PathBracket) and the work budget, and turns each drawing record, in the file's logical
// coordinates, into the calls of a MetafileCanvas in output pixels. Its operations are defined
// by family: device_context.cpp (construction, saved states, objects, budget, the pen and brush
// as painted), dc_drawing.cpp (lines, curves, shapes, pixels, regions), dc_arcs.cpp, dc_paths.cpp,
// dc_clipping.cpp, dc_text.cpp and dc_bitmaps.cpp (bitmaps, masks, blending, pattern blits,
// gradients).
#pragma once

#include <QPainterPath>
#include <QTransform>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/metafile/canvas/metafile_canvas.h"
#include "platform/metafile/dc/dc_limits.h"
#include "platform/metafile/dc/dc_state.h"
#include "platform/metafile/dc/path_bracket.h"
#include "platform/metafile/dc/raster_ops.h"
#include "platform/metafile/gdi_objects.h"

namespace metafile {

enum class ArcKind { Arc, Chord, Pie, ArcTo };

struct DibMask;

class DeviceContext {
public:
    // `deviceToOutput` maps the file's device units onto output pixels; `pixelsPerMm` is the
    // device's resolution (for the metric and English mapping modes); `outputBounds` is the
    // whole output, the clip's starting shape.
    DeviceContext(MetafileCanvas& canvas, const QTransform& deviceToOutput, QSizeF pixelsPerMm,
                  const QRectF& outputBounds);

    // The state as it stands; it changes only through the calls below.
    const DcState& State() const { return state_; }
    // Adds to the work done so far; throws EInvalidGraphic past kMaxWork.
    void Spend(uint64_t units);
    // Spends what decoding a bitmap of `size` cost: a unit per kDecodedPixelsPerUnit pixels.
    void ChargeImage(QSize size);
    ObjectTable& Objects() { return objects_; }

    // Coordinates: the state's mapping, changed through its checked setters.
    PageMapping& Mapping() { return state_.mapping; }
    QTransform LogicalToOutput() const;
    const QTransform& DeviceToOutput() const { return deviceToOutput_; }
    // Output length of one logical unit along x and y.
    double ScaleX() const;
    double ScaleY() const;

    // Modes and colours, changed through their checked setters.
    DrawingModes& Modes() { return state_.modes; }
    // The selected logical palette's colours, shared with its object; none selects the default.
    void SelectPalette(std::shared_ptr<std::vector<QRgb>> colors);

    // Saved states and selected objects.
    void Save();
    // Negative: that many levels back; positive: the absolute level. False when it does not exist.
    bool Restore(int level);
    void SelectObject(const GdiObject& object);
    // Stock objects by number (WHITE_BRUSH 0 … DC_PEN 19); false when unknown.
    bool SelectStock(uint32_t number);
    // The colours that palette indices of bitmaps (DIB_PAL_COLORS) name: the selected logical
    // palette, or the default palette of the 20 static colours.
    std::span<const QRgb> Palette() const;

    // Drawing, in logical coordinates (dc_drawing.cpp).
    void MoveTo(QPointF p);
    void LineTo(QPointF p);
    // `to`: start at the current position and move it to the last point.
    void Polyline(const QPolygonF& points, bool to);
    void PolyBezier(const QPolygonF& points, bool to);
    void Polygons(const std::vector<QPolygonF>& polygons);
    void Polylines(const std::vector<QPolygonF>& polylines);
    void Rectangle(const QRectF& box);
    void RoundRect(const QRectF& box, QSizeF corner);
    void Ellipse(const QRectF& box);
    void Arc(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    void AngleArc(QPointF centre, double radius, double startDeg, double sweepDeg);
    void SetPixel(QPointF p, QColor color);
    // Fills a shape given in output pixels with a brush (regions, pattern blits).
    void FillOutputShape(const QPainterPath& shape, const LogBrush& brush, RasterOp op);
    void FrameOutputShape(const QPainterPath& shape, const LogBrush& brush, QSizeF logicalStroke);

    // Paths: the bracket records drawing while it is open (path_bracket.h); what is done with
    // its path once it is closed (dc_paths.cpp).
    PathBracket& Path() { return path_; }
    void FillPath();
    void StrokePath();
    void StrokeAndFillPath();
    void SelectClipPath(int mode);
    // Replaces the path by the outline that the current pen would paint along it.
    void WidenPath();

    // Clipping (dc_clipping.cpp).
    void IntersectClip(const QRectF& logical);
    void ExcludeClip(const QRectF& logical);
    // `shape` in output pixels; none with RGN_COPY removes the clip.
    void SelectClip(const std::optional<QPainterPath>& shape, int mode);
    void OffsetClip(QPointF logicalOffset);

    // Text at `reference` (logical), with optional advances in logical units and the
    // ETO_OPAQUE/ETO_CLIPPED rectangle (dc_text.cpp).
    void Text(QPointF reference, const QString& text, const std::vector<double>& advances, unsigned options,
              const std::optional<QRectF>& rect);

    // Bitmaps (dc_bitmaps.cpp): `source` of `image` into the logical rectangle `box` (sides
    // may be negative).
    void Image(const QImage& image, const QRectF& source, const QRectF& box, RasterOp op);
    // The same into a logical parallelogram: corners for the source's top-left, top-right and
    // bottom-left.
    void Image(const QImage& image, const QRectF& source, const QPolygonF& corners, RasterOp op);
    // A rectangle filled with the current brush under a raster operation (PatBlt).
    void PatternBlit(const QRectF& box, RasterOp op);
    // A bitmap blit under a ternary raster operation: one that does not read its source is a
    // pattern blit.
    void Blit(const QImage& image, const QRectF& source, const QRectF& box, uint32_t rop);
    // A blit through a mask repeated from `maskAt` of the source (MaskBlt): where the mask is set
    // the `fore` operation applies, where it is clear the `back` one.
    void MaskedImage(const QImage& image, const QRectF& source, const QRectF& box, const DibMask& mask,
                     QPoint maskAt, RasterOp fore, RasterOp back);
    // The image into a parallelogram only where the mask is set (PlgBlt).
    void MaskedImage(const QImage& image, const QRectF& source, const QPolygonF& corners, const DibMask& mask,
                     QPoint maskAt);
    // The image composed "source over" (AlphaBlend): its own alpha when `sourceAlpha`, else
    // opaque, scaled by `constantAlpha` (0..255).
    void AlphaBlend(QImage image, const QRectF& source, const QRectF& box, int constantAlpha,
                    bool sourceAlpha);
    // The image without its pixels of the colour `key` (TransparentBlt).
    void TransparentImage(QImage image, const QRectF& source, const QRectF& box, QRgb key);
    void GradientRect(const QRectF& box, QColor from, QColor to, bool vertical);
    // A triangle shaded linearly between the colours of its three corners.
    void GradientTriangle(const QPolygonF& triangle, const std::array<QColor, 3>& colors);

private:
    // Core: the selected pen and brush and the modes as the canvas takes them, and the
    // painting of output shapes with them.
    OutputPen Pen() const;
    OutputBrush Brush(const LogBrush& brush) const;
    RasterOp Rop2() const;
    Qt::FillRule FillRule() const;
    void FillOutput(const QPainterPath& output, const LogBrush& brush, RasterOp op);
    void StrokeOutput(const QPainterPath& output);
    // Spends what drawing `output` costs: its elements and the area it can cover.
    void Charge(const QPainterPath& output);

    // Drawing.
    void Emit(const QPainterPath& logical, bool closed);
    // A box record's box on the output in whole pixels, edges included, as the graphics mode
    // takes it; none when the mapping turns or shears it, or it lies too far out.
    std::optional<QRect> OutputBox(const QRectF& box) const;
    // Fills `fill` (output pixels) with the brush, then strokes `outline` with the pen.
    void EmitBox(const QPainterPath& fill, const QPainterPath& outline);
    // A round box (with its corner's size) or an ellipse (without).
    void RoundBox(const QRectF& box, std::optional<QSizeF> corner);
    QPainterPath ArcPath(const QRectF& box, QPointF start, QPointF end, ArcKind kind) const;
    bool DrawArcPixels(const QRectF& box, QPointF start, QPointF end, ArcKind kind);
    // Whether arcs run clockwise on the output: the arc direction holds in logical space in the
    // advanced graphics mode, so that a mapping that mirrors the picture turns it, and on the
    // output whatever the mapping in the compatible one (a Windows metafile's).
    bool ArcsClockwiseOnOutput() const {
        return state_.modes.ClockwiseArcs() !=
               (!state_.modes.Compatible() && LogicalToOutput().determinant() < 0);
    }

    // Bitmaps. The whole output pixels that `rect` covers on the output, its area charged;
    // none when it covers nothing.
    std::optional<QRect> CoveredPixels(const QRectF& rect);

    // Clipping.
    // Takes `clip` as the state's new clip; the canvas gets it before the next drawing.
    void SetClipShape(std::optional<QPainterPath> clip);
    // The canvas, after handing it the state's clip when that is not the one it holds.
    MetafileCanvas& Draw();
    void CombineClip(const QPainterPath& shape, int mode);

    MetafileCanvas& canvas_;
    QTransform deviceToOutput_;
    QSizeF pixelsPerMm_;
    QRectF outputBounds_;
    DcState state_;
    std::vector<DcState> saved_;
    ObjectTable objects_;
    PathBracket path_;
    uint64_t work_ = 0;
    ClipGenerations clipGenerations_;
    uint64_t canvasClip_ = 0;  // the generation of the clip the canvas holds
};

}  // namespace metafile
