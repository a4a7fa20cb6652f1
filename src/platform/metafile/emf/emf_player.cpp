// Playing an enhanced metafile: the handler table and the picture's box mapped onto the target.
#include "platform/metafile/emf/emf_records.h"
#include "platform/metafile/record_loop.h"

namespace metafile {

namespace {

EmfHandlerTable BuildTable() {
    EmfHandlerTable table{};
    AddEmfStateHandlers(table);
    AddEmfObjectHandlers(table);
    AddEmfDrawingHandlers(table);
    AddEmfClipHandlers(table);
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
    PlayContext context{dc};
    // The header is the first record.
    return PlayRecords(bytes, 0, RecordFormat::Enhanced, dc, context.ended,
                       [&](uint32_t type, std::span<const uint8_t> record) {
                           if (type < kEmfRecordTypes && table[type])
                               table[type](EmfRecord{type, record}, context);
                       });
}

}  // namespace metafile
