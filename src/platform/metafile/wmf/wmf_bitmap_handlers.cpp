// WMF handlers: bitmaps as packed DIBs (info then bits to the record's end), blitted,
// stretched or set to the device.
// [MS-WMF] 2.3.1 bitmap records.
#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/wmf/wmf_records.h"

namespace metafile {
namespace {

// A packed DIB from the reader's position to the record's end; its colour table holds colours,
// or indices into the selected palette (DIB_PAL_COLORS).
QImage ReadPackedDib(ByteReader& r, PlayContext& c, bool paletteIndices = false) {
    const auto packed = r.Bytes(r.Remaining());
    const size_t infoSize = DibInfoSize(packed, paletteIndices);
    QImage image =
        DecodeDib(packed.first(infoSize), packed.subspan(infoSize), paletteIndices, false, c.dc.Palette());
    c.dc.ChargeImage(image.size());
    return image;
}

// DIBBITBLT and DIBSTRETCHBLT: raster operation, (source height and width when stretching),
// source y, x, destination height, width, y, x, then the bitmap. Without a bitmap (a record of
// the function's high byte + 3 words) they are pattern operations and carry one reserved
// word more.
void DibBlit(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const bool stretch = rec.function == META_DIBSTRETCHBLT;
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
        srcH = h;
        srcW = w;
    }
    const QRectF box(at, QSizeF(w, h));
    if (noBitmap) {
        c.dc.PatternBlit(box, PatternRasterOp(rop));
        return;
    }
    const QImage image = ReadPackedDib(r, c);
    c.dc.Blit(image, QRectF(src, QSizeF(srcW, srcH)), box, rop);
}

// STRETCHDIB: raster operation, colour usage, source height, width, y, x, destination height,
// width, y, x, the bitmap. The source's y counts from the bottom of a bottom-up DIB;
// producers use the whole one.
void StretchDib(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint32_t rop = r.U32();
    const uint16_t usage = r.U16();
    const double srcH = r.S16(), srcW = r.S16();
    const QPointF src = ReadYX(r);
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    const QImage image = ReadPackedDib(r, c, usage == 1);
    const double top = image.height() - src.y() - srcH;
    c.dc.Blit(image, QRectF(src.x(), top, srcW, srcH), QRectF(at, QSizeF(w, h)), rop);
}

// SETDIBTODEV: colour usage, scan count, first scan, source y, x, height, width, destination
// y, x, the bitmap.
void SetDibToDevice(const WmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    const uint16_t usage = r.U16();
    r.U16();  // scan count
    r.U16();  // first scan
    const QPointF src = ReadYX(r);
    const double h = r.S16(), w = r.S16();
    const QPointF at = ReadYX(r);
    const QImage image = ReadPackedDib(r, c, usage == 1);
    const double top = image.height() - src.y() - h;
    c.dc.Image(image, QRectF(src.x(), top, w, h), QRectF(at, QSizeF(w, h)), RasterOp::Copy);
}

}  // namespace

void AddWmfBitmapHandlers(WmfHandlerTable& t) {
    SetHandler(t, META_DIBBITBLT, DibBlit);
    SetHandler(t, META_DIBSTRETCHBLT, DibBlit);
    SetHandler(t, META_STRETCHDIB, StretchDib);
    SetHandler(t, META_SETDIBTODEV, SetDibToDevice);
}

}  // namespace metafile
