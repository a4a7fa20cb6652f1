// EMF handlers: bitmap blits and stretches, DIBs to the device, gradient fills. [MS-EMF]
// 2.3.1 bitmap records; EMR_GRADIENTFILL is a drawing record (2.3.5).
#include <QTransform>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/emf/emf_records.h"

namespace metafile {
namespace {

// Record types of this family ([MS-EMF] 2.1.1 RecordType enumeration).
enum : uint32_t {
    EMR_BITBLT = 76,
    EMR_STRETCHBLT,
    EMR_MASKBLT,
    EMR_PLGBLT,
    EMR_SETDIBITSTODEVICE,
    EMR_STRETCHDIBITS,
    EMR_ALPHABLEND = 114,
    EMR_TRANSPARENTBLT = 116,
    EMR_GRADIENTFILL = 118,
};

// The bitmap of a record, its colour table read as colours or as indices into the selected
// palette (DIB_PAL_COLORS).
QImage ReadDib(const EmfRecord& rec, PlayContext& c, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
               uint32_t cbBits, uint32_t usage, bool keepAlpha = false) {
    QImage image = DecodeDib(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), usage == 1, keepAlpha,
                             c.dc.Palette());
    c.dc.ChargeImage(image.size());
    return image;
}

// A mask's bits: set where its one-bit DIB has a set bit (dib.h).
DibMask ReadMask(const EmfRecord& rec, PlayContext& c, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits,
                 uint32_t cbBits) {
    DibMask mask = DecodeMask(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits));
    c.dc.ChargeImage(mask.size);
    return mask;
}

// Where a record's bitmap lies in it.
struct DibRef {
    uint32_t offBmi = 0, cbBmi = 0, offBits = 0, cbBits = 0, usage = 0;
};

// MASKBLT's mask follows its source: x, y, usage, info and bits. Where a mask bit is set the
// foreground operation applies, where it is clear the background one. The ROP4 packs their
// operation indexes as MAKEROP4 does: the foreground's in bits 16..23 (where a ternary code
// keeps it), the background's in bits 24..31. Without a mask the foreground one applies
// everywhere.
void MaskBlit(const EmfRecord& rec, PlayContext& c, ByteReader& r, const QRectF& box, const QRectF& source,
              uint32_t rop4, const DibRef& dib) {
    const int32_t xMask = r.S32(), yMask = r.S32();
    r.U32();  // the mask's colour usage: it is read as bits
    const uint32_t offBmiMask = r.U32(), cbBmiMask = r.U32(), offBitsMask = r.U32(), cbBitsMask = r.U32();
    if (dib.cbBmi == 0) {
        c.dc.PatternBlit(box, PatternRasterOp(rop4 & 0x00FF0000));
        return;
    }
    const RasterOp fore = SourceRasterOp(rop4 & 0x00FF0000);
    const RasterOp back = SourceRasterOp((rop4 >> 8) & 0xFF0000);
    const QImage image = ReadDib(rec, c, dib.offBmi, dib.cbBmi, dib.offBits, dib.cbBits, dib.usage);
    if (cbBmiMask == 0) {
        c.dc.Image(image, source, box, fore);
        return;
    }
    const DibMask mask = ReadMask(rec, c, offBmiMask, cbBmiMask, offBitsMask, cbBitsMask);
    c.dc.MaskedImage(image, source, box, mask, QPoint(xMask, yMask), fore, back);
}

// BITBLT and STRETCHBLT give the source rectangle in the source's logical units: the system's
// player maps it to the bitmap's pixels through the record's source transform, the way it
// maps a destination through the world transform. A transform with rotation, shear, a mirror
// or a zero scale is taken as the identity (the system's player refuses a singular one and
// plays the record untransformed).
QRectF ThroughSourceTransform(const std::array<float, 6>& xform, const QRectF& source) {
    const auto [m11, m12, m21, m22, dx, dy] = xform;
    if (!std::all_of(xform.begin(), xform.end(), [](float f) { return std::isfinite(f); }) || m12 != 0 ||
        m21 != 0 || !(m11 > 0) || !(m22 > 0))
        return source;
    return QTransform(m11, 0, 0, m22, dx, dy).mapRect(source);
}

// BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND, TRANSPARENTBLT: bounds, destination x, y, cx, cy,
// raster operation, source x, y, source transform, background, colour usage, the bitmap's
// info and bits as offset and size; the stretching ones add the source cx, cy. MASKBLT adds a
// mask instead: its x, y, usage, info and bits.
void Blit(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), cx = r.S32(), cy = r.S32();
    const uint32_t rop = r.U32();
    const double xSrc = r.S32(), ySrc = r.S32();
    std::array<float, 6> xform{};  // the source's transform: eM11, eM12, eM21, eM22, eDx, eDy
    for (float& f : xform) f = std::bit_cast<float>(r.U32());
    r.U32();  // background colour of the source
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    double cxSrc = cx, cySrc = cy;
    if (rec.type != EMR_BITBLT && rec.type != EMR_MASKBLT) {
        cxSrc = r.S32();
        cySrc = r.S32();
    }
    const QRectF box(x, y, cx, cy);
    if (rec.type == EMR_MASKBLT) {
        MaskBlit(rec, c, r, box, QRectF(xSrc, ySrc, cxSrc, cySrc), rop,
                 {offBmi, cbBmi, offBits, cbBits, usage});
        return;
    }
    if (cbBmi == 0) {  // no source: a pattern operation with the current brush
        c.dc.PatternBlit(box, PatternRasterOp(rop));
        return;
    }
    const bool alpha = rec.type == EMR_ALPHABLEND && (rop >> 24 & 1);  // AC_SRC_ALPHA
    QImage image = ReadDib(rec, c, offBmi, cbBmi, offBits, cbBits, usage, alpha);
    const QRectF source(xSrc, ySrc, cxSrc, cySrc);
    if (rec.type == EMR_BITBLT || rec.type == EMR_STRETCHBLT) {
        c.dc.Blit(image, ThroughSourceTransform(xform, source), box, rop);
        return;
    }
    if (rec.type != EMR_ALPHABLEND && rec.type != EMR_TRANSPARENTBLT) {
        c.dc.Blit(image, source, box, rop);
        return;
    }
    if (rec.type == EMR_ALPHABLEND) {
        c.dc.AlphaBlend(image, source, box, int((rop >> 16) & 0xFF), alpha);  // the constant alpha
    } else {
        // The colour whose pixels are left out.
        const QRgb key = qRgb(int(rop & 0xFF), int((rop >> 8) & 0xFF), int((rop >> 16) & 0xFF));
        c.dc.TransparentImage(image, source, box, key);
    }
}

// PLGBLT: bounds, the three target corners, source x, y, cx, cy, source transform,
// background, usage, the bitmap's info and bits, then the mask's x, y, usage, info and bits.
// Where the mask is clear the destination stays.
void PlgBlt(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    QPolygonF corners;
    for (int i = 0; i < 3; ++i) corners.append(ReadPointL(r));
    const double xSrc = r.S32(), ySrc = r.S32(), cxSrc = r.S32(), cySrc = r.S32();
    r.Skip(24);
    r.U32();
    const uint32_t usage = r.U32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const int32_t xMask = r.S32(), yMask = r.S32();
    r.U32();  // the mask's colour usage: it is read as bits
    const uint32_t offBmiMask = r.U32(), cbBmiMask = r.U32(), offBitsMask = r.U32(), cbBitsMask = r.U32();
    if (cbBmi == 0) return;
    const QImage image = ReadDib(rec, c, offBmi, cbBmi, offBits, cbBits, usage);
    const QRectF source(xSrc, ySrc, cxSrc, cySrc);
    if (cbBmiMask > 0) {
        const DibMask mask = ReadMask(rec, c, offBmiMask, cbBmiMask, offBitsMask, cbBitsMask);
        c.dc.MaskedImage(image, source, corners, mask, QPoint(xMask, yMask));
        return;
    }
    c.dc.Image(image, source, corners, RasterOp::Copy);
}

