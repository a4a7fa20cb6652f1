// Playing a placeable Windows metafile: the shared readers of record fields, the handler
// table and the bounding box mapped onto the target.
#include "platform/failures/failures.h"
#include "platform/metafile/record_loop.h"
#include "platform/metafile/wmf_records.h"

namespace metafile {

QColor ReadWmfColor(ByteReader& r) {
    const uint8_t red = r.U8(), green = r.U8(), blue = r.U8();
    r.U8();
    return QColor(red, green, blue);
}

QPointF ReadYX(ByteReader& r) {
    const double y = r.S16(), x = r.S16();
    return {x, y};
}

QRectF ReadBox(ByteReader& r) {
    const double b = r.S16(), rr = r.S16(), t = r.S16(), l = r.S16();
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

QPolygonF ReadXYPoints(ByteReader& r, uint64_t count) {
    if (count > r.Remaining() / 4) throw EReadError();
    QPolygonF points;
    points.reserve(qsizetype(count));
    for (uint64_t i = 0; i < count; ++i) {
        const double x = r.S16(), y = r.S16();
        points.append({x, y});
    }
    return points;
}

namespace {

WmfHandlerTable BuildTable() {
    WmfHandlerTable table{};
    AddWmfStateHandlers(table);
    AddWmfObjectHandlers(table);
    AddWmfDrawingHandlers(table);
    AddWmfTextHandlers(table);
    AddWmfBitmapHandlers(table);
    return table;
}

}  // namespace

bool PlayPlaceable(std::span<const uint8_t> bytes, const MetafileInfo& info, MetafileCanvas& canvas,
                   const QRectF& target, const QRectF& outputBounds) {
    static const WmfHandlerTable table = BuildTable();
    // The file's logical units are its device units; the window (the bounding box until the
    // file sets its own) maps onto the target.
    DeviceContext dc(canvas, QTransform(), info.pixelsPerMm, outputBounds);
    dc.State().graphicsMode = GM_COMPATIBLE;
    DcState& s = dc.State();
    s.mapMode = MM_ANISOTROPIC;
    s.windowOrg = info.logicalBox.topLeft();
    s.windowExt = info.logicalBox.size();
    s.viewportOrg = target.topLeft();
    s.viewportExt = target.size();
    WmfContext context{dc};
    return PlayRecords(bytes, info.firstRecord, RecordFormat::Windows, dc, context.ended,
                       [&](uint32_t function, std::span<const uint8_t> record) {
                           const WmfEntry& entry = table[function & 0xFF];
                           if (entry.handler && entry.function == function)
                               entry.handler(WmfRecord{uint16_t(function), record}, context);
                       });
}

}  // namespace metafile
