#include "platform/metafile/painter_canvas.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/metafile/saturating_cast.h"
#include "platform/metafile/text_encoding.h"

namespace metafile {
namespace {

// Windows' families and the installed families with the same metrics (or, for the ones
// without such a twin, a close sans-serif), so that text takes the room its file measured.
void InstallSubstitutes() {
    static const bool installed = [] {
        const struct {
            const char* from;
            const char* to;
        } kPairs[] = {
            {"Arial", "Liberation Sans"},
            {"Helvetica", "Liberation Sans"},
            {"Arial Narrow", "Liberation Sans Narrow"},
            {"MS Sans Serif", "Liberation Sans"},
            {"Microsoft Sans Serif", "Liberation Sans"},
            {"System", "Liberation Sans"},
            {"Times New Roman", "Liberation Serif"},
            {"Times", "Liberation Serif"},
            {"MS Serif", "Liberation Serif"},
            {"Courier New", "Liberation Mono"},
            {"Courier", "Liberation Mono"},
            {"Fixedsys", "Liberation Mono"},
            {"Consolas", "DejaVu Sans Mono"},
            {"Lucida Console", "DejaVu Sans Mono"},
            {"Calibri", "Carlito"},
            {"Cambria", "Caladea"},
            {"Tahoma", "DejaVu Sans"},
            {"Verdana", "DejaVu Sans"},
            {"Segoe UI", "DejaVu Sans"},
            {"sans-serif", "Liberation Sans"},
            {"serif", "Liberation Serif"},
            {"monospace", "Liberation Mono"},
        };
        for (const auto& p : kPairs) QFont::insertSubstitution(p.from, p.to);
        return true;
    }();
    (void)installed;
}

// Text in the Symbol font comes as the characters its codes stand for (Greek letters, signs).
// URW's Standard Symbols PS keeps the Symbol font's encoding and widths, so the run is drawn in
// it by the codes themselves, as the system draws them in its own Symbol font; without it, the
// characters are drawn in a serif face, as the Symbol font is one.
struct SymbolRun {
    QString text;
    QString family;
};

SymbolRun AsSymbolFontRun(const QString& text) {
    static const bool haveFace = QFontDatabase::hasFamily(QStringLiteral("Standard Symbols PS"));
    if (haveFace) return {UnicodeToSymbolFont(text), QStringLiteral("Standard Symbols PS")};
    return {text, QStringLiteral("Liberation Serif")};
}

// The advance of each character of a run laid out by its font, as the system lays it out: the
// glyph's hinted advance in whole pixels, with no kerning between glyphs. A surrogate pair's
// advance is on its first unit.
std::vector<double> WholePixelAdvances(const QString& text, const QFont& hinted) {
    const QFontMetricsF fm(hinted);
    std::vector<double> advances(size_t(text.size()), 0.0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        advances[size_t(i)] = std::round(fm.horizontalAdvance(text.mid(i, n)));
        i += n - 1;
    }
    return advances;
}

// Where a glyph of an upright run is drawn: its offset from the run's reference point in whole
// pixels, as the system keeps glyph offsets. A turned run's glyphs stay where its baseline puts
// them.
QPointF GlyphOffset(const TextRun& run, QPointF offset) {
    if (run.angle != 0) return offset;
    return QPointF(std::round(offset.x()), std::round(offset.y()));
}

// A font size in whole pixels, held to sizes our fonts can draw.
int PixelSize(double pixels) {
    return std::clamp(SaturatingCast<int>(std::round(pixels)), 1, 10000);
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

// One-pixel lines, drawn pixel by pixel as the system draws them: Bresenham steps from each
// segment's first point, its last point left out (the next segment starts there), and where the
// line passes midway between two pixels, the one the system takes for that octant. Qt's own
// one-pixel lines run some directions from the other end and settle those ties otherwise.
template <class Visit>
void ForEachLinePixel(QPoint from, QPoint to, Visit&& visit) {
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int adx = std::abs(dx), ady = std::abs(dy);
    // Octants 1 to 8 clockwise from east, y down; the system breaks ties upward in 3, 5, 6, 8.
    const int octant = dy > 0 ? (dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3))
                              : (dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7));
    const int bias = (octant == 3 || octant == 5 || octant == 6 || octant == 8) ? 1 : 0;
    const bool xMajor = octant == 1 || octant == 4 || octant == 5 || octant == 8;
    const int major = xMajor ? adx : ady, minor = xMajor ? ady : adx;
    const QPoint majorStep = xMajor ? QPoint(dx > 0 ? 1 : -1, 0) : QPoint(0, dy > 0 ? 1 : -1);
    const QPoint minorStep = xMajor ? QPoint(0, dy > 0 ? 1 : -1) : QPoint(dx > 0 ? 1 : -1, 0);
    QPoint at = from;
    int err = 2 * minor - major;
    for (int n = 0; n < major; ++n) {
        visit(at);
        if (err + bias > 0) {
            at += minorStep;
            err += 2 * minor - 2 * major;
        } else {
            err += 2 * minor;
        }
        at += majorStep;
    }
}

// A one-pixel pen's dash pattern as runs of whole pixels, on and off in turn; none for a solid
// pen. At most as many runs as an extended pen may have dash entries.
struct PixelRuns {
    std::array<int, 16> runs{};
    size_t count = 0;
};

// None when the runs are not whole pixels (user dashes mapped to fractions) or too many, which
// Qt dashes instead.
std::optional<PixelRuns> PixelDashes(const OutputPen& pen) {
    PixelRuns dashes;
    if (pen.style == Qt::SolidLine) return dashes;
    if (pen.style != Qt::CustomDashLine || pen.dashes.isEmpty() || pen.dashes.size() % 2 ||
        size_t(pen.dashes.size()) > dashes.runs.size())
        return std::nullopt;
    for (qreal v : pen.dashes) {
        if (!(v >= 1 && v <= 1 << 16) || v != std::floor(v)) return std::nullopt;
        dashes.runs[dashes.count++] = int(v);
    }
    return dashes;
}

// A path of straight lines between whole-pixel points, as drawn pixel by pixel: the path itself,
// or for a curved one (dashed ones only: solid curves are Qt's) the lines between the whole
// pixels nearest to its flattened points. None when a point is not on a whole pixel or lies
// too far out, or the lines hold more pixels than are worth drawing one by one.
std::optional<QPainterPath> PixelLines(const QPainterPath& path, bool dashed) {
    constexpr double kLimit = 1 << 20;  // keeps the error terms well within int
    constexpr qint64 kMaxLinePixels = qint64{1} << 20;
    QPainterPath lines;
    bool curved = false;
    for (int i = 0; i < path.elementCount(); ++i) curved = curved || path.elementAt(i).isCurveTo();
    if (curved && !dashed) return std::nullopt;
    if (curved) {
        for (const QPolygonF& flat : path.toSubpathPolygons()) {
            for (qsizetype k = 0; k < flat.size(); ++k) {
                const QPointF p(std::floor(flat[k].x() + 0.5), std::floor(flat[k].y() + 0.5));
                if (k == 0)
                    lines.moveTo(p);
                else
                    lines.lineTo(p);
            }
        }
    }
    const QPainterPath& checked = curved ? lines : path;
    QPoint current;
    qint64 total = 0;
    for (int i = 0; i < checked.elementCount(); ++i) {
        const QPainterPath::Element e = checked.elementAt(i);
        if (!(std::fabs(e.x) < kLimit && std::fabs(e.y) < kLimit)) return std::nullopt;
        const QPoint p(int(std::lround(e.x)), int(std::lround(e.y)));
        if (std::fabs(e.x - p.x()) > 1e-6 || std::fabs(e.y - p.y()) > 1e-6) return std::nullopt;
        if (e.isLineTo()) {
            total += std::max(std::abs(p.x() - current.x()), std::abs(p.y() - current.y()));
            if (total > kMaxLinePixels) return std::nullopt;
        }
        current = p;
    }
    return curved ? lines : path;
}

// Visits the pixels of `lines` (PixelLines) in order, each with whether it is on: dashed by
// `dashes` (runs of pixels, on and off in turn; none for solid). The pattern runs on along a
// figure's segments, corners included, and starts again with each figure.
template <class Visit>
void ForEachPathPixel(const QPainterPath& lines, const PixelRuns& dashes, Visit&& visit) {
    QPoint current;
    size_t run = 0;  // the dash run the next pixel belongs to, and what is left of it
    int left = 0;
    for (int i = 0; i < lines.elementCount(); ++i) {
        const QPainterPath::Element e = lines.elementAt(i);
        const QPoint p(int(std::lround(e.x)), int(std::lround(e.y)));
        if (e.isMoveTo()) {
            run = 0;
            left = dashes.runs[0];
        } else if (dashes.count == 0) {
            ForEachLinePixel(current, p, [&](QPoint at) { visit(at, true); });
        } else {
            ForEachLinePixel(current, p, [&](QPoint at) {
                visit(at, run % 2 == 0);
                if (--left == 0) {
                    run = run + 1 == dashes.count ? 0 : run + 1;
                    left = dashes.runs[run];
                }
            });
        }
        current = p;
    }
}

// The pixels a clip path holds when it is a rectangle along the axes: those whose centres lie
// inside. Nothing when it is another shape, or when an edge passes so near a row or column of
// centres that the rasteriser's own rule would decide.
std::optional<QRect> ClipRectangle(const QPainterPath& path) {
    const QRectF bounds = path.boundingRect();
    if (path.elementCount() == 0 || bounds.isEmpty()) return std::nullopt;
    double twiceArea = 0;
    QPointF previous = path.elementAt(0);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() || (e.isMoveTo() && i > 0)) return std::nullopt;
        if ((e.x != bounds.left() && e.x != bounds.right()) ||
            (e.y != bounds.top() && e.y != bounds.bottom()))
            return std::nullopt;
        twiceArea += previous.x() * e.y - e.x * previous.y();
        previous = e;
    }
    const QPointF first = path.elementAt(0);
    twiceArea += previous.x() * first.y() - first.x() * previous.y();
    if (std::fabs(std::fabs(twiceArea) - 2 * bounds.width() * bounds.height()) >
        1e-6 * bounds.width() * bounds.height())
        return std::nullopt;
    // The first pixel whose centre is at or past an edge.
    int edges[4];
    const double at[4] = {bounds.left(), bounds.top(), bounds.right(), bounds.bottom()};
    for (int k = 0; k < 4; ++k) {
        const double centre = at[k] - 0.5;
        if (!(std::fabs(centre) < 1 << 24) || std::fabs(centre - std::round(centre)) < 1.0 / 256)
            return std::nullopt;
        edges[k] = int(std::ceil(centre));
    }
    return QRect(QPoint(edges[0], edges[1]), QPoint(edges[2] - 1, edges[3] - 1));
}

}  // namespace

