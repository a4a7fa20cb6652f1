// Playing an enhanced metafile: the shared readers of record fields, the handler table and
// the picture's box mapped onto the target.
#include <QColor>
#include <bit>

#include "platform/failures/failures.h"
#include "platform/metafile/emf_records.h"
#include "platform/metafile/record_loop.h"

namespace metafile {

void EmfContext::Spend(uint64_t units) {
    dc.Spend(units);
}

QRectF ReadRectL(ByteReader& r) {
    const double l = r.S32(), t = r.S32(), rr = r.S32(), b = r.S32();
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPointF ReadPointL(ByteReader& r) {
    const double x = r.S32(), y = r.S32();
    return {x, y};
}

QColor ReadColorRef(ByteReader& r) {
    // COLORREF: red, green, blue, then a byte we ignore.
    const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
    r.U8();
    return QColor(red, green, blue);
}

QPolygonF ReadPoints(ByteReader& r, uint64_t count, bool small) {
    const uint64_t each = small ? 4 : 8;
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

QPainterPath ReadRegionData(ByteReader r) {
    // RGNDATAHEADER: size (32), type (1, rectangles), count, buffer size, bounds; then the
    // rectangles, which never overlap.
    const uint32_t headerSize = r.U32();
    r.U32();
    const uint32_t count = r.U32();
    r.U32();
    ReadRectL(r);
    if (headerSize < 32) throw EReadError();
    r.Seek(headerSize);
    if (count > r.Remaining() / 16) throw EReadError();
    QPainterPath shape;
    shape.setFillRule(Qt::WindingFill);
    for (uint32_t i = 0; i < count; ++i) shape.addRect(ReadRectL(r).normalized());
    return shape;
}

namespace {

EmfHandlerTable BuildTable() {
    EmfHandlerTable table{};
    AddEmfStateHandlers(table);
    AddEmfObjectHandlers(table);
    AddEmfDrawingHandlers(table);
    AddEmfTextHandlers(table);
    AddEmfBitmapHandlers(table);
    return table;
}

}  // namespace

bool PlayEnhanced(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                  const QRectF& target, const QRectF& outputBounds) {
    static const EmfHandlerTable table = BuildTable();
    const QRectF box = info.deviceBox;
    if (!(box.width() > 0) || !(box.height() > 0)) return false;
    // The picture's box in device units lands on the target.
    const QTransform deviceToOutput =
        QTransform::fromTranslate(-box.left(), -box.top()) *
        QTransform::fromScale(target.width() / box.width(), target.height() / box.height()) *
        QTransform::fromTranslate(target.left(), target.top());
    DeviceContext dc(canvas, deviceToOutput, info.pixelsPerMm, outputBounds);
    EmfContext context{dc};
    // The header is the first record.
    return PlayRecords(bytes, 0, RecordFormat::Enhanced, dc, context.ended,
                       [&](uint32_t type, std::span<const uint8_t> record) {
                           if (type < kEmfRecordTypes && table[type])
                               table[type](EmfRecord{type, record}, context);
                       });
}

}  // namespace metafile
