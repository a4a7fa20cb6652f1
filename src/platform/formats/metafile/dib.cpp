#include "platform/formats/metafile/dib.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/failures/failures.h"
#include "platform/formats/byte_reader.h"
#include "platform/graphics/pixel_memory.h"

namespace metafile {
namespace {

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5,
                               kAlphaBitFields = 6 };

struct DibHeader {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // negative: rows stored top first
    unsigned bitCount = 0;
    uint32_t compression = kRgb;
    uint32_t colorsUsed = 0;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool hasMasks = false;
    size_t tableOffset = 0;  // where the colour table starts in the info
    size_t tableEntries = 0;
    size_t entrySize = 4;
};

[[noreturn]] void Invalid() { throw EInvalidGraphic(kMetafileNotValid); }

DibHeader ReadHeader(std::span<const uint8_t> info, bool paletteIndices) {
    ByteReader r(info);
    DibHeader h;
    h.headerSize = r.U32();
    if (h.headerSize == 12) {  // BITMAPCOREHEADER: 16-bit sides, 3-byte colour entries
        h.width = r.U16();
        h.height = r.S16();
        r.U16();  // planes
        h.bitCount = r.U16();
        h.entrySize = 3;
    } else if (h.headerSize >= 40) {
        h.width = r.S32();
        const int32_t height = r.S32();
        // The most negative height has no positive counterpart.
        if (height == std::numeric_limits<int32_t>::min()) Invalid();
        h.height = height;
        r.U16();  // planes
        h.bitCount = r.U16();
        h.compression = r.U32();
        r.Skip(12);  // image size, resolution
        h.colorsUsed = r.U32();
        r.U32();  // colours important
        if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
            h.hasMasks = true;
            // Version 2 and later headers carry the masks; the 40-byte header is followed by
            // three (four with alpha) of them.
            if (h.headerSize < 52) r.Seek(h.headerSize);
            for (int i = 0; i < 3; ++i) h.masks[i] = r.U32();
            if (h.compression == kAlphaBitFields || h.headerSize >= 56) h.masks[3] = r.U32();
        }
    } else {
        Invalid();
    }
    if (h.width <= 0 || h.height == 0) Invalid();
    // Embedded JPEG and PNG streams say nothing of depth here; their own headers decide.
    if (h.compression == kJpeg || h.compression == kPng) {
        h.tableOffset = h.headerSize;
        return h;
    }
    switch (h.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: Invalid();
    }
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (h.compression != kRgb && !h.hasMasks && !rle) Invalid();
    if ((h.compression == kRle8 && h.bitCount != 8) || (h.compression == kRle4 && h.bitCount != 4))
        Invalid();
    if (h.hasMasks && h.bitCount != 16 && h.bitCount != 32) Invalid();
    if (h.height < 0 && rle) Invalid();  // RLE bitmaps are always stored bottom-up

    h.tableOffset = h.headerSize;
    if (h.hasMasks && h.headerSize < 52) h.tableOffset += (h.compression == kAlphaBitFields ? 16 : 12);
    if (paletteIndices) h.entrySize = 2;
    const size_t maxEntries = h.bitCount <= 8 ? size_t(1) << h.bitCount : 0;
    // A colour table longer than the depth can index is allowed; only its first entries count.
    h.tableEntries = h.colorsUsed != 0 ? h.colorsUsed : maxEntries;
    if (h.headerSize == 12) h.tableEntries = maxEntries;
    return h;
}

// The colour table padded to 256 entries, so that no index can escape it.
std::array<QRgb, 256> ReadTable(std::span<const uint8_t> info, const DibHeader& h,
                                std::span<const QRgb> palette) {
    std::array<QRgb, 256> table;
    table.fill(qRgb(0, 0, 0));
    if (h.bitCount > 8) return table;
    ByteReader r(info);
    r.Seek(h.tableOffset);
    // Some producers store only the colours the pixels use, fewer than the header implies;
    // the entries present are read and the rest stay black.
    const size_t usable = std::min<size_t>({h.tableEntries, 256, r.Remaining() / h.entrySize});
    for (size_t i = 0; i < usable; ++i) {
        if (h.entrySize == 2) {
            const uint16_t index = r.U16();
            if (index < palette.size()) table[i] = palette[index];
            continue;
        }
        const uint8_t b = r.U8(), g = r.U8(), red = r.U8();
        if (h.entrySize == 4) r.U8();
        table[i] = qRgb(red, g, b);
    }
    return table;
}

// One channel out of a bit-field pixel, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    explicit Channel(uint32_t m) : mask(m) {
        if (!m) return;
        while (!(m & 1)) { m >>= 1; ++shift; }
        max = m;
    }
    int Of(uint32_t pixel) const {
        if (!max) return 0;
        return int((uint64_t((pixel & mask) >> shift) * 255 + max / 2) / max);
    }
};

