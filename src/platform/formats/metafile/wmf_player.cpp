// Placeable Windows metafiles: the record envelope and one small handler per record, grouped
// by family. WMF records store their parameters last-first, so a rectangle reads bottom,
// right, top, left. Every record (size in 16-bit words, at least 3 with the function) is
// checked to lie inside the file before its handler runs; the next record's offset is
// computed first and always continued from.
#include <array>

#include "platform/failures/failures.h"
#include "platform/formats/byte_reader.h"
#include "platform/formats/metafile/device_context.h"
#include "platform/formats/metafile/dib.h"
#include "platform/formats/metafile/text_encoding.h"
#include "platform/formats/metafile/wmf_records.h"

namespace metafile {
namespace {

// One record as the player cuts it from the file: six bytes of header (a 32-bit size in words,
// then the function number) followed by the parameters. PlayPlaceable rejects anything shorter
// than six bytes before building one, and both methods rely on that.
struct WmfRecord {
    uint16_t function = 0;
    std::span<const uint8_t> bytes;  // the whole record
    // Each call gives a new reader at the first parameter, so a handler that reads several values
    // must keep one reader; a second call would start over.
    ByteReader Params() const {
        ByteReader r(bytes);
        r.Seek(6);
        return r;
    }
    size_t ParamBytes() const { return bytes.size() - 6; }
};

// What handlers share during one playback. The device context belongs to PlayPlaceable and must
// outlive this; setting ended makes its loop stop after the current record.
struct WmfContext {
    DeviceContext& dc;
    bool ended = false;
    void Spend(uint64_t units) { dc.Spend(units); }
};

using WmfHandler = void (*)(const WmfRecord&, WmfContext&);
// The low byte of a function number is unique among records; the table keeps the whole
// number so that a record with a foreign high byte is skipped, not misread.
struct WmfEntry {
    uint16_t function = 0;
    WmfHandler handler = nullptr;
};
using WmfTable = std::array<WmfEntry, 256>;

// Four bytes are stored for three channels; the last is read only so that the next field starts in
// the right place.
QColor ReadColor(ByteReader& r) {
    const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
    r.U8();
    return QColor(red, green, blue);
}

// The two reads are separate initialisers and so run in the order written. Moved into the
// parentheses of a constructor call, their order would be unspecified and x and y could swap.
QPointF ReadYX(ByteReader& r) {
    const double y = r.S16(), x = r.S16();
    return {x, y};
}

// Bottom, right, top, left.
QRectF ReadBox(ByteReader& r) {
    // The corners are kept as stored, so a box given right to left or bottom to top has a negative
    // width or height.
    const double b = r.S16(), rr = r.S16(), t = r.S16(), l = r.S16();
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPolygonF ReadXYPoints(ByteReader& r, uint64_t count) {
    // A point takes four bytes, so the count is compared with what the record still holds before
    // any memory is reserved: 1000 points need 4000 bytes.
    if (count > r.Remaining() / 4) throw EReadError();
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (uint64_t i = 0; i < count; ++i) {
        const double x = r.S16(), y = r.S16();
        points.append({x, y});
    }
    return points;
}

// An object table that refuses the object ends the playback, because this exception leaves the
// handler. Handlers that tolerate bad data therefore call this outside their own try blocks.
void Add(WmfContext& c, GdiObject object) {
    if (!c.dc.Objects().Add(std::move(object))) throw EInvalidGraphic(kMetafileNotValid);
}

// ---- State ----

void AddStateHandlers(WmfTable& t, auto set) {
    set(t, 0x0000, [](const WmfRecord&, WmfContext& c) { c.ended = true; });
    set(t, 0x001E, [](const WmfRecord&, WmfContext& c) { c.dc.Save(); });
    set(t, 0x0127, [](const WmfRecord& rec, WmfContext& c) { c.dc.Restore(rec.Params().S16()); });
    set(t, 0x0102, [](const WmfRecord& rec, WmfContext& c) { c.dc.State().bkMode = rec.Params().U16(); });
    set(t, 0x0104, [](const WmfRecord& rec, WmfContext& c) { c.dc.State().rop2 = rec.Params().U16(); });
    set(t, 0x0106, [](const WmfRecord& rec, WmfContext& c) { c.dc.State().fillMode = rec.Params().U16(); });
    set(t, 0x012E, [](const WmfRecord& rec, WmfContext& c) { c.dc.State().textAlign = rec.Params().U16(); });
    set(t, 0x0201, [](const WmfRecord& rec, WmfContext& c) {
        // The reader needs a name because ReadColor takes it by non-const reference, which cannot
        // bind to the temporary that Params() returns.
        ByteReader r = rec.Params();
        c.dc.State().bkColor = ReadColor(r);
    });
    set(t, 0x0209, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().textColor = ReadColor(r);
    });
    // The window maps the file's logical units; the viewport is ours (the target), so the
    // viewport records and the mapping mode are left alone, as placeable files expect.
    set(t, 0x020B, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.State().windowOrg = ReadYX(r);
    });
    set(t, 0x020C, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        // Read as a y, x pair like a point, so x() is the width and y() the height.
        const QPointF ext = ReadYX(r);
        c.dc.State().windowExt = QSizeF(ext.x(), ext.y());
    });
    set(t, 0x020F, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        // Relative to the current origin, so repeated records add up.
        c.dc.State().windowOrg += ReadYX(r);
    });
    set(t, 0x0410, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const int16_t yDen = r.S16(), yNum = r.S16(), xDen = r.S16(), xNum = r.S16();
        // A zero divisor on either axis leaves both extents as they were.
        if (xDen == 0 || yDen == 0) return;
        QSizeF& e = c.dc.State().windowExt;
        // Multiplying before dividing happens in floating point, so nothing is truncated: a width
        // of 1000 scaled by 3 over 4 becomes 750, and a width of 10 by 1 over 4 becomes 2.5.
        e = QSizeF(e.width() * xNum / xDen, e.height() * yNum / yDen);
    });
}

