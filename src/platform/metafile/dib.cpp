// Bitmaps inside metafile records, decoded by the same steps as .bmp files (bmp_dib.h): header
// versions, depths, masks, run lengths and their rules are one decoder. What only metafiles
// need is the policy below; embedded PNG and JPEG streams go to Qt's readers.
#include "platform/metafile/dib.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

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

// The bytes each entry of the colour table takes.
size_t EntryBytes(const dib::InfoHeader& h, bool paletteIndices) {
    return paletteIndices ? kPolicy.paletteIndexBytes : h.core ? 3 : 4;
}

dib::ColorTable ReadTable(ByteReader& in, const dib::InfoHeader& h, bool paletteIndices,
                          std::span<const QRgb> palette) {
    if (h.bitCount > 8) return {};
    // Producers store only the colours the pixels use, fewer than the header states: the table
    // is read as far as its bytes go and the missing entries are black, where a .bmp file whose
    // table is cut short, or whose pixels point past it, is refused.
    const uint64_t present =
        std::min<uint64_t>(dib::StatedColorEntries(h), in.Remaining() / EntryBytes(h, paletteIndices));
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

// A copy of the BITMAPINFO of a one-bit DIB whose two table entries are black (entry 0) and
// white (entry 1), so that its decoded pixels tell its bits apart; none when `info` is no
// one-bit DIB with both entries stored.
std::optional<std::vector<uint8_t>> WithBlackAndWhiteTable(std::span<const uint8_t> info) {
    if (info.size() < 16) return std::nullopt;
    ByteReader h(info);
    const uint32_t headerSize = h.U32();
    const bool core = headerSize == 12;
    h.Seek(core ? 10 : 14);
    const size_t entry = core ? 3 : 4;
    if (headerSize < 12 || h.U16() != 1) return std::nullopt;
    if (headerSize > info.size() || info.size() - headerSize < 2 * entry) return std::nullopt;
    std::vector<uint8_t> plain(info.begin(), info.end());
    std::fill_n(plain.begin() + ptrdiff_t(headerSize), entry, uint8_t(0));
    std::fill_n(plain.begin() + ptrdiff_t(headerSize + entry), 3, uint8_t(0xFF));
    return plain;
}

}  // namespace

size_t DibInfoSize(std::span<const uint8_t> packed, bool paletteIndices) {
    ByteReader in(packed);
    const Info info = ReadInfo(in);
    const dib::InfoHeader& h = info.header;
    if (IsStream(h)) return in.Position();
    const uint64_t size = in.Position() + dib::StatedColorEntries(h) * EntryBytes(h, paletteIndices);
    if (!IsRunLength(h)) {
        // A short colour table (see ReadTable) shows as bytes missing before the rows: the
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

QImage DecodeDibScans(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t scans,
                      bool paletteIndices, std::span<const QRgb> palette) {
    std::vector<uint8_t> cut(info.begin(), info.end());
    if (cut.size() >= 12) {
        ByteReader h(cut);
        if (h.U32() >= 40) {
            h.Seek(8);
            const int32_t height = h.S32();
            const int64_t lines = std::min<int64_t>(scans, height < 0 ? -int64_t(height) : height);
            const auto stored = uint32_t(int32_t(height < 0 ? -lines : lines));
            for (size_t i = 0; i < 4; ++i) cut[8 + i] = uint8_t(stored >> (8 * i));
        }
    }
    return DecodeDib(cut, bits, paletteIndices, false, palette);
}

bool IsBottomUp(std::span<const uint8_t> info) {
    ByteReader h(info);
    if (h.U32() < 40) return true;
    h.Seek(8);
    return h.S32() > 0;
}

DibMask DecodeMask(std::span<const uint8_t> info, std::span<const uint8_t> bits) {
    const std::optional<std::vector<uint8_t>> plain = WithBlackAndWhiteTable(info);
    const QImage image = plain ? DecodeDib(*plain, bits) : DecodeDib(info, bits);
    DibMask mask{image.size(), std::vector<bool>(size_t(image.width()) * size_t(image.height()))};
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            mask.bits[size_t(y) * size_t(image.width()) + size_t(x)] = qGray(row[x]) >= 128;
    }
    return mask;
}

QImage DecodeMonochrome(std::span<const uint8_t> info, std::span<const uint8_t> bits, QColor clear,
                        QColor set) {
    const std::optional<std::vector<uint8_t>> plain = WithBlackAndWhiteTable(info);
    if (!plain) return {};
    QImage image = DecodeDib(*plain, bits).convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) row[x] = (row[x] & 0xFFFFFF) ? set.rgb() : clear.rgb();
    }
    return image;
}

QImage InTwoColors(const QImage& image, QColor dark, QColor light) {
    QImage two = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < two.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(two.scanLine(y));
        for (int x = 0; x < two.width(); ++x) row[x] = qGray(row[x]) >= 128 ? light.rgb() : dark.rgb();
    }
    return two;
}

}  // namespace metafile
