// Bitmaps inside metafile records, decoded by the same steps as .bmp files (bmp_dib.h): header
// versions, depths, masks, run lengths and their rules are one decoder. What only metafiles
// need is the policy below; embedded PNG and JPEG streams go to Qt's readers.
#include "platform/metafile/dib.h"

#include <algorithm>
#include <limits>

#include "platform/failures/failures.h"
#include "platform/formats/bmp_dib.h"
#include "platform/formats/byte_reader.h"
#include "platform/system/picture_size.h"

namespace metafile {
namespace {

// Where a bitmap inside a metafile is read differently from a .bmp file, each with its reason.
struct MetafileDibPolicy {
    // The user loaded a metafile, so data no bitmap can be fails with the metafile kind's text.
    // The player stops at a failing record and keeps what was drawn: a damaged bitmap draws
    // nothing and the metafile still loads.
    const char* notValid = kMetafileNotValid;
    // Producers store only the colours the pixels use, fewer than the header states: the table
    // is read as far as its bytes go and the missing entries are black, where a .bmp file whose
    // table is cut short, or whose pixels point past it, is refused.
    bool shortColorTables = true;
    // DIB_PAL_COLORS: the table holds 16-bit indices into the palette selected into the device
    // context; an index past the palette's end gives black.
    size_t paletteIndexBytes = 2;
};
constexpr MetafileDibPolicy kPolicy;

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(kPolicy.notValid);
}

// The shared steps fail with the bitmap kind's text; this turns it into the metafile kind's.
template <typename Step>
auto WithMetafileFailures(Step step) {
    try {
        return step();
    } catch (const EInvalidGraphic&) {
        Invalid();
    }
}

bool IsStream(const dib::InfoHeader& h) {
    return h.compression == dib::Compression::kJpeg || h.compression == dib::Compression::kPng;
}

bool IsRunLength(const dib::InfoHeader& h) {
    return h.compression == dib::Compression::kRle8 || h.compression == dib::Compression::kRle4;
}

// The information header and the masks after it; leaves `in` at the colour table.
struct Info {
    dib::InfoHeader header;
    dib::Masks masks;
};

Info ReadInfo(ByteReader& in) {
    return WithMetafileFailures([&] {
        Info info;
        info.header = dib::ReadInfoHeader(in);
        const dib::InfoHeader& h = info.header;
        // Embedded PNG and JPEG streams say nothing of depth here; their own headers decide.
        if (IsStream(h)) {
            if (h.width <= 0 || h.height == 0 || h.height == std::numeric_limits<int32_t>::min()) Invalid();
            return info;
        }
        if (!dib::IsInfoHeaderValid(h)) Invalid();
        info.masks = dib::ReadMasks(in, h);
        return info;
    });
}

// Entries the table states, and the bytes each takes.
uint64_t StatedEntries(const dib::InfoHeader& h) {
    return dib::StatedColorEntries(h);
}
size_t EntryBytes(const dib::InfoHeader& h, bool paletteIndices) {
    return paletteIndices ? kPolicy.paletteIndexBytes : h.core ? 3 : 4;
}

dib::ColorTable ReadTable(ByteReader& in, const dib::InfoHeader& h, bool paletteIndices,
                          std::span<const QRgb> palette) {
    if (h.bitCount > 8) return {};
    const size_t entryBytes = EntryBytes(h, paletteIndices);
    const uint64_t present = kPolicy.shortColorTables
                                 ? std::min<uint64_t>(StatedEntries(h), in.Remaining() / entryBytes)
                                 : StatedEntries(h);
    if (!paletteIndices) return dib::ReadColorTable(in, h, present);
    dib::ColorTable table;
    const uint64_t kept = std::min<uint64_t>(present, uint64_t{1} << h.bitCount);
    for (uint64_t i = 0; i < kept; ++i) {
        const uint16_t index = in.U16();
        if (index < palette.size()) {
            const QRgb c = palette[index];
            table.entries[i] = {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))};
        }
    }
    table.count = uint32_t(kept);
    return table;
}