// ---- Objects ----

LogFont ReadFont(ByteReader& r) {
    LogFont f;
    f.height = r.S16();
    f.width = r.S16();
    f.escapement = r.S16();
    r.S16();
    f.weight = r.S16();
    f.italic = r.U8();
    f.underline = r.U8();
    f.strikeOut = r.U8();
    f.charSet = r.U8();
    r.Skip(4);
    std::vector<uint8_t> name;
    // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever comes
    // first, so a record cut right after the name is still accepted.
    while (r.Remaining() > 0 && name.size() < 32) {
        const uint8_t ch = r.U8();
        if (ch == 0) break;
        name.push_back(ch);
    }
    // The face name is read with character set 0 whatever the font declares; f.charSet matters
    // later, when text is drawn with this font.
    f.face = DecodeText(name, 0);
    return f;
}

void AddObjectHandlers(WmfTable& t, auto set) {
    set(t, 0x02FA, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        LogPen pen;
        pen.style = r.U16();
        // The width is stored as a point of which only x is used; a negative one becomes 0.
        pen.width = std::max<int16_t>(r.S16(), 0);
        r.S16();
        pen.color = ReadColor(r);
        Add(c, pen);
    });
    set(t, 0x02FC, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const uint16_t style = r.U16();
        LogBrush b;
        b.color = ReadColor(r);
        b.hatch = r.U16();
        // Style 1 paints nothing and style 2 uses the hatch; every other value falls back to a
        // solid brush of the given colour.
        b.kind = style == 1 ? OutputBrush::Null : style == 2 ? OutputBrush::Hatched : OutputBrush::Solid;
        Add(c, b);
    });
    set(t, 0x02FB, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        Add(c, ReadFont(r));
    });
    set(t, 0x0142, [](const WmfRecord& rec, WmfContext& c) {
        // DIBCREATEPATTERNBRUSH: style, colour usage, a packed DIB. A pattern we cannot read
        // still takes its slot.
        ByteReader r = rec.Params();
        r.U16();
        const uint16_t usage = r.U16();
        const auto packed = r.Bytes(r.Remaining());
        // The gray brush that takes the slot if either step below throws.
        LogBrush b{OutputBrush::Solid, Qt::gray, 0, {}};
        try {
            // The packed bytes hold info and pixels back to back, and the size of the info is
            // where they are split. Usage 1 means that the colour table holds 16-bit palette
            // indices instead of colours.
            const size_t infoSize = DibInfoSize(packed, usage == 1);
            b.pattern = DecodeDib(packed.first(infoSize), packed.subspan(infoSize), usage == 1);
            // Set only after decoding has succeeded, so a failure leaves the brush solid and never
            // a pattern without an image.
            b.kind = OutputBrush::Pattern;
        } catch (const Exception&) {
        }
        Add(c, b);
    });
    // Old-style pattern brushes, palettes: only their slot matters here.
    set(t, 0x01F9, [](const WmfRecord&, WmfContext& c) { Add(c, LogBrush{OutputBrush::Solid, Qt::gray, 0, {}}); });
    set(t, 0x00F7, [](const WmfRecord&, WmfContext& c) { Add(c, OtherObject{}); });
    set(t, 0x06FF, [](const WmfRecord& rec, WmfContext& c) {
        // CREATEREGION: a header, then scans of (count, top, bottom, count/2 x-pairs, count).
        Region region;
        try {
            ByteReader r = rec.Params();
            r.Skip(10);  // next in chain, object type, object count, region size
            // Signed, so a negative count skips the loop and is treated like zero, where the
            // bounding box becomes the region.
            const int16_t scans = r.S16();
            r.S16();     // largest scan
            const QRectF bounds = [&] {
                // Left, top, right, bottom here, the reverse of what ReadBox expects.
                const double l = r.S16(), tp = r.S16(), rr = r.S16(), b = r.S16();
                return QRectF(QPointF(l, tp), QPointF(rr, b));
            }();
            QPainterPath shape;
            // With the winding rule, overlapping rectangles add up; the default odd-even rule
            // would leave holes where two of them cover the same area.
            shape.setFillRule(Qt::WindingFill);
            for (int s = 0; s < scans; ++s) {
                const uint16_t count = r.U16();
                const double top = r.S16(), bottom = r.S16();
                // The count is of x values, not pairs: 4 gives two rectangles, at k = 0 and k = 2.
                // An unpaired last value makes no rectangle.
                for (int k = 0; k + 1 < count; k += 2) {
                    const double left = r.S16(), right = r.S16();
                    shape.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
                }
                r.U16();
            }
            if (scans <= 0) shape.addRect(bounds.normalized());
            c.Spend(uint64_t(std::max<int16_t>(scans, 0)));
            // The region is mapped with the window in force when it is created, so later window
            // records do not move it. This is also the last step of the try block, so a short read
            // leaves the shape empty.
            region.shape = c.dc.LogicalToOutput().map(shape);
        } catch (const EReadError&) {
            // A damaged region is empty but keeps its slot, so later indices stay right.
        }
        Add(c, region);
    });
    set(t, 0x012D, [](const WmfRecord& rec, WmfContext& c) {
        // An index that yields no object is ignored and the current selection stays.
        if (const GdiObject* o = c.dc.Objects().Get(rec.Params().U16())) c.dc.SelectObject(*o);
    });
    set(t, 0x01F0, [](const WmfRecord& rec, WmfContext& c) { c.dc.Objects().Delete(rec.Params().U16()); });
    set(t, 0x012C, [](const WmfRecord& rec, WmfContext& c) {
        const GdiObject* o = c.dc.Objects().Get(rec.Params().U16());
        // Unlike selecting an object, a missing or non-region index still acts: it selects no
        // shape at all instead of keeping the previous clip.
        if (o && std::holds_alternative<Region>(*o)) c.dc.SelectClip(std::get<Region>(*o).shape, RGN_COPY);
        else c.dc.SelectClip(std::nullopt, RGN_COPY);
    });
}

