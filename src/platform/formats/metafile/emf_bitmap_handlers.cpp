// EMF handlers: bitmap blits and stretches, DIBs to the device, gradient fills.
#include <QPainter>
#include <algorithm>

#include "platform/failures/failures.h"
#include "platform/formats/metafile/dib.h"
#include "platform/formats/metafile/emf_records.h"

namespace metafile {
namespace {

enum : uint32_t {
    EMR_BITBLT = 76, EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT, EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS,
    EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118,
};

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT: bounds, destination x, y, cx, cy,
// raster operation, source x, y, source transform, background, colour usage, the bitmap's
// info and bits as offset and size; the stretching ones add the source cx, cy. MASKBLT's
// mask follows instead; it is not applied (the foreground operation draws the whole source).
void Blit(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), cx = r.S32(), cy = r.S32();
    const uint32_t rop = r.U32();
    const double xSrc = r.S32(), ySrc = r.S32();
    r.Skip(24);  // the source's transform: producers write the identity
    r.U32();     // background colour of the source
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    double cxSrc = cx, cySrc = cy;
    if (rec.type != EMR_BITBLT && rec.type != EMR_MASKBLT) {
        cxSrc = r.S32();
        cySrc = r.S32();
    }
    const QRectF box(x, y, cx, cy);
    if (cbBmi == 0) {  // no source: a pattern operation with the current brush
        c.dc.PatternBlit(box, RasterOpFromRop3(rop));
        return;
    }
    const bool alpha = rec.type == EMR_ALPHABLEND && (rop >> 24 & 1);  // AC_SRC_ALPHA
    QImage image = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), usage == 1, alpha);
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    RasterOp op = RasterOpFromRop3(rop);
    if (rec.type == EMR_ALPHABLEND) {
        // The constant alpha scales the whole bitmap; composed with "source over".
        const int constant = (rop >> 16) & 0xFF;
        if (!alpha) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (constant < 255) {
            QImage faded(image.size(), QImage::Format_ARGB32_Premultiplied);
            faded.fill(Qt::transparent);
            QPainter p(&faded);
            p.setOpacity(constant / 255.0);
            p.drawImage(0, 0, image);
            p.end();
            image = faded;
        }
        op = RasterOp::Copy;
    } else if (rec.type == EMR_TRANSPARENTBLT) {
        // Pixels of the transparent colour are left out.
        const QRgb key = qRgb(rop & 0xFF, (rop >> 8) & 0xFF, (rop >> 16) & 0xFF);
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row) {
            auto* p = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col)
                if ((p[col] & 0xFFFFFF) == (key & 0xFFFFFF)) p[col] = 0;
        }
        op = RasterOp::Copy;
    }
    c.dc.Image(image, QRectF(xSrc, ySrc, cxSrc, cySrc), box, op);
}

// PLGBLT: bounds, the three target corners, source x, y, cx, cy, source transform,
// background, usage, the bitmap's info and bits, then a mask (not applied).
void PlgBlt(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    QPolygonF corners;
    for (int i = 0; i < 3; ++i) corners.append(ReadPointL(r));
    const double xSrc = r.S32(), ySrc = r.S32(), cxSrc = r.S32(), cySrc = r.S32();
    r.Skip(24);
    r.U32();
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    if (cbBmi == 0) return;
    const QImage image = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), usage == 1);
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    c.dc.Image(image, QRectF(xSrc, ySrc, cxSrc, cySrc), corners, RasterOp::Copy);
}

// STRETCHDIBITS: bounds, destination x, y, source x, y, cx, cy, info and bits, usage, raster
// operation, destination cx, cy. The source's y counts from the bottom of a bottom-up DIB.
void StretchDIBits(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), xSrc = r.S32(), ySrc = r.S32();
    const double cxSrc = r.S32(), cySrc = r.S32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const uint32_t usage = r.U32();
    const uint32_t rop = r.U32();
    const double cx = r.S32(), cy = r.S32();
    const auto info = rec.Range(offBmi, cbBmi);
    const QImage image = DecodeDib(info, rec.Range(offBits, cbBits), usage == 1);
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    // Rows are stored bottom-up unless the height is negative (never in the 12-byte header).
    ByteReader h(info);
    bool bottomUp = true;
    if (h.U32() >= 40) {
        h.Seek(8);
        bottomUp = h.S32() > 0;
    }
    const double top = bottomUp ? image.height() - ySrc - cySrc : ySrc;
    c.dc.Image(image, QRectF(xSrc, top, cxSrc, cySrc), QRectF(x, y, cx, cy), RasterOpFromRop3(rop));
}

