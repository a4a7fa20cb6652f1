// EMF handlers: lines, shapes and curves, paths, clipping and regions. [MS-EMF] 2.3.5 drawing
// records, 2.3.10 path bracket records and 2.3.2 clipping records; EMR_MOVETOEX and
// EMR_INVERTRGN are state records (2.3.11).
#include <bit>

#include "platform/failures/failures.h"
#include "platform/metafile/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    // Entries without a number take the value before them plus one, so EMR_POLYGON is 3 and
    // EMR_POLYPOLYGON is 8. Inserting or reordering an entry shifts those after it and breaks the
    // match with the file format. The block from 85 repeats the order of the block from 2, which
    // Poly relies on.
    EMR_POLYBEZIER = 2,
    EMR_POLYGON,
    EMR_POLYLINE,
    EMR_POLYBEZIERTO,
    EMR_POLYLINETO,
    EMR_POLYPOLYLINE,
    EMR_POLYPOLYGON,
    EMR_SETPIXELV = 15,
    EMR_OFFSETCLIPRGN = 26,
    EMR_MOVETOEX,
    EMR_EXCLUDECLIPRECT = 29,
    EMR_INTERSECTCLIPRECT,
    EMR_ANGLEARC = 41,
    EMR_ELLIPSE,
    EMR_RECTANGLE,
    EMR_ROUNDRECT,
    EMR_ARC,
    EMR_CHORD,
    EMR_PIE,
    EMR_LINETO = 54,
    EMR_ARCTO,
    EMR_POLYDRAW,
    EMR_BEGINPATH = 59,
    EMR_ENDPATH,
    EMR_CLOSEFIGURE,
    EMR_FILLPATH,
    EMR_STROKEANDFILLPATH,
    EMR_STROKEPATH,
    EMR_FLATTENPATH,
    EMR_WIDENPATH,
    EMR_SELECTCLIPPATH,
    EMR_ABORTPATH,
    EMR_FILLRGN = 71,
    EMR_FRAMERGN,
    EMR_INVERTRGN,
    EMR_PAINTRGN,
    EMR_EXTSELECTCLIPRGN,
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16,
    EMR_POLYLINE16,
    EMR_POLYBEZIERTO16,
    EMR_POLYLINETO16,
    EMR_POLYPOLYLINE16,
    EMR_POLYPOLYGON16,
    EMR_POLYDRAW16,
};

// Meaningful only for this family's point records, where the types from 85 up store points as
// pairs of 16-bit numbers. Other record types above 85 exist, so it can't serve as a general test.
bool Small(uint32_t type) {
    return type >= EMR_POLYBEZIER16;
}

// POLY* records: bounds, count, points.
QPolygonF ReadPoly(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    // The bounds are not used, but reading them moves the reader on to the count.
    ReadRectL(r);
    const uint32_t count = r.U32();
    // ReadPoints checks the count against the bytes left, at 4 or 8 bytes a point, before it
    // reserves memory, so a count too large for the record throws EReadError.
    QPolygonF points = ReadPoints(r, count, Small(rec.type));
    c.Spend(count);
    return points;
}

void Poly(const EmfRecord& rec, PlayContext& c) {
    const QPolygonF points = ReadPoly(rec, c);
    // Folds a 16-bit type onto its 32-bit twin so that one switch serves both: EMR_POLYLINE16 is
    // 87, and 87 - 85 + 2 gives 4, EMR_POLYLINE. By now the points have the same form either way.
    switch (Small(rec.type) ? rec.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : rec.type) {
        case EMR_POLYBEZIER:
            c.dc.PolyBezier(points, false);
            break;
        case EMR_POLYBEZIERTO:
            // The flag marks the "To" forms, which in GDI start at the current position instead of
            // at their first point.
            c.dc.PolyBezier(points, true);
            break;
        case EMR_POLYGON:
            c.dc.Polygons({points});
            break;
        case EMR_POLYLINE:
            c.dc.Polyline(points, false);
            break;
        case EMR_POLYLINETO:
            c.dc.Polyline(points, true);
            break;
        default:
            break;
    }
}

