// WMF handlers: lines, shapes and arcs, pattern blits, clipping, regions painted.
// [MS-WMF] 2.3.3 drawing records; the clipping ones are state records (2.3.5).
#include "platform/failures/failures.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

// POLYGON, POLYLINE: a point count, then the points.
QPolygonF ReadPoly(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint64_t n = uint64_t(std::max<int16_t>(r.S16(), 0));
    c.Spend(n);
    return ReadPoints(r, n, true);
}

// POLYPOLYGON: the number of polygons, each one's point count, then all the points.
void PolyPolygon(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint16_t polys = r.U16();
    if (polys > r.Remaining() / 2) throw EReadError();
    std::vector<uint16_t> counts(polys);
    for (uint16_t& n : counts) n = r.U16();
    std::vector<QPolygonF> shapes;
    shapes.reserve(polys);
    for (uint16_t n : counts) {
        c.Spend(n + 1u);
        shapes.push_back(ReadPoints(r, n, true));  // each count is checked against the bytes left
    }
    c.dc.Polygons(shapes);
}

// ARC, PIE, CHORD: the end and start points of the radials, then the bounding box.
void Arcs(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF end = ReadYX(r), start = ReadYX(r);
    const QRectF box = ReadBox(r);
    const ArcKind kind = rec.function == META_PIE     ? ArcKind::Pie
                         : rec.function == META_CHORD ? ArcKind::Chord
                                                      : ArcKind::Arc;
    c.dc.Arc(box, start, end, kind);
}

// PATBLT: raster operation, height, width, y, x.
void PatBlt(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t rop = r.U32();
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    c.dc.PatternBlit(QRectF(at, QSizeF(w, h)), PatternRasterOp(rop));
}

// PAINTREGION and INVERTREGION name a region; FILLREGION adds a brush, FRAMEREGION a brush and
// the frame's height and width.
void RegionPaint(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const GdiObject* region = c.dc.Objects().Get(r.U16());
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

void LineTo(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.LineTo(ReadYX(r));
}

void MoveTo(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.MoveTo(ReadYX(r));
}

void Polygon(const WmfRecord& rec, PlayContext& c) {
    c.dc.Polygons({ReadPoly(rec, c)});
}

void Polyline(const WmfRecord& rec, PlayContext& c) {
    c.dc.Polyline(ReadPoly(rec, c), false);
}

void Rectangle(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    // Drawn from its corner of the smaller coordinates whichever corner the record gives first:
    // the system's player draws a Windows metafile's box the same either way.
    c.dc.Rectangle(ReadBox(r).normalized());
}

void Ellipse(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Ellipse(ReadBox(r));
}

// ROUNDRECT: the corner's height and width, then the box.
void RoundRect(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const double h = r.S16(), w = r.S16();
    c.dc.RoundRect(ReadBox(r), QSizeF(w, h));
}

// SETPIXEL: the colour, then the point.
void SetPixel(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QColor color = ReadColorRef(r);
    c.dc.SetPixel(ReadYX(r), color);
}

void ExcludeClipRect(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.ExcludeClip(ReadBox(r));
}

void IntersectClipRect(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.IntersectClip(ReadBox(r));
}

void OffsetClipRgn(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.OffsetClip(ReadYX(r));
}

}  // namespace

void AddWmfDrawingHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_LINETO, LineTo);
    SetHandler(t, META_MOVETO, MoveTo);
    SetHandler(t, META_POLYGON, Polygon);
    SetHandler(t, META_POLYLINE, Polyline);
    SetHandler(t, META_POLYPOLYGON, PolyPolygon);
    SetHandler(t, META_RECTANGLE, Rectangle);
    SetHandler(t, META_ELLIPSE, Ellipse);
    SetHandler(t, META_ROUNDRECT, RoundRect);
    SetHandler(t, META_ARC, Arcs);
    SetHandler(t, META_PIE, Arcs);
    SetHandler(t, META_CHORD, Arcs);
    SetHandler(t, META_SETPIXEL, SetPixel);
    SetHandler(t, META_PATBLT, PatBlt);
    SetHandler(t, META_EXCLUDECLIPRECT, ExcludeClipRect);
    SetHandler(t, META_INTERSECTCLIPRECT, IntersectClipRect);
    SetHandler(t, META_OFFSETCLIPRGN, OffsetClipRgn);
    SetHandler(t, META_PAINTREGION, RegionPaint);
    SetHandler(t, META_INVERTREGION, RegionPaint);
    SetHandler(t, META_FILLREGION, RegionPaint);
    SetHandler(t, META_FRAMEREGION, RegionPaint);
}

}  // namespace metafile