QFont MakeFont(const OutputFont& wanted) {
    InstallSubstitutes();
    QFont font(wanted.family.isEmpty() ? QStringLiteral("Liberation Sans") : wanted.family);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    const double pixels = std::isnan(wanted.height) ? 1.0 : std::clamp(wanted.height, 1.0, 10000.0);
    font.setPixelSize(PixelSize(pixels));
    if (wanted.cellHeight) {
        // The cell (ascent + descent) is given: find the character height that fills it.
        const QFontMetricsF fm(font);
        if (fm.height() > 0) font.setPixelSize(PixelSize(pixels * font.pixelSize() / fm.height()));
    }
    font.setWeight(QFont::Weight(std::clamp(wanted.weight == 0 ? 400 : wanted.weight, 1, 1000)));
    font.setItalic(wanted.italic);
    font.setUnderline(wanted.underline);
    font.setStrikeOut(wanted.strikeOut);
    if (wanted.width > 0) {
        const QFontMetricsF fm(font);
        if (fm.averageCharWidth() > 0)
            font.setStretch(std::clamp(
                SaturatingCast<int>(std::round(100 * wanted.width / fm.averageCharWidth())), 1, 4000));
    }
    return font;
}

PainterCanvas::PainterCanvas(QImage& image)
    : bits_(image.bits()),
      bytesPerLine_(image.bytesPerLine()),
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