// POLYPOLY* records: bounds, number of polygons, total points, the counts, then the points.
// The counts must add up to the total, and the total must fit in the record.
void PolyPoly(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t polys = r.U32();
    const uint32_t total = r.U32();
    // Each count takes 4 bytes. This must come before the vector is sized, or a huge number in the
    // record would set the allocation. Dividing the remainder avoids the overflow that multiplying
    // the count could cause.
    if (polys > r.Remaining() / 4) throw EReadError();
    std::vector<uint32_t> counts(polys);
    // 64 bits wide, since a 32-bit sum could wrap: two counts of 0x80000000 would add up to 0 and
    // match a total of 0.
    uint64_t sum = 0;
    for (uint32_t& n : counts) {
        n = r.U32();
        sum += n;
    }
    // With the sum equal to the total, the slices taken below cover the points exactly and none
    // runs past the end.
    if (sum != total) throw EInvalidGraphic(kMetafileNotValid);
    const QPolygonF all = ReadPoints(r, total, Small(rec.type));
    // Shapes are charged as well as points, because a count of zero still makes a shape. The total
    // is widened first so that the addition can't wrap.
    c.Spend(uint64_t(total) + polys);
    std::vector<QPolygonF> shapes;
    shapes.reserve(polys);
    // Start of the next shape in the joint point list: counts of 3 and 4 give points 0 to 2 and
    // then 3 to 6.
    qsizetype at = 0;
    for (uint32_t n : counts) {
        shapes.push_back(all.mid(at, qsizetype(n)));
        at += qsizetype(n);
    }
    const bool polygon = rec.type == EMR_POLYPOLYGON || rec.type == EMR_POLYPOLYGON16;
    if (polygon)
        c.dc.Polygons(shapes);
    else
        c.dc.Polylines(shapes);
}

// POLYDRAW: points and a type byte each (move, line, Bézier, with a close-figure bit).
void PolyDraw(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t count = r.U32();
    const QPolygonF points = ReadPoints(r, count, rec.type == EMR_POLYDRAW16);
    // The type bytes follow the whole point array, so the points must be read first.
    const auto types = r.Bytes(count);
    c.Spend(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Drops the close bit: a byte of 3 gives kind 2, a line, and the test on bit 1 below then
        // closes the figure.
        const uint8_t kind = types[i] & 6;
        if (kind == 6) {
            c.dc.MoveTo(points[i]);
        } else if (kind == 4 && i + 2 < count) {
            c.dc.PolyBezier(QPolygonF{points[i], points[i + 1], points[i + 2]}, true);
            // A curve uses three points, two here and one by the loop's own step. The close bit is
            // then read from the last of them: a curve starting at 3 leaves i at 5, so types[5]
            // decides. A curve byte with fewer than two points after it is drawn as a line
            // instead.
            i += 2;
        } else {
            c.dc.LineTo(points[i]);
        }
        if (types[i] & 1) c.dc.CloseFigure();
    }
}

void Arcs(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QRectF box = ReadRectL(r);
    const QPointF start = ReadPointL(r), end = ReadPointL(r);
    ArcKind kind = ArcKind::Arc;
    if (rec.type == EMR_CHORD) kind = ArcKind::Chord;
    if (rec.type == EMR_PIE) kind = ArcKind::Pie;
    if (rec.type == EMR_ARCTO) kind = ArcKind::ArcTo;
    c.dc.Arc(box, start, end, kind);
}

// Region records carry their shape in device units.
QPainterPath DeviceRegion(const PlayContext& c, std::span<const uint8_t> data) {
    // Only the device-to-output mapping is applied, so the world transform and the window and
    // viewport settings don't move a region.
    return c.dc.DeviceToOutput().map(ReadRegionData(ByteReader(data)));
}