void DecodeRows(const DibHeader& h, const std::array<QRgb, 256>& table,
                std::span<const uint8_t> bits, QImage& image, bool keepAlpha) {
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    const uint64_t rowBytes = ((uint64_t(h.width) * h.bitCount + 31) / 32) * 4;
    if (rowBytes * uint64_t(rows) > bits.size()) throw EReadError();
    std::array<uint32_t, 4> masks = h.masks;
    if (!h.hasMasks) {
        if (h.bitCount == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.bitCount == 32) masks = {0xFF0000, 0xFF00, 0xFF, keepAlpha ? 0xFF000000u : 0u};
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const int width = int(h.width);
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* src = bits.data() + rowBytes * uint64_t(row);
        const int64_t y = h.height < 0 ? row : rows - 1 - row;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
        for (int x = 0; x < width; ++x) {
            switch (h.bitCount) {
                case 1: out[x] = table[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
                case 4: out[x] = table[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15]; break;
                case 8: out[x] = table[src[x]]; break;
                case 24: out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]); break;
                case 16:
                case 32: {
                    uint32_t p;
                    if (h.bitCount == 16) {
                        p = uint32_t(src[2 * x] | src[2 * x + 1] << 8);
                    } else {
                        p = uint32_t(src[4 * x]) | uint32_t(src[4 * x + 1]) << 8 |
                            uint32_t(src[4 * x + 2]) << 16 | uint32_t(src[4 * x + 3]) << 24;
                    }
                    int a = keepAlpha && alpha.max ? alpha.Of(p) : 255;
                    int rr = red.Of(p), gg = green.Of(p), bb = blue.Of(p);
                    if (a < 255) {  // premultiplied sources never exceed their alpha
                        rr = std::min(rr, a); gg = std::min(gg, a); bb = std::min(bb, a);
                    }
                    out[x] = qRgba(rr, gg, bb, a);
                    break;
                }
            }
        }
    }
}

void DecodeRle(const DibHeader& h, const std::array<QRgb, 256>& table,
               std::span<const uint8_t> bits, QImage& image) {
    // Pixels that a run never reaches keep the first colour, as unpainted bitmap memory would.
    image.fill(table[0]);
    const int64_t width = h.width, height = h.height;
    int64_t x = 0, y = 0;  // y counts rows from the bottom
    ByteReader r(bits);
    const bool four = h.compression == kRle4;
    auto put = [&](int64_t px, int64_t py, unsigned index) {
        if (px < width && py < height)
            reinterpret_cast<QRgb*>(image.scanLine(int(height - 1 - py)))[px] = table[index & 255];
    };
    while (r.Remaining() >= 2 && y < height) {
        const unsigned count = r.U8(), value = r.U8();
        if (count > 0) {
            for (unsigned i = 0; i < count; ++i, ++x)
                put(x, y, four ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {
            x = 0; ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += r.U8();
            y += r.U8();
        } else {
            const size_t bytes = four ? (value + 1) / 2 : value;
            auto literal = r.Bytes(bytes);
            for (unsigned i = 0; i < value; ++i, ++x)
                put(x, y, four ? ((i & 1) ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            if (bytes & 1) r.Skip(std::min<size_t>(1, r.Remaining()));  // runs are word aligned
        }
    }
}

}  // namespace

size_t DibInfoSize(std::span<const uint8_t> packed, bool paletteIndices) {
    const DibHeader h = ReadHeader(packed, paletteIndices);
    const uint64_t size = h.tableOffset + uint64_t(h.bitCount <= 8 ? h.tableEntries : h.colorsUsed) * h.entrySize;
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (h.compression == kJpeg || h.compression == kPng) return size_t(std::min<uint64_t>(h.tableOffset, packed.size()));
    if (!rle) {
        // A short colour table (see ReadTable) shows as bytes missing before the rows: the
        // rows are the last bytes, and the table is whatever lies between.
        const int64_t rows = h.height < 0 ? -h.height : h.height;
        const uint64_t image = ((uint64_t(h.width) * h.bitCount + 31) / 32) * 4 * uint64_t(rows);
        if (size + image > packed.size() && h.tableOffset <= packed.size() &&
            image <= packed.size() - h.tableOffset)
            return size_t(packed.size() - image);
    }
    if (size > packed.size()) throw EReadError();
    return size_t(size);
}

QImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool paletteIndices,
                 bool keepAlpha, std::span<const QRgb> palette) {
    const DibHeader h = ReadHeader(info, paletteIndices);
    const int64_t rows = h.height < 0 ? -h.height : h.height;
    if (h.width > kMaxBitmapPixels || rows > kMaxBitmapPixels || h.width * rows > kMaxBitmapPixels ||
        !PictureFits(h.width, rows))
        Invalid();
    if (h.compression == kJpeg || h.compression == kPng) {
        // Qt's own readers decode the stream; they refuse what does not match its signature,
        // and the size was checked above. Anything they cannot read is left undrawn.
        QImage image = QImage::fromData(bits.data(), int(std::min<size_t>(bits.size(), INT32_MAX)),
                                        h.compression == kPng ? "PNG" : "JPG");
        if (image.isNull() || int64_t(image.width()) * image.height() > kMaxBitmapPixels) return QImage();
        return image.convertToFormat(keepAlpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    // A run of two bytes paints at most 255 pixels; an RLE bitmap claiming more than its bytes
    // could paint is refused before anything is allocated.
    if (rle && uint64_t(h.width) * uint64_t(rows) > uint64_t(bits.size()) * 128 + 65536) throw EReadError();
    if (!rle) {
        const uint64_t rowBytes = ((uint64_t(h.width) * h.bitCount + 31) / 32) * 4;
        if (rowBytes * uint64_t(rows) > bits.size()) throw EReadError();
    }
    const auto table = ReadTable(info, h, palette);
    const bool alpha = keepAlpha && h.bitCount == 32;
    QImage image(int(h.width), int(rows), alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull()) throw EOutOfResources();
    if (rle) DecodeRle(h, table, bits, image);
    else DecodeRows(h, table, bits, image, alpha);
    return image;
}

}  // namespace metafile
