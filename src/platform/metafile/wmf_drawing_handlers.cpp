// WMF handlers: lines, shapes and arcs, pattern blits, clipping, regions painted.
#include "platform/failures/failures.h"
#include "platform/metafile/wmf_records.h"

namespace metafile {
namespace {

// POLYGON, POLYLINE: a point count, then the points.
QPolygonF ReadPoly(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    // The count is signed, and clamping it before the widening cast matters: a stored -1 becomes 0
    // and gives an empty polygon, where a direct cast would give a huge count.
    const uint64_t n = uint64_t(std::max<int16_t>(r.S16(), 0));
    c.Spend(n);
    return ReadXYPoints(r, n);
}

// POLYPOLYGON: the number of polygons, each one's point count, then all the points.
void PolyPolygon(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const uint16_t polys = r.U16();
    // Each count takes two bytes, so with 10 bytes left at most 5 polygons can follow. Checking
    // first keeps a false number from sizing the vectors.
    if (polys > r.Remaining() / 2) throw EReadError();
    std::vector<uint16_t> counts(polys);
    // The counts stand together ahead of the first point, so they need a pass of their own.
    for (uint16_t& n : counts) n = r.U16();
    std::vector<QPolygonF> shapes;
    shapes.reserve(polys);
    for (uint16_t n : counts) {
        // The extra 1 charges for the polygon itself, so a record of 1000 empty polygons still
        // spends 1000.
        c.Spend(n + 1u);
        shapes.push_back(ReadXYPoints(r, n));  // each count is checked against the bytes left
    }
    c.dc.Polygons(shapes);
}

// ARC, PIE, CHORD: the end and start points of the radials, then the bounding box.
void Arcs(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    // Declarators are evaluated left to right, so the end point is read first; the call below
    // passes them the other way round.
    const QPointF end = ReadYX(r), start = ReadYX(r);
    // Corners stay as stored: left 50 and right 10 give a width of -40.
    const QRectF box = ReadBox(r);
    const ArcKind kind = rec.function == META_PIE     ? ArcKind::Pie
                         : rec.function == META_CHORD ? ArcKind::Chord
                                                      : ArcKind::Arc;
    c.dc.Arc(box, start, end, kind);
}

// PATBLT: raster operation, height, width, y, x.
void PatBlt(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t rop = r.U32();
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    c.dc.PatternBlit(QRectF(at, QSizeF(w, h)), PatternRasterOp(rop));
}

// PAINTREGION and INVERTREGION name a region; FILLREGION adds a brush, FRAMEREGION a brush and
// the frame's height and width.
void RegionPaint(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const GdiObject* region = c.dc.Objects().Get(r.U16());
    // An index that yields no object, or one of another kind, skips the record without failing the
    // playback.
    if (!region || !std::holds_alternative<Region>(*region)) return;
    const QPainterPath shape = std::get<Region>(*region).shape;
    switch (rec.function) {
        case META_PAINTREGION:
            c.dc.FillOutputShape(shape, c.dc.State().brush, RasterOp::Copy);
            break;
        case META_INVERTREGION:
            c.dc.FillOutputShape(shape, LogBrush{OutputBrush::Solid, Qt::white, 0, {}}, RasterOp::NotDest);
            break;
        default: {
            // Only the fill and frame records carry this second index, so it is read here and not
            // beside the region's.
            const GdiObject* brush = c.dc.Objects().Get(r.U16());
            if (!brush || !std::holds_alternative<LogBrush>(*brush)) return;
            if (rec.function == META_FILLREGION) {
                c.dc.FillOutputShape(shape, std::get<LogBrush>(*brush), RasterOp::Copy);
            } else {
                const double h = r.S16(), w = r.S16();
                c.dc.FrameOutputShape(shape, std::get<LogBrush>(*brush), QSizeF(w, h));
            }
        }
    }
}

}  // namespace

// The player looks an entry up by the function's low byte and then compares the whole number. The
// lambdas capture nothing; all drawing state is reached through the context.
void AddWmfDrawingHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_LINETO, [](const WmfRecord& rec, WmfContext& c) {
        // The reader needs a name because ReadYX takes it by non-const reference and advances it.
        ByteReader r = rec.Params();
        c.dc.LineTo(ReadYX(r));
    });
    SetHandler(t, META_MOVETO, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.MoveTo(ReadYX(r));
    });
    // A single polygon goes through the same call as POLYPOLYGON, as a list of one.
    SetHandler(t, META_POLYGON,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.Polygons({ReadPoly(rec, c)}); });
    SetHandler(t, META_POLYLINE,
               [](const WmfRecord& rec, WmfContext& c) { c.dc.Polyline(ReadPoly(rec, c), false); });
    SetHandler(t, META_POLYPOLYGON, PolyPolygon);
    SetHandler(t, META_RECTANGLE, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.Rectangle(ReadBox(r));
    });
    SetHandler(t, META_ELLIPSE, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.Ellipse(ReadBox(r));
    });
    SetHandler(t, META_ROUNDRECT, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const double h = r.S16(), w = r.S16();
        c.dc.RoundRect(ReadBox(r), QSizeF(w, h));
    });
    for (WmfFunction f : {META_ARC, META_PIE, META_CHORD}) SetHandler(t, f, Arcs);
    SetHandler(t, META_SETPIXEL, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        // The colour is read in its own statement because the order in which call arguments are
        // evaluated is unspecified. It takes four bytes, the last dropped, which leaves the reader
        // at the point.
        const QColor color = ReadWmfColor(r);
        c.dc.SetPixel(ReadYX(r), color);
    });
    SetHandler(t, META_PATBLT, PatBlt);
    SetHandler(t, META_EXCLUDECLIPRECT, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.ExcludeClip(ReadBox(r));
    });
    SetHandler(t, META_INTERSECTCLIPRECT, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.IntersectClip(ReadBox(r));
    });
    SetHandler(t, META_OFFSETCLIPRGN, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.OffsetClip(ReadYX(r));
    });
    // RegionPaint treats whatever is not paint, invert or fill as a frame, so a further function
    // registered here would be read as FRAMEREGION.
    for (WmfFunction f : {META_PAINTREGION, META_INVERTREGION, META_FILLREGION, META_FRAMEREGION})
        SetHandler(t, f, RegionPaint);
}

}  // namespace metafile