// Serves four record types whose fixed fields differ. The optional fields must be read in record
// order, as the reader's position after them is where the region data starts.
void FillRegion(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t size = r.U32();
    uint32_t brushIndex = 0;
    QSizeF stroke;
    if (rec.type == EMR_FILLRGN || rec.type == EMR_FRAMERGN) brushIndex = r.U32();
    if (rec.type == EMR_FRAMERGN) {
        const double w = r.S32(), h = r.S32();
        stroke = QSizeF(w, h);
    }
    const QPainterPath shape = DeviceRegion(c, rec.Range(r.Position(), size));
    // EMR_PAINTRGN paints with this selected brush; the fill and frame records name their own
    // below.
    LogBrush brush = c.dc.State().brush;
    if (rec.type == EMR_FILLRGN || rec.type == EMR_FRAMERGN) {
        // Used only when the stock bit is clear; a stock index is resolved through MakeStockObject
        // instead.
        const GdiObject* o = c.dc.Objects().Get(brushIndex);
        if (brushIndex & kStockObjectBit) {
            // A stock object that is no brush leaves the selected brush to paint.
            const GdiObject stock = MakeStockObject(brushIndex & ~kStockObjectBit);
            if (const auto* stockBrush = std::get_if<LogBrush>(&stock)) brush = *stockBrush;
        } else if (o && std::holds_alternative<LogBrush>(*o)) {
            brush = std::get<LogBrush>(*o);
        } else {
            // An empty slot, or one holding something other than a brush, paints nothing.
            return;
        }
    }
    switch (rec.type) {
        case EMR_FRAMERGN:
            c.dc.FrameOutputShape(shape, brush, stroke);
            break;
        case EMR_INVERTRGN:
            // NotDest inverts what is already there, so the white brush is only a filler.
            c.dc.FillOutputShape(shape, LogBrush{OutputBrush::Solid, Qt::white, 0, {}}, RasterOp::NotDest);
            break;
        default:
            c.dc.FillOutputShape(shape, brush, RasterOp::Copy);
    }
}

void ExtSelectClipRegion(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t size = r.U32();
    const int mode = int(r.U32());
    // Must come before the region is read, since ReadRegionData needs a header of at least 32
    // bytes.
    if (size == 0) {
        c.dc.SelectClip(std::nullopt, mode);  // RGN_COPY without data: no clip
        return;
    }
    c.dc.SelectClip(DeviceRegion(c, rec.Range(r.Position(), size)), mode);
}

void SetPixelV(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    // Read in its own statement because C++ does not fix the order in which call arguments are
    // evaluated, and the point precedes the colour in the record.
    const QPointF p = ReadPointL(r);
    c.dc.SetPixel(p, ReadColorRef(r));
}

void MoveToEx(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.MoveTo(ReadPointL(r));
}

void LineTo(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.LineTo(ReadPointL(r));
}

void Rectangle(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Rectangle(ReadRectL(r));
}

void Ellipse(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.Ellipse(ReadRectL(r));
}

void RoundRect(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QRectF box = ReadRectL(r);
    const double w = r.S32(), h = r.S32();
    c.dc.RoundRect(box, QSizeF(w, h));
}

void AngleArc(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF centre = ReadPointL(r);
    const double radius = r.U32();
    // The angles are stored as the bits of 32-bit floats, so they are reinterpreted, not
    // converted: 0x42B40000 is 90.0.
    const float start = std::bit_cast<float>(r.U32()), sweep = std::bit_cast<float>(r.U32());
    c.dc.AngleArc(centre, radius, start, sweep);
}

// The path handlers here keep nothing themselves. The path lives in the device context, so the
// result depends on the records being played in file order.
void BeginPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.BeginPath();
}

void EndPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.EndPath();
}

void AbortPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.AbortPath();
}

void CloseFigure(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.CloseFigure();
}

void FillPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.FillPath();
}

void StrokePath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.StrokePath();
}

void StrokeAndFillPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.StrokeAndFillPath();
}

void SelectClipPath(const EmfRecord& rec, PlayContext& c) {
    c.dc.SelectClipPath(int(rec.Params().U32()));
}

// Curves are drawn as curves anyway.
void FlattenPath(const EmfRecord& /*rec*/, PlayContext& /*c*/) {}

void WidenPath(const EmfRecord& /*rec*/, PlayContext& c) {
    c.dc.WidenPath();
}

void IntersectClipRect(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    // The rectangle is handed over as read, without the device mapping that region records get.
    c.dc.IntersectClip(ReadRectL(r));
}

void ExcludeClipRect(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.ExcludeClip(ReadRectL(r));
}

void OffsetClipRgn(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    c.dc.OffsetClip(ReadPointL(r));
}

}  // namespace

// Called while the player builds its table, which starts out empty; a type without an entry is
// skipped in playing. Handlers shared by several types tell them apart by rec.type, so a new type
// may need a branch there as well as an entry here.
void AddEmfDrawingHandlers(EmfHandlerTable& t) {
    t[EMR_POLYBEZIER] = Poly;
    t[EMR_POLYGON] = Poly;
    t[EMR_POLYLINE] = Poly;
    t[EMR_POLYBEZIERTO] = Poly;
    t[EMR_POLYLINETO] = Poly;
    t[EMR_POLYBEZIER16] = Poly;
    t[EMR_POLYGON16] = Poly;
    t[EMR_POLYLINE16] = Poly;
    t[EMR_POLYBEZIERTO16] = Poly;
    t[EMR_POLYLINETO16] = Poly;
    t[EMR_POLYPOLYLINE] = PolyPoly;
    t[EMR_POLYPOLYGON] = PolyPoly;
    t[EMR_POLYPOLYLINE16] = PolyPoly;
    t[EMR_POLYPOLYGON16] = PolyPoly;
    t[EMR_POLYDRAW] = PolyDraw;
    t[EMR_POLYDRAW16] = PolyDraw;
    t[EMR_SETPIXELV] = SetPixelV;
    t[EMR_MOVETOEX] = MoveToEx;
    t[EMR_LINETO] = LineTo;
    t[EMR_RECTANGLE] = Rectangle;
    t[EMR_ELLIPSE] = Ellipse;
    t[EMR_ROUNDRECT] = RoundRect;
    t[EMR_ARC] = Arcs;
    t[EMR_CHORD] = Arcs;
    t[EMR_PIE] = Arcs;
    t[EMR_ARCTO] = Arcs;
    t[EMR_ANGLEARC] = AngleArc;

    t[EMR_BEGINPATH] = BeginPath;
    t[EMR_ENDPATH] = EndPath;
    t[EMR_ABORTPATH] = AbortPath;
    t[EMR_CLOSEFIGURE] = CloseFigure;
    t[EMR_FILLPATH] = FillPath;
    t[EMR_STROKEPATH] = StrokePath;
    t[EMR_STROKEANDFILLPATH] = StrokeAndFillPath;
    t[EMR_SELECTCLIPPATH] = SelectClipPath;
    t[EMR_FLATTENPATH] = FlattenPath;
    t[EMR_WIDENPATH] = WidenPath;

    t[EMR_INTERSECTCLIPRECT] = IntersectClipRect;
    t[EMR_EXCLUDECLIPRECT] = ExcludeClipRect;
    t[EMR_OFFSETCLIPRGN] = OffsetClipRgn;
    t[EMR_EXTSELECTCLIPRGN] = ExtSelectClipRegion;
    t[EMR_FILLRGN] = FillRegion;
    t[EMR_FRAMERGN] = FillRegion;
    t[EMR_INVERTRGN] = FillRegion;
    t[EMR_PAINTRGN] = FillRegion;
}

}  // namespace metafile