// ---- Drawing and clipping ----

void Arcs(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    // Parameters come last-first, so the end point precedes the start point and the box follows
    // both.
    const QPointF end = ReadYX(r), start = ReadYX(r);
    const QRectF box = ReadBox(r);
    const ArcKind kind = rec.function == 0x081A ? ArcKind::Pie : rec.function == 0x0830 ? ArcKind::Chord : ArcKind::Arc;
    c.dc.Arc(box, start, end, kind);
}

const GdiObject* Object(WmfContext& c, uint16_t index) { return c.dc.Objects().Get(index); }

void RegionPaint(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    // All four region records begin with the region's index; the fill and frame records alone go
    // on to name a brush, which is why that is read further down.
    const GdiObject* region = Object(c, r.U16());
    if (!region || !std::holds_alternative<Region>(*region)) return;
    const QPainterPath shape = std::get<Region>(*region).shape;
    switch (rec.function) {
        case 0x012B: c.dc.FillOutputShape(shape, c.dc.State().brush, RasterOp::Copy); break;  // PAINTREGION
        case 0x012A:  // INVERTREGION
            // A brush has to be passed, but inverting depends on the destination alone, so its
            // colour has no effect.
            c.dc.FillOutputShape(shape, LogBrush{OutputBrush::Solid, Qt::white, 0, {}}, RasterOp::NotDest);
            break;
        default: {  // FILLREGION, FRAMEREGION: then a brush
            const GdiObject* brush = Object(c, r.U16());
            if (!brush || !std::holds_alternative<LogBrush>(*brush)) return;
            if (rec.function == 0x0228) {
                c.dc.FillOutputShape(shape, std::get<LogBrush>(*brush), RasterOp::Copy);
            } else {
                // The frame's thickness comes as height, then width, and is swapped for QSizeF.
                const double h = r.S16(), w = r.S16();
                c.dc.FrameOutputShape(shape, std::get<LogBrush>(*brush), QSizeF(w, h));
            }
        }
    }
}

