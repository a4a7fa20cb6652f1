// Playing a placeable Windows metafile: the handler table and the bounding box mapped onto
// the target.
#include "platform/metafile/record_loop.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {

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
    dc.Modes().SetGraphicsMode(GM_COMPATIBLE);
    dc.Mapping().SetMapMode(MM_ANISOTROPIC);
    dc.Mapping().SetWindowOrg(info.logicalBox.topLeft());
    dc.Mapping().SetWindowExt(info.logicalBox.size());
    dc.Mapping().SetViewportOrg(target.topLeft());
    dc.Mapping().SetViewportExt(target.size());
    PlayContext context{dc};
    return PlayRecords(bytes, info.firstRecord, RecordFormat::Windows, dc, context.ended,
                       [&](uint32_t function, std::span<const uint8_t> record) {
                           const WmfEntry& entry = table[function & 0xFF];
                           if (entry.handler && entry.function == function)
                               entry.handler(WmfRecord{uint16_t(function), record}, context);
                       });
}

}  // namespace metafile