// SETDIBITSTODEVICE: bounds, destination x, y, source x, y, cx, cy, info and bits, usage,
// first scan line and number of scan lines. The bits hold only those lines, so the header's
// height is cut to them before decoding.
void SetDIBitsToDevice(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), xSrc = r.S32(), ySrc = r.S32();
    const double cx = r.S32(), cy = r.S32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const uint32_t usage = r.U32();
    r.U32();  // first scan
    const uint32_t scans = r.U32();
    auto infoRange = rec.Range(offBmi, cbBmi);
    std::vector<uint8_t> info(infoRange.begin(), infoRange.end());
    if (info.size() >= 12) {
        ByteReader h(info);
        if (h.U32() >= 40) {
            h.Seek(8);
            const int32_t height = h.S32();
            const int64_t lines = std::min<int64_t>(scans, height < 0 ? -int64_t(height) : height);
            const int32_t cut = int32_t(height < 0 ? -lines : lines);
            for (int i = 0; i < 4; ++i) info[8 + size_t(i)] = uint8_t(uint32_t(cut) >> (8 * i));
        }
    }
    const QImage image = DecodeDib(info, rec.Range(offBits, cbBits), usage == 1);
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    const double top = image.height() - ySrc - cy;
    c.dc.Image(image, QRectF(xSrc, top, cx, cy), QRectF(x, y, cx, cy), RasterOp::Copy);
}

// GRADIENTFILL: bounds, vertex count, shape count, mode; vertices of x, y and 16-bit red,
// green, blue, alpha; then rectangles (two vertex indices) or triangles (three).
void GradientFill(const EmfRecord& rec, EmfContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t vertices = r.U32(), shapes = r.U32(), mode = r.U32();
    if (vertices > r.Remaining() / 16) throw EReadError();
    struct Vertex { QPointF at; QColor color; };
    std::vector<Vertex> v(vertices);
    for (Vertex& each : v) {
        each.at = ReadPointL(r);
        const int red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
        r.U16();
        each.color = QColor(red, green, blue);
    }
    const uint32_t per = mode == 2 ? 3 : 2;  // GRADIENT_FILL_TRIANGLE
    if (shapes > r.Remaining() / (4 * per)) throw EReadError();
    c.Spend(uint64_t(vertices) + shapes);
    for (uint32_t i = 0; i < shapes; ++i) {
        uint32_t index[3] = {0, 0, 0};
        for (uint32_t k = 0; k < per; ++k) index[k] = r.U32();
        if (index[0] >= vertices || index[1] >= vertices || index[2] >= vertices) continue;
        if (mode == 2) {
            const QColor a = v[index[0]].color, b = v[index[1]].color, d = v[index[2]].color;
            const QColor mean((a.red() + b.red() + d.red()) / 3, (a.green() + b.green() + d.green()) / 3,
                              (a.blue() + b.blue() + d.blue()) / 3);
            c.dc.GradientTriangle(QPolygonF{v[index[0]].at, v[index[1]].at, v[index[2]].at}, mean);
        } else {
            c.dc.GradientRect(QRectF(v[index[0]].at, v[index[1]].at), v[index[0]].color, v[index[1]].color,
                              mode == 1);
        }
    }
}

}  // namespace

void AddEmfBitmapHandlers(EmfHandlerTable& t) {
    for (uint32_t type : {EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT, EMR_ALPHABLEND, EMR_TRANSPARENTBLT})
        t[type] = Blit;
    t[EMR_STRETCHDIBITS] = StretchDIBits;
    t[EMR_PLGBLT] = PlgBlt;
    t[EMR_SETDIBITSTODEVICE] = SetDIBitsToDevice;
    t[EMR_GRADIENTFILL] = GradientFill;
}

}  // namespace metafile
