// DeviceContext, text: a run of text placed, sized and turned by the mapping and the selected
// font, with its opaque and clipping rectangles.
#include <cmath>
#include <numbers>

#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/dc/pen_brush.h"
#include "platform/metafile/saturating_cast.h"

namespace metafile {

void DeviceContext::Text(QPointF reference, const QString& text, const std::vector<double>& advances,
                         unsigned options, const std::optional<QRectF>& rect) {
    const QTransform t = LogicalToOutput();
    if (rect && (options & ETO_OPAQUE)) {
        QPainterPath box;
        box.addPolygon(QPolygonF(rect->normalized()));
        box.closeSubpath();
        const QPainterPath output = t.map(box);
        Charge(output);
        Draw().FillPath(output, SolidBrush(state_.modes.BkColor()), RasterOp::Copy);
    }
    if (text.isEmpty()) return;
    const LogFont& lf = state_.font;
    const TextAlignment& align = state_.modes.TextAlign();
    const bool updateCp = align.updatesCurrent;
    if (updateCp) reference = state_.current;

    TextRun run;
    run.text = text;  // in the Symbol font, its codes: the canvas knows the faces that draw them
    run.origin = t.map(reference);
    run.color = state_.modes.TextColor();
    if (state_.modes.Opaque()) run.background = state_.modes.BkColor();
    run.horizontal = align.horizontal;
    run.vertical = align.vertical;
    run.rightToLeft = align.rightToLeft || (options & ETO_RTLREADING);
    run.font.family = lf.face;
    run.font.height = std::fabs(double(lf.height)) * ScaleY();
    run.font.cellHeight = lf.height > 0;
    if (lf.height == 0) run.font.height = 12 * ScaleY();  // the default size
    run.font.width = std::fabs(double(lf.width)) * ScaleX();
    run.font.weight = lf.weight;
    run.font.italic = lf.italic;
    run.font.underline = lf.underline;
    run.font.strikeOut = lf.strikeOut;

    // The escapement turns the baseline counter-clockwise as seen; with a mirroring mapping
    // the logical direction is mirrored back so that text never reads upside down.
    const double e = lf.escapement / 10.0 * std::numbers::pi / 180;
    const bool mirrored = t.determinant() < 0;
    const QPointF dir(std::cos(e), mirrored ? std::sin(e) : -std::sin(e));
    const QPointF outDir = t.map(dir) - t.map(QPointF(0, 0));
    run.angle = std::atan2(-outDir.y(), outDir.x()) * 180 / std::numbers::pi;
    const double along = std::hypot(outDir.x(), outDir.y());
    double total = 0, reach = 0;
    for (double a : advances) {
        run.advances.push_back(a * along);
        total += a;
        reach += std::fabs(a * along);
    }
    if (updateCp && !advances.empty()) state_.current = reference + dir * total;

    // A large font on a long text costs more than any budget: the charge saturates.
    const double chars = double(text.size());
    Spend(SaturatingCast<uint64_t>(1 + chars + run.font.height * run.font.height * chars / kAreaPerUnit));
    // Text engines keep positions in 32-bit fixed point; a run placed or spaced that far off
    // the output cannot show and is left out before any position becomes an integer.
    if (!(std::fabs(run.origin.x()) <= kMaxTextReach && std::fabs(run.origin.y()) <= kMaxTextReach &&
          reach <= kMaxTextReach && std::isfinite(run.angle)))
        return;
    if (rect && (options & ETO_CLIPPED)) {
        const ScopedClip narrowed(state_.clip);
        QPainterPath box;
        box.addPolygon(QPolygonF(rect->normalized()));
        box.closeSubpath();
        CombineClip(t.map(box), RGN_AND);
        Draw().DrawText(run);
        return;
    }
    Draw().DrawText(run);
}

}  // namespace metafile