void AddDrawingHandlers(WmfTable& t, auto set) {
    set(t, 0x0213, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.LineTo(ReadYX(r));
    });
    set(t, 0x0214, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.MoveTo(ReadYX(r));
    });
    set(t, 0x0324, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const int16_t n = r.S16();
        // A negative count is taken as zero before widening; converted directly to an unsigned
        // type it would become enormous.
        c.Spend(uint64_t(std::max<int16_t>(n, 0)));
        c.dc.Polygons({ReadXYPoints(r, uint64_t(std::max<int16_t>(n, 0)))});
    });
    set(t, 0x0325, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const int16_t n = r.S16();
        c.Spend(uint64_t(std::max<int16_t>(n, 0)));
        c.dc.Polyline(ReadXYPoints(r, uint64_t(std::max<int16_t>(n, 0))), false);
    });
    set(t, 0x0538, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const uint16_t polys = r.U16();
        if (polys > r.Remaining() / 2) throw EReadError();
        std::vector<uint16_t> counts(polys);
        // All the counts stand before the first point, so they have to be read in full before any
        // polygon.
        for (uint16_t& n : counts) n = r.U16();
        std::vector<QPolygonF> shapes;
        shapes.reserve(polys);
        for (uint16_t n : counts) {
            // The extra unit makes even an empty polygon cost something, so a long list of zero
            // counts is not free.
            c.Spend(n + 1u);
            shapes.push_back(ReadXYPoints(r, n));  // each count is checked against the bytes left
        }
        c.dc.Polygons(shapes);
    });
    set(t, 0x041B, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.Rectangle(ReadBox(r));
    });
    set(t, 0x0418, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.Ellipse(ReadBox(r));
    });
    set(t, 0x061C, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        // The corner ellipse's height and width come before the box.
        const double h = r.S16(), w = r.S16();
        c.dc.RoundRect(ReadBox(r), QSizeF(w, h));
    });
    set(t, 0x0817, Arcs);
    set(t, 0x081A, Arcs);
    set(t, 0x0830, Arcs);
    set(t, 0x041F, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        const QColor color = ReadColor(r);
        c.dc.SetPixel(ReadYX(r), color);
    });
    set(t, 0x061D, [](const WmfRecord& rec, WmfContext& c) {  // PATBLT
        ByteReader r = rec.Params();
        const uint32_t rop = r.U32();
        const double h = r.S16(), w = r.S16();
        const QPointF at = ReadYX(r);
        c.dc.PatternBlit(QRectF(at, QSizeF(w, h)), RasterOpFromRop3(rop));
    });
    set(t, 0x0415, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.ExcludeClip(ReadBox(r));
    });
    set(t, 0x0416, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.IntersectClip(ReadBox(r));
    });
    set(t, 0x0220, [](const WmfRecord& rec, WmfContext& c) {
        ByteReader r = rec.Params();
        c.dc.OffsetClip(ReadYX(r));
    });
    // One function serves these four and tells them apart by the record's function number; 0x0429,
    // the frame, is the case left over after the others are tested.
    for (uint16_t f : {0x012B, 0x012A, 0x0228, 0x0429}) set(t, f, RegionPaint);
}

// ---- Text ----