// STRETCHDIBITS: bounds, destination x, y, source x, y, cx, cy, info and bits, usage, raster
// operation, destination cx, cy. The source's y counts from the bottom of a bottom-up DIB.
void StretchDIBits(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), xSrc = r.S32(), ySrc = r.S32();
    const double cxSrc = r.S32(), cySrc = r.S32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const uint32_t usage = r.U32();
    const uint32_t rop = r.U32();
    const double cx = r.S32(), cy = r.S32();
    const QImage image = ReadDib(rec, c, offBmi, cbBmi, offBits, cbBits, usage);
    const double top = IsBottomUp(rec.Range(offBmi, cbBmi)) ? image.height() - ySrc - cySrc : ySrc;
    c.dc.Blit(image, QRectF(xSrc, top, cxSrc, cySrc), QRectF(x, y, cx, cy), rop);
}

// SETDIBITSTODEVICE: bounds, destination x, y, source x, y, cx, cy, info and bits, usage,
// first scan line and number of scan lines. The bits hold only those lines.
void SetDIBitsToDevice(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const double x = r.S32(), y = r.S32(), xSrc = r.S32(), ySrc = r.S32();
    const double cx = r.S32(), cy = r.S32();
    const uint32_t offBmi = r.U32(), cbBmi = r.U32(), offBits = r.U32(), cbBits = r.U32();
    const uint32_t usage = r.U32();
    r.U32();  // first scan
    const uint32_t scans = r.U32();
    const QImage image = DecodeDibScans(rec.Range(offBmi, cbBmi), rec.Range(offBits, cbBits), scans,
                                        usage == 1, c.dc.Palette());
    c.dc.ChargeImage(image.size());
    const double top = image.height() - ySrc - cy;
    c.dc.Image(image, QRectF(xSrc, top, cx, cy), QRectF(x, y, cx, cy), RasterOp::Copy);
}

// GRADIENTFILL: bounds, vertex count, shape count, mode; vertices of x, y and 16-bit red,
// green, blue, alpha; then rectangles (two vertex indices) or triangles (three).
void GradientFill(const EmfRecord& rec, PlayContext& c) {
    ByteReader r = rec.Params();
    ReadRectL(r);
    const uint32_t vertices = r.U32(), shapes = r.U32(), mode = r.U32();
    if (vertices > r.Remaining() / 16) throw EReadError();
    struct Vertex {
        QPointF at;
        QColor color;
    };
    std::vector<Vertex> v(vertices);
    for (Vertex& each : v) {
        each.at = ReadPointL(r);
        const int red = r.U16() >> 8, green = r.U16() >> 8, blue = r.U16() >> 8;
        r.U16();
        each.color = QColor(red, green, blue);
    }
    const uint32_t per = mode == 2 ? 3 : 2;  // GRADIENT_FILL_TRIANGLE
    if (shapes > r.Remaining() / (size_t{4} * per)) throw EReadError();
    c.Spend(uint64_t(vertices) + shapes);
    for (uint32_t i = 0; i < shapes; ++i) {
        uint32_t index[3] = {0, 0, 0};
        for (uint32_t k = 0; k < per; ++k) index[k] = r.U32();
        if (index[0] >= vertices || index[1] >= vertices || index[2] >= vertices) continue;
        if (mode == 2) {
            c.dc.GradientTriangle(QPolygonF{v[index[0]].at, v[index[1]].at, v[index[2]].at},
                                  {v[index[0]].color, v[index[1]].color, v[index[2]].color});
        } else {
            c.dc.GradientRect(QRectF(v[index[0]].at, v[index[1]].at), v[index[0]].color, v[index[1]].color,
                              mode == 1);
        }
    }
}

}  // namespace

void AddEmfBitmapHandlers(EmfHandlerTable& t) {
    t[EMR_BITBLT] = Blit;
    t[EMR_STRETCHBLT] = Blit;
    t[EMR_MASKBLT] = Blit;
    t[EMR_ALPHABLEND] = Blit;
    t[EMR_TRANSPARENTBLT] = Blit;
    t[EMR_STRETCHDIBITS] = StretchDIBits;
    t[EMR_PLGBLT] = PlgBlt;
    t[EMR_SETDIBITSTODEVICE] = SetDIBitsToDevice;
    t[EMR_GRADIENTFILL] = GradientFill;
}

}  // namespace metafile
