#include "platform/metafile/canvas/painter_canvas.h"

#include <QFontMetricsF>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/metafile/canvas/font_matching.h"
#include "platform/metafile/canvas/pixel_lines.h"
#include "platform/metafile/text_encoding.h"

namespace metafile {
namespace {

// Where a glyph of an upright run is drawn: its offset from the run's reference point in whole
// pixels, as the system keeps glyph offsets. A turned run's glyphs stay where its baseline puts
// them.
QPointF GlyphOffset(const TextRun& run, QPointF offset) {
    if (run.angle != 0) return offset;
    return QPointF(std::round(offset.x()), std::round(offset.y()));
}

// Whether the text needs its whole line to be shaped: right-to-left characters, whose order on
// the line is not their order in the string, and combining marks, which join the character
// before them. Such a line cannot be drawn character by character.
bool NeedsShaping(const QString& text) {
    for (const QChar ch : text) {
        switch (ch.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
        if (ch.isMark()) return true;
    }
    return false;
}

// An opaque hatch as one brush of both its colours, so that a raster operation meets each
// pixel once: a tile of the hatch pattern's period, drawn from the same origin.
QBrush OpaqueHatch(QColor color, Qt::BrushStyle hatch, QColor background) {
    constexpr int kPatternPeriod = 8;  // Qt's hatch patterns repeat every 8 pixels
    QImage tile(kPatternPeriod, kPatternPeriod, QImage::Format_RGB32);
    tile.fill(background);
    QPainter p(&tile);
    p.fillRect(tile.rect(), QBrush(color, hatch));
    p.end();
    return QBrush(tile);
}

// The system's player fills a pixel when the point of its top-left corner lies in the shape; Qt
// fills one when its centre does. Shapes that are filled (fills, and strokes wider than a pixel,
// which the player fills as outlines) are moved by just under half a pixel down and right, so
// that Qt's centres sample where the player's corners do. Just under: every point is on a whole
// pixel, so an edge along a row or column then still has each pixel clearly on one side,
// left and top edges inside, right and bottom outside, as the player has them.
constexpr double kFillShift = 0.46875;

QPainterPath AsPlayerFills(const QPainterPath& path) {
    return path.translated(kFillShift, kFillShift);
}

}  // namespace

PainterCanvas::PainterCanvas(QImage& image)
    : rows_{image.bits(), image.bytesPerLine(), image.format() == QImage::Format_RGB32},
      size_(image.size()),
      format_(image.format()),
      painter_(&image) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

std::optional<QColor> PainterCanvas::Compose(RasterOp op) {
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    std::optional<QColor> colour;
    switch (op) {
        case RasterOp::Xor:
            mode = QPainter::RasterOp_SourceXorDestination;
            break;
        case RasterOp::And:
            mode = QPainter::RasterOp_SourceAndDestination;
            break;
        case RasterOp::Or:
            mode = QPainter::RasterOp_SourceOrDestination;
            break;
        case RasterOp::NotCopy:
            mode = QPainter::RasterOp_NotSource;
            break;
        case RasterOp::NotDest:
            mode = QPainter::RasterOp_NotDestination;
            break;
        case RasterOp::NotOr:
            mode = QPainter::RasterOp_NotSourceAndNotDestination;
            break;
        case RasterOp::NotAnd:
            mode = QPainter::RasterOp_NotSourceOrNotDestination;
            break;
        case RasterOp::NotXor:
            mode = QPainter::RasterOp_NotSourceXorDestination;
            break;
        case RasterOp::NotSourceAnd:
            mode = QPainter::RasterOp_NotSourceAndDestination;
            break;
        case RasterOp::SourceAndNotDest:
            mode = QPainter::RasterOp_SourceAndNotDestination;
            break;
        case RasterOp::NotSourceOr:
            mode = QPainter::RasterOp_NotSourceOrDestination;
            break;
        case RasterOp::SourceOrNotDest:
            mode = QPainter::RasterOp_SourceOrNotDestination;
            break;
        case RasterOp::Black:
            colour = QColor(Qt::black);
            break;
        case RasterOp::White:
            colour = QColor(Qt::white);
            break;
        default:
            break;
    }
    painter_.setCompositionMode(mode);
    return colour;
}

void PainterCanvas::SetClip(const std::optional<QPainterPath>& clip) {
    // The player's clip is a region, whose pixels are taken as a fill's.
    clipRect_.reset();
    if (!clip) {
        painter_.setClipping(false);
        return;
    }
    const QPainterPath pixels = AsPlayerFills(*clip);
    painter_.setClipPath(pixels);
    // A rectangle's pixels are known without asking the painter.
    clipRect_ = ClipRectangle(pixels);
}

bool PainterCanvas::WritesPixels(QColor color) const {
    return painter_.compositionMode() == QPainter::CompositionMode_SourceOver && color.alpha() == 255 &&
           (!painter_.hasClipping() || clipRect_) &&
           (format_ == QImage::Format_RGB32 || format_ == QImage::Format_BGR888);
}

void PainterCanvas::StrokePath(const QPainterPath& path, const OutputPen& wanted, RasterOp op) {
    if (wanted.null || op == RasterOp::Nop) return;
    const auto colour = Compose(op);
    QPen pen(colour.value_or(wanted.color));
    if (!colour && !wanted.pattern.isNull()) pen.setBrush(QBrush(wanted.pattern));
    pen.setWidthF(wanted.width);  // 0: Qt's one-pixel cosmetic pen
    pen.setCapStyle(wanted.cap);
    pen.setJoinStyle(wanted.join);
    pen.setMiterLimit(wanted.miterLimit);
    // Qt's dashes, for what Qt strokes: a hatched stroke's gaps and lines, and below.
    const bool qtDashes = wanted.style == Qt::CustomDashLine && !wanted.dashes.isEmpty();
    if (qtDashes && wanted.hatch) pen.setDashPattern(wanted.dashes);
    painter_.setBrush(Qt::NoBrush);
    painter_.setBrushOrigin(0, 0);
    if (!colour && wanted.hatch) {
        // The gaps of the hatch first, in opaque mode; then its lines.
        if (wanted.hatchBackground) {
            pen.setColor(*wanted.hatchBackground);
            painter_.setPen(pen);
            painter_.drawPath(wanted.width > 0 ? AsPlayerFills(path) : path);
        }
        pen.setBrush(QBrush(wanted.color, *wanted.hatch));
    }
    // A one-pixel line takes the system's pixels where they can be written straight; under a
    // clip of another shape or a raster operation, Qt's line (at most a pixel apart).
    // In the opaque background mode a dashed line's gaps take the background colour (or the
    // colour of a raster operation that makes its own).
    const std::optional<QColor> gap =
        wanted.dashBackground ? colour.value_or(*wanted.dashBackground) : std::optional<QColor>();
    if (wanted.width == 0 && !wanted.hatch && pen.brush().style() == Qt::SolidPattern &&
        WritesPixels(pen.color()) && (!gap || WritesPixels(*gap)) &&
        WriteLinePixels(rows_, PixelArea(), path, wanted, pen.color(), gap))
        return;
    if (qtDashes && !wanted.hatch) pen.setDashPattern(wanted.dashes);
    painter_.setPen(pen);
    if (!colour && wanted.dashBackground && wanted.width == 0) {
        // The gaps first, as a solid line in the background colour; then the dashes.
        QPen gapPen(pen);
        gapPen.setStyle(Qt::SolidLine);
        gapPen.setColor(*wanted.dashBackground);
        painter_.setPen(gapPen);
        painter_.drawPath(path);
        painter_.setPen(pen);
    }
    painter_.drawPath(wanted.width > 0 ? AsPlayerFills(path) : path);
}

void PainterCanvas::FillPath(const QPainterPath& path, const OutputBrush& wanted, RasterOp op) {
    if (wanted.kind == OutputBrush::Null || op == RasterOp::Nop) return;
    const auto colour = Compose(op);
    painter_.setPen(Qt::NoPen);
    if (colour) {
        painter_.setBrush(*colour);
    } else if (wanted.kind == OutputBrush::Hatched) {
        painter_.setBrush(wanted.background ? OpaqueHatch(wanted.color, wanted.hatch, *wanted.background)
                                            : QBrush(wanted.color, wanted.hatch));
    } else if (wanted.kind == OutputBrush::Pattern && !wanted.pattern.isNull()) {
        painter_.setBrush(QBrush(wanted.pattern));
    } else {
        painter_.setBrush(wanted.color);
    }
    painter_.setBrushOrigin(0, 0);
    painter_.drawPath(AsPlayerFills(path));
}

void PainterCanvas::DrawText(const TextRun& original) {
    if (original.text.isEmpty()) return;
    TextRun run = original;
    if (IsSymbolFont(run.font.family)) {
        SymbolRun symbol = AsSymbolFontRun(run.text);
        run.text = std::move(symbol.text);
        run.font.family = std::move(symbol.family);
    }
    Compose(RasterOp::Copy);
    QFont font = MakeFont(run.font);
    const bool shaped = NeedsShaping(run.text);
    if (run.advances.empty() && !shaped) {
        // The file leaves the layout to the font: hinted glyphs at hinted advances. Where the
        // file gives the advances, unhinted glyphs keep closer to their given places.
        font.setHintingPreference(QFont::PreferFullHinting);
        run.advances = WholePixelAdvances(run.text, font);
    }
    const QFontMetricsF fm(font);
    // Where each character starts along the baseline. A line that needs shaping is laid out
    // whole, reordered and shaped, at its font's own advances; the advances given for its
    // characters are not applied one by one.
    std::vector<double> starts;
    double total = 0;
    const bool given = run.advances.size() == size_t(run.text.size()) && !shaped;
    if (given) {
        for (double a : run.advances) {
            starts.push_back(total);
            total += a;
        }
    } else {
        total = fm.horizontalAdvance(run.text);
    }
    // The baseline's start, from the reference point.
    double x = 0, y = 0;
    switch (run.horizontal) {
        case TextRun::Horizontal::Left:
            break;
        case TextRun::Horizontal::Centre:
            x = -total / 2;
            break;
        case TextRun::Horizontal::Right:
            x = -total;
            break;
    }
    switch (run.vertical) {
        case TextRun::Vertical::Top:
            y = fm.ascent();
            break;
        case TextRun::Vertical::Baseline:
            break;
        case TextRun::Vertical::Bottom:
            y = -fm.descent();
            break;
    }

    painter_.save();
    painter_.translate(run.origin);
    painter_.rotate(-run.angle);
    if (run.background)
        painter_.fillRect(QRectF(x, y - fm.ascent(), total, fm.ascent() + fm.descent()), *run.background);
    painter_.setFont(font);
    painter_.setPen(run.color);
    painter_.setLayoutDirection(run.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    if (given) {
        for (qsizetype i = 0; i < run.text.size(); ++i) {
            // A surrogate pair is one glyph drawn at its first unit's place.
            qsizetype n = 1;
            if (run.text[i].isHighSurrogate() && i + 1 < run.text.size()) n = 2;
            painter_.drawText(GlyphOffset(run, QPointF(x + starts[size_t(i)], y)), run.text.mid(i, n));
            i += n - 1;
        }
    } else {
        painter_.drawText(QPointF(x, y), run.text);
    }
    painter_.restore();
}

void PainterCanvas::DrawImage(const QImage& image, const QRectF& source, const QPolygonF& target,
                              RasterOp op) {
    if (op == RasterOp::Nop || target.size() < 3 || source.width() <= 0 || source.height() <= 0) return;
    Compose(op);
    const QPointF o = target[0], u = target[1] - target[0], v = target[2] - target[0];
    const QTransform m(u.x() / source.width(), u.y() / source.width(), v.x() / source.height(),
                       v.y() / source.height(), o.x(), o.y());
    if (!m.isInvertible()) return;
    painter_.save();
    painter_.setTransform(m, true);
    painter_.drawImage(QRectF(QPointF(0, 0), source.size()), image, source);
    painter_.restore();
}

void PainterCanvas::SetPixel(QPointF at, QColor color) {
    Compose(RasterOp::Copy);
    painter_.fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), color);
}

}  // namespace metafile