// The rows of `image`. Format_RGB32 and Format_ARGB32_Premultiplied hold B, G, R, A in memory
// on little-endian machines, the order the decoder writes.
RowTarget ImageRows(QImage& image, bool alpha) {
    return RowTarget{image.bits(), size_t(image.bytesPerLine()), image.width(), image.height(), 4, 0, 0,
                     alpha};
}

// Premultiplied pixels never exceed their alpha; sources that are not premultiplied are cut to it.
void ClampToAlpha(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        uint8_t* p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4)
            for (int c = 0; c < 3; ++c) p[c] = std::min(p[c], p[3]);
    }
}

void FillWithFirstEntry(QImage& image, const dib::ColorTable& table) {
    const dib::Rgb c = table.entries[0];
    image.fill(qRgb(c.r, c.g, c.b));
}

}  // namespace

size_t DibInfoSize(std::span<const uint8_t> packed, bool paletteIndices) {
    ByteReader in(packed);
    const Info info = ReadInfo(in);
    const dib::InfoHeader& h = info.header;
    if (IsStream(h)) return in.Position();
    const uint64_t size = in.Position() + StatedEntries(h) * EntryBytes(h, paletteIndices);
    if (!IsRunLength(h)) {
        // A short colour table (see the policy) shows as bytes missing before the rows: the
        // rows are the last bytes, and the table is whatever lies between.
        const uint64_t image = dib::StoredRowBytes(h) * uint64_t(dib::AbsoluteHeight(h));
        if (size > packed.size() && image <= packed.size() - in.Position())
            return size_t(packed.size() - image);
    }
    if (size > packed.size()) throw EReadError();
    return size_t(size);
}

QImage DecodeDib(std::span<const uint8_t> infoBytes, std::span<const uint8_t> bits, bool paletteIndices,
                 bool keepAlpha, std::span<const QRgb> palette) {
    ByteReader in(infoBytes);
    const Info info = ReadInfo(in);
    const dib::InfoHeader& h = info.header;
    const int64_t rows = dib::AbsoluteHeight(h);
    if (h.width > kMaxBitmapPixels || rows > kMaxBitmapPixels || h.width * rows > kMaxBitmapPixels ||
        !PictureFits(h.width, rows))
        Invalid();
    if (IsStream(h)) {
        // Qt's own readers decode the stream; they refuse what does not match its signature,
        // and the size was checked above. Anything they cannot read is left undrawn.
        QImage image = QImage::fromData(bits.data(), int(std::min<size_t>(bits.size(), INT32_MAX)),
                                        h.compression == dib::Compression::kPng ? "PNG" : "JPG");
        if (image.isNull() || int64_t(image.width()) * image.height() > kMaxBitmapPixels) return QImage();
        return image.convertToFormat(keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    const bool rle = IsRunLength(h);
    // A run of two bytes paints at most 255 pixels; an RLE bitmap claiming more than its bytes
    // could paint is refused before anything is allocated.
    if (rle && uint64_t(h.width) * uint64_t(rows) > uint64_t(bits.size()) * 128 + 65536) throw EReadError();
    // Divide rather than multiply, as the .bmp reader does.
    if (!rle && dib::StoredRowBytes(h) > bits.size() / uint64_t(rows)) throw EReadError();
    const dib::ColorTable table = ReadTable(in, h, paletteIndices, palette);

    const bool alpha = keepAlpha && h.bitCount == 32;
    QImage image(int(h.width), int(rows), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfResources();
    const RowTarget target = ImageRows(image, alpha);
    ByteReader pixels(bits);
    WithMetafileFailures([&] {
        if (rle) {
            FillWithFirstEntry(image, table);
            return dib::DecodeRleRows(pixels, h, table, target);
        }
        return dib::DecodePlainRows(pixels, h, info.masks, table, target);
    });
    if (alpha) ClampToAlpha(image);
    return image;
}

}  // namespace metafile