void TextOut(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const int16_t count = r.S16();
    // Rejected rather than clamped as point counts are: cast to size_t, a negative length would
    // ask for a huge block.
    if (count < 0) throw EInvalidGraphic(kMetafileNotValid);
    const auto raw = r.Bytes(size_t(count));
    // The position follows the string, so the padding has to be consumed: five characters take six
    // bytes, and without this read y and x would start one byte early.
    if (count & 1) r.U8();  // strings are padded to a whole word
    const QPointF at = ReadYX(r);
    c.Spend(uint64_t(count));
    c.dc.Text(at, DecodeText(raw, c.dc.State().font.charSet), {}, 0, std::nullopt);
}

void ExtTextOut(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const QPointF at = ReadYX(r);
    const int16_t count = r.S16();
    const uint16_t options = r.U16();
    if (count < 0) throw EInvalidGraphic(kMetafileNotValid);
    std::optional<QRectF> rect;
    // The rectangle is stored only when one of these flags is set; reading it otherwise would
    // swallow the first eight bytes of the string.
    if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        const double l = r.S16(), tp = r.S16(), rr = r.S16(), b = r.S16();
        rect = QRectF(QPointF(l, tp), QPointF(rr, b));
    }
    const auto raw = r.Bytes(size_t(count));
    // Here the string may be the last thing in the record, so a missing padding byte is accepted,
    // unlike in TextOut, where the position must still follow.
    if ((count & 1) && r.Remaining() > 0) r.U8();
    std::vector<double> advances;
    // The advances are optional: present when the record still holds one per character.
    if (r.Remaining() >= size_t(count) * 2) {
        // All or nothing: five characters need ten more bytes, and with only eight left the list
        // stays empty.
        for (int i = 0; i < count; ++i) advances.push_back(r.S16());
    }
    c.Spend(uint64_t(count));
    c.dc.Text(at, DecodeText(raw, c.dc.State().font.charSet), advances, options, rect);
}

// ---- Bitmaps ----

// A packed DIB (info then bits) from the reader's position to the record's end.
QImage ReadPackedDib(ByteReader& r, WmfContext& c, bool paletteIndices = false) {
    const auto packed = r.Bytes(r.Remaining());
    // For an 8-bit bitmap with a 40-byte header and a full table of four-byte colours the split
    // falls at 40 + 256 * 4 = 1064; with palette indices it falls at 40 + 256 * 2 = 552.
    const size_t infoSize = DibInfoSize(packed, paletteIndices);
    QImage image = DecodeDib(packed.first(infoSize), packed.subspan(infoSize), paletteIndices);
    // Large bitmaps are charged by area: 640 by 480 pixels cost 307200 / 64 = 4800 units.
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    return image;
}

// DIBBITBLT and DIBSTRETCHBLT: without a bitmap (a record of function's high byte + 3 words)
// they are pattern operations and carry one reserved word more.
void DibBlit(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const bool stretch = rec.function == 0x0B41;
    // For 0x0940 the high byte is 9, so a record of exactly 12 words has no bitmap; for 0x0B41 it
    // is 11 and the length is 14 words.
    const bool noBitmap = rec.bytes.size() / 2 == size_t(rec.function >> 8) + 3;
    const uint32_t rop = r.U32();
    double srcH = 0, srcW = 0;
    if (stretch) {
        srcH = r.S16();
        srcW = r.S16();
    }
    const QPointF src = ReadYX(r);
    if (noBitmap) r.U16();
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    if (!stretch) {
        // The plain blit stores no source size, so the source rectangle takes the destination's
        // and nothing is scaled.
        srcH = h;
        srcW = w;
    }
    const QRectF box(at, QSizeF(w, h));
    if (noBitmap) {
        c.dc.PatternBlit(box, RasterOpFromRop3(rop));
        return;
    }
    const QImage image = ReadPackedDib(r, c);
    c.dc.Image(image, QRectF(src, QSizeF(srcW, srcH)), box, RasterOpFromRop3(rop));
}

void StretchDib(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const uint32_t rop = r.U32();
    const uint16_t usage = r.U16();
    const double srcH = r.S16(), srcW = r.S16();
    const QPointF src = ReadYX(r);
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    const QImage image = ReadPackedDib(r, c, usage == 1);
    // The source's y counts from the bottom of a bottom-up DIB; producers use the whole one.
    const double top = image.height() - src.y() - srcH;
    c.dc.Image(image, QRectF(src.x(), top, srcW, srcH), QRectF(at, QSizeF(w, h)), RasterOpFromRop3(rop));
}