bool PainterCanvas::WriteLinePixels(const QPainterPath& path, const OutputPen& pen, QColor color,
                                    std::optional<QColor> gap) {
    const std::optional<PixelRuns> dashes = PixelDashes(pen);
    if (!dashes) return false;
    const std::optional<QPainterPath> lines = PixelLines(path, dashes->count > 0);
    if (!lines) return false;
    const QRect image(QPoint(0, 0), size_);
    const QRect area = painter_.hasClipping() ? *clipRect_ & image : image;
    if (area.isEmpty()) return true;
    const QRgb on = color.rgb(), off = gap ? gap->rgb() : 0;
    const bool gaps = gap.has_value();
    const unsigned width = unsigned(area.width()), height = unsigned(area.height());
    const int left = area.left(), top = area.top();
    const bool rgb32 = format_ == QImage::Format_RGB32;
    ForEachPathPixel(*lines, *dashes, [&](QPoint p, bool isOn) {
        if ((!isOn && !gaps) || unsigned(p.x() - left) >= width || unsigned(p.y() - top) >= height) return;
        const QRgb rgb = isOn ? on : off;
        uchar* row = bits_ + qsizetype(p.y()) * bytesPerLine_;
        if (rgb32) {
            reinterpret_cast<QRgb*>(row)[p.x()] = rgb;
        } else {
            uchar* px = row + 3 * qsizetype(p.x());
            px[0] = uchar(qBlue(rgb));
            px[1] = uchar(qGreen(rgb));
            px[2] = uchar(qRed(rgb));
        }
    });
    return true;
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
        WriteLinePixels(path, wanted, pen.color(), gap))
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
    double x = 0, y = 0;
    switch (run.align & 6) {
        case 6:
            x = -total / 2;
            break;  // TA_CENTER
        case 2:
            x = -total;
            break;  // TA_RIGHT
        default:
            break;
    }
    if ((run.align & 24) == 24)
        y = 0;  // TA_BASELINE
    else if (run.align & 8)
        y = -fm.descent();  // TA_BOTTOM
    else
        y = fm.ascent();  // TA_TOP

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
