/*
 * Turns a record's raw integers into Qt colours, points, rectangles and paths. Except for
 * ReadRegionData, which works on its own copy, the functions advance the caller's reader, so calls
 * must follow the record's field order. Rectangles keep their stored corners, so width or height
 * can be negative.
 */
#include "platform/metafile/record_fields.h"

#include "platform/failures/failures.h"

namespace metafile {

QColor ReadColorRef(ByteReader& r) {
    const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
    r.U8();
    return QColor(red, green, blue);
}

QPolygonF ReadPoints(ByteReader& r, uint64_t count, bool small) {
    const uint64_t each = small ? 4 : 8;
    // Dividing avoids the overflow that count * each could have: with 10 bytes left, 10 / 4 allows
    // 2 small points, so 3 throws.
    if (count > r.Remaining() / each) throw EReadError();
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (uint64_t i = 0; i < count; ++i) {
        if (small) {
            const double x = r.S16(), y = r.S16();
            points.append({x, y});
        } else {
            points.append(ReadPointL(r));
        }
    }
    return points;
}

QRectF ReadRectL(ByteReader& r) {
    const double l = r.S32(), t = r.S32(), rr = r.S32(), b = r.S32();
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF ReadPointL(ByteReader& r) {
    const double x = r.S32(), y = r.S32();
    return {x, y};
}

QPainterPath ReadRegionData(ByteReader r) {
    // RGNDATAHEADER: size (32), type (1, rectangles), count, buffer size, bounds; then the
    // rectangles, which never overlap.
    const uint32_t headerSize = r.U32();
    r.U32();
    const uint32_t count = r.U32();
    r.U32();
    ReadRectL(r);
    if (headerSize < 32) throw EReadError();
    // Counted from the reader's start, so r must begin at the block.
    r.Seek(headerSize);
    if (count > r.Remaining() / 16) throw EReadError();
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (uint32_t i = 0; i < count; ++i) shape.addRect(ReadRectL(r).normalized());
    return shape;
}

QPointF ReadYX(ByteReader& r) {
    // Declarators initialise left to right; reads placed in an argument list could swap y and x.
    const double y = r.S16(), x = r.S16();
    return {x, y};
}

QRectF ReadBox(ByteReader& r) {
    const double b = r.S16(), rr = r.S16(), t = r.S16(), l = r.S16();
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

}  // namespace metafile