void SetDibToDevice(const WmfRecord& rec, WmfContext& c) {
    ByteReader r = rec.Params();
    const uint16_t usage = r.U16();
    // The scan fields are read only to reach the source position; the number of rows decoded comes
    // from the DIB's own header.
    r.U16();  // scan count
    r.U16();  // first scan
    const QPointF src = ReadYX(r);
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    const QImage image = ReadPackedDib(r, c, usage == 1);
    // The source's y counts from the bottom while the image's rows count from the top: in an image
    // 100 rows high, y = 10 with h = 30 starts at row 60.
    const double top = image.height() - src.y() - h;
    c.dc.Image(image, QRectF(src.x(), top, w, h), QRectF(at, QSizeF(w, h)), RasterOp::Copy);
}

void AddTextAndBitmapHandlers(WmfTable& t, auto set) {
    set(t, 0x0521, TextOut);
    set(t, 0x0A32, ExtTextOut);
    set(t, 0x0940, DibBlit);
    set(t, 0x0B41, DibBlit);
    set(t, 0x0F43, StretchDib);
    set(t, 0x0D33, SetDibToDevice);
}

WmfTable BuildTable() {
    WmfTable table{};
    // Handed to each family's function so that all of them index the table alike: 0x0940 goes to
    // slot 0x40. A second function with the same low byte would silently replace the first.
    auto set = [](WmfTable& t, uint16_t function, WmfHandler handler) {
        t[function & 0xFF] = WmfEntry{function, handler};
    };
    AddStateHandlers(table, set);
    AddObjectHandlers(table, set);
    AddDrawingHandlers(table, set);
    AddTextAndBitmapHandlers(table, set);
    return table;
}

}  // namespace

// Returns true when the end record is reached or fewer than six bytes remain, and false on a
// malformed size, too many records, or an exception. Nothing here undoes the records already
// played before a failure.
bool PlayPlaceable(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                   const QRectF& target, const QRectF& outputBounds) {
    // Built on the first call, which the language makes thread-safe, and only read afterwards.
    static const WmfTable table = BuildTable();
    // The file's logical units are its device units; the window (the bounding box until the
    // file sets its own) maps onto the target.
    DeviceContext dc(canvas, QTransform(), info.pixelsPerMm, outputBounds);
    DcState& s = dc.State();
    // In this mode the two axes scale independently, so the bounding box fills the target even
    // when their proportions differ. All of this is set before the first record, which may already
    // draw or shift the window.
    s.mapMode = MM_ANISOTROPIC;
    s.windowOrg = info.logicalBox.topLeft();
    s.windowExt = info.logicalBox.size();
    s.viewportOrg = target.topLeft();
    s.viewportExt = target.size();
    WmfContext context{dc};
    size_t offset = info.firstRecord;
    uint64_t records = 0;
    try {
        // The offset is compared with the size first because the subtraction is unsigned and would
        // wrap if firstRecord lay beyond the end.
        while (!context.ended && bytes.size() >= offset && bytes.size() - offset >= 6) {
            ByteReader head(bytes);
            head.Seek(offset);
            // Widened before doubling: in 32 bits a size of 0x80000003 words would wrap to 6 bytes
            // and pass the check below.
            const uint64_t size = uint64_t(head.U32()) * 2;
            const uint16_t function = head.U16();
            // The lower bound guarantees that every round moves forward and that the header is
            // complete; the upper bound keeps the record, and so next, inside the file.
            if (size < 6 || size > bytes.size() - offset) return false;
            const size_t next = offset + size_t(size);
            if (++records > kMaxRecords) return false;
            // Charged for every record, including those that no handler knows.
            context.Spend(1);
            const WmfEntry& entry = table[function & 0xFF];
            // Comparing the whole number matters: 0x0340 also lands in slot 0x40, but the entry
            // there is for 0x0940, so the record is passed over.
            if (entry.handler && entry.function == function)
                entry.handler(WmfRecord{function, bytes.subspan(offset, size_t(size))}, context);
            // Taken from the size field and not from how far the handler read, so parameters left
            // unread do not disturb the next record.
            offset = next;
        }
    } catch (const Exception&) {
        return false;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a damaged file, so the caller sees the same false
        // for both.
        return false;
    }
    return true;
}

}  // namespace metafile
