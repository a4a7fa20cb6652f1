// EMF handlers: bitmap blits and stretches, DIBs to the device, gradient fills. [MS-EMF]
// 2.3.1 bitmap records; EMR_GRADIENTFILL is a drawing record (2.3.5).
#include <QPainter>
#include <algorithm>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "platform/metafile/emf_records.h"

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
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    return image;
}

// A monochrome mask as set (true) and clear bits: its two table entries are replaced by black
// and white before decoding, so whatever colours it names, a set bit comes out white.
std::vector<bool> ReadMask(const EmfRecord& rec, PlayContext& c, uint32_t offBmi, uint32_t cbBmi,
                           uint32_t offBits, uint32_t cbBits, QSize& size) {
    const auto range = rec.Range(offBmi, cbBmi);
    std::vector<uint8_t> info(range.begin(), range.end());
    ByteReader h(info);
    const uint32_t headerSize = h.U32();
    const bool core = headerSize == 12;
    h.Seek(core ? 10 : 14);
    if (h.U16() == 1 && (core || headerSize >= 40)) {
        const size_t entry = core ? 3 : 4;
        if (info.size() >= headerSize + 2 * entry) {
            std::fill_n(info.begin() + ptrdiff_t(headerSize), entry, uint8_t(0));
            std::fill_n(info.begin() + ptrdiff_t(headerSize + entry), 3, uint8_t(0xFF));
        }
    }
    const QImage mask = DecodeDib(info, rec.Range(offBits, cbBits));
    c.Spend(uint64_t(mask.width()) * uint64_t(mask.height()) / 64);
    size = mask.size();
    std::vector<bool> bits(size_t(mask.width()) * size_t(mask.height()));
    for (int y = 0; y < mask.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        for (int x = 0; x < mask.width(); ++x)
            bits[size_t(y) * size_t(mask.width()) + size_t(x)] = qGray(row[x]) >= 128;
    }
    return bits;
}

// One raster operation applied only where the mask has `want`: the source pixels of those
// places, with the others made to leave the destination as it is. Operations that read the
// destination get the value that changes nothing under them (black for XOR and OR, white for
// AND); the others are computed here and drawn over the destination with the rest transparent.
struct MaskedPart {
    QImage image;
    RasterOp op = RasterOp::Copy;
};
MaskedPart MaskPart(const QImage& source, const std::vector<bool>& mask, QSize maskSize, QPoint maskAt,
                    QPoint sourceAt, bool want, RasterOp op) {
    MaskedPart part;
    if (op == RasterOp::Nop || maskSize.isEmpty()) return part;
    const bool readsDest =
        op == RasterOp::Xor || op == RasterOp::Or || op == RasterOp::And || op == RasterOp::NotDest;
    const QRgb neutral = op == RasterOp::And ? 0xFFFFFFFF : 0xFF000000;
    part.image = QImage(source.size(), readsDest ? QImage::Format_RGB32 : QImage::Format_ARGB32);
    part.op = readsDest ? (op == RasterOp::NotDest ? RasterOp::Xor : op) : RasterOp::Copy;
    const QImage src = source.convertToFormat(QImage::Format_RGB32);
    // The mask repeats when it is smaller than the source rectangle.
    auto wrap = [](int64_t v, int n) { return int(((v % n) + n) % n); };
    for (int y = 0; y < src.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(part.image.scanLine(y));
        const int my = wrap(int64_t(y) - sourceAt.y() + maskAt.y(), maskSize.height());
        for (int x = 0; x < src.width(); ++x) {
            const int mx = wrap(int64_t(x) - sourceAt.x() + maskAt.x(), maskSize.width());
            if (mask[size_t(my) * size_t(maskSize.width()) + size_t(mx)] != want) {
                out[x] = readsDest ? neutral : 0;
                continue;
            }
            switch (op) {
                case RasterOp::NotCopy:
                    out[x] = ~in[x] | 0xFF000000;
                    break;
                case RasterOp::Black:
                    out[x] = 0xFF000000;
                    break;
                case RasterOp::White:
                case RasterOp::NotDest:
                    out[x] = 0xFFFFFFFF;
                    break;
                default:
                    out[x] = in[x] | 0xFF000000;
            }
        }
    }
    return part;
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
    QSize maskSize;
    const auto mask = ReadMask(rec, c, offBmiMask, cbBmiMask, offBitsMask, cbBitsMask, maskSize);
    const QPoint maskAt(xMask, yMask), sourceAt(int(source.x()), int(source.y()));
    for (const bool set : {false, true}) {
        const MaskedPart part = MaskPart(image, mask, maskSize, maskAt, sourceAt, set, set ? fore : back);
        if (!part.image.isNull()) c.dc.Image(part.image, source, box, part.op);
    }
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
    if (rec.type != EMR_ALPHABLEND && rec.type != EMR_TRANSPARENTBLT) {
        c.dc.Blit(image, source, box, rop);
        return;
    }
    if (rec.type == EMR_ALPHABLEND) {
        // The constant alpha scales the whole bitmap; composed with "source over".
        const int constant = int((rop >> 16) & 0xFF);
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
    } else {
        // Pixels of the transparent colour are left out.
        const QRgb key = qRgb(int(rop & 0xFF), int((rop >> 8) & 0xFF), int((rop >> 16) & 0xFF));
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int row = 0; row < image.height(); ++row) {
            auto* p = reinterpret_cast<QRgb*>(image.scanLine(row));
            for (int col = 0; col < image.width(); ++col)
                if ((p[col] & 0xFFFFFF) == (key & 0xFFFFFF)) p[col] = 0;
        }
    }
    c.dc.Image(image, source, box, RasterOp::Copy);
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
    QImage image = ReadDib(rec, c, offBmi, cbBmi, offBits, cbBits, usage);
    if (cbBmiMask > 0) {
        QSize maskSize;
        const auto mask = ReadMask(rec, c, offBmiMask, cbBmiMask, offBitsMask, cbBitsMask, maskSize);
        image = MaskPart(image, mask, maskSize, QPoint(xMask, yMask), QPoint(int(xSrc), int(ySrc)), true,
                         RasterOp::Copy)
                    .image;
    }
    c.dc.Image(image, QRectF(xSrc, ySrc, cxSrc, cySrc), corners, RasterOp::Copy);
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
    const auto info = rec.Range(offBmi, cbBmi);
    const QImage image = DecodeDib(info, rec.Range(offBits, cbBits), usage == 1, false, c.dc.Palette());
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
    // Rows are stored bottom-up unless the height is negative (never in the 12-byte header).
    ByteReader h(info);
    bool bottomUp = true;
    if (h.U32() >= 40) {
        h.Seek(8);
        bottomUp = h.S32() > 0;
    }
    const double top = bottomUp ? image.height() - ySrc - cySrc : ySrc;
    c.dc.Blit(image, QRectF(xSrc, top, cxSrc, cySrc), QRectF(x, y, cx, cy), rop);
}

// SETDIBITSTODEVICE: bounds, destination x, y, source x, y, cx, cy, info and bits, usage,
// first scan line and number of scan lines. The bits hold only those lines, so the header's
// height is cut to them before decoding.
void SetDIBitsToDevice(const EmfRecord& rec, PlayContext& c) {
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
    const QImage image = DecodeDib(info, rec.Range(offBits, cbBits), usage == 1, false, c.dc.Palette());
    c.Spend(uint64_t(image.width()) * uint64_t(image.height()) / 64);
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
