// EMF handlers: lines, shapes, curves and pixels. [MS-EMF] 2.3.5 drawing records; EMR_MOVETOEX
// is a state record (2.3.11).
#include <bit>

#include "platform/failures/failures.h"
#include "platform/metafile/emf/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    // The 16-bit types from 85 to 89 repeat the order of the 32-bit ones from 2 to 6, and Poly
    // relies on that to turn one into the other.
    EMR_POLYBEZIER = 2,
    EMR_POLYGON,
    EMR_POLYLINE,
    EMR_POLYBEZIERTO,
    EMR_POLYLINETO,
    EMR_POLYPOLYLINE,
    EMR_POLYPOLYGON,
    EMR_SETPIXELV = 15,
    EMR_MOVETOEX = 27,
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
    EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16,
    EMR_POLYLINE16,
    EMR_POLYBEZIERTO16,
    EMR_POLYLINETO16,
    EMR_POLYPOLYLINE16,
    EMR_POLYPOLYGON16,
    EMR_POLYDRAW16,
};

// Whether the record stores 16-bit points. One comparison is enough because the 32-bit types of
// this family all lie below 85, the highest being EMR_POLYDRAW at 56.
bool Small(uint32_t type) {
    return type >= EMR_POLYBEZIER16;
}

// POLY* records: bounds, count, points.
QPolygonF ReadPoly(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t count = r.U32();
    QPolygonF points = ReadPoints(r, count, Small(rec.type));
    c.Spend(count);
    return points;
}

void Poly(const EmfRecord& rec, PlayContext& c) {
    const QPolygonF points = ReadPoly(rec, c);
    // Folds a 16-bit type onto its 32-bit twin so that one switch serves both: EMR_POLYBEZIERTO16
    // is 88, and 88 - 85 + 2 = 5, which is EMR_POLYBEZIERTO.
    switch (Small(rec.type) ? rec.type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : rec.type) {
        case EMR_POLYBEZIER:
            c.dc.PolyBezier(points, false);
            break;
        case EMR_POLYBEZIERTO:
            // The flag is true for the "TO" records, which continue from the current position
            // instead of starting at their own first point.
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
    // Each count takes four bytes, so this bounds the vector before it is allocated. Dividing the
    // remainder avoids the 32-bit wrap that polys * 4 would have from 2^30 on.
    if (polys > r.Remaining() / 4) throw EReadError();
    std::vector<uint32_t> counts(polys);
    // Summed in 64 bits: two counts of 0x80000000 would wrap to 0 in 32 bits and pass for a total
    // of 0.
    uint64_t sum = 0;
    for (uint32_t& n : counts) {
        n = r.U32();
        sum += n;
    }
    // The slices below rely on this equality: mid() quietly shortens a slice that runs past the
    // end.
    if (sum != total) throw EInvalidGraphic(kMetafileNotValid);
    const QPolygonF all = ReadPoints(r, total, Small(rec.type));
    c.Spend(uint64_t(total) + polys);
    std::vector<QPolygonF> shapes;
    shapes.reserve(polys);
    // Start of the next slice. Counts of 3 and 4 with a total of 7 give points 0 to 2 and 3 to 6.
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
    // The type bytes come as one block after all the points, so the points must be read first.
    const auto types = r.Bytes(count);
    c.Spend(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Masks off the close bit: 6 is a move, 4 a Bézier point, 2 a line. A type of 3 gives 2
        // here, a line, and its low bit closes the figure below.
        const uint8_t kind = types[i] & 6;
        if (kind == 6) {
            c.dc.MoveTo(points[i]);
        } else if (kind == 4 && i + 2 < count) {
            c.dc.PolyBezier(QPolygonF{points[i], points[i + 1], points[i + 2]}, true);
            // Leaves i on the curve's end point, so the close bit tested below is that point's and
            // the loop goes on after it.
            i += 2;
        } else {
            c.dc.LineTo(points[i]);
        }
        if (types[i] & 1) c.dc.Path().CloseFigure();
    }
}

// The four arc records share one layout, box, start and end point, and differ only in how the
// curve is finished; EMR_ARC keeps the default kind.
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

void SetPixelV(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    // Read into a variable first: the order in which function arguments are evaluated is
    // unspecified, and two reads in one call could swap the fields.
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
    // Declarators are initialised from left to right, so width is read before height; two reads
    // inside QSizeF(...) would not guarantee that.
    const double w = r.S32(), h = r.S32();
    c.dc.RoundRect(box, QSizeF(w, h));
}

void AngleArc(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const QPointF centre = ReadPointL(r);
    const double radius = r.U32();
    // The angles are stored as the bits of 32-bit floats. Converting the integer by value would
    // turn 90 degrees, stored as 0x42B40000, into 1119092736.
    const float start = std::bit_cast<float>(r.U32()), sweep = std::bit_cast<float>(r.U32());
    c.dc.AngleArc(centre, radius, start, sweep);
}

}  // namespace

// Both point sizes of a shape go to the same handler, which looks at rec.type again. A further
// type given to Poly also needs a case in its switch, or its points are read and nothing is drawn.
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
}

}  // namespace metafile
