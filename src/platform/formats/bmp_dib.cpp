#include "platform/formats/bmp_dib.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/failures/failures.h"

namespace dib {

namespace {

[[noreturn]] void Invalid() {
    throw EInvalidGraphic(kBitmapNotValid);
}

// Header sizes. Windows: BITMAPINFOHEADER (40), the V2 and V3 headers of Photoshop and Windows
// CE (52, 56: colour masks, then an alpha mask, inside the header), V4 (108) and V5 (124).
// OS/2 1.x: 12. OS/2 2.x: 64 bytes, which writers may cut after any field from the bit count
// on; cut at 40 it is the same as Windows' header and is read as one.
constexpr uint32_t kCoreHeader = 12;
constexpr uint32_t kInfoHeader = 40;
constexpr uint32_t kV2Header = 52;
constexpr uint32_t kV3Header = 56;
constexpr uint32_t kV4Header = 108;
constexpr uint32_t kV5Header = 124;
constexpr uint32_t kOs2MinHeader = 16;
constexpr uint32_t kOs2MaxHeader = 64;

bool IsWindowsHeaderSize(uint32_t size) {
    return size == kInfoHeader || size == kV2Header || size == kV3Header || size == kV4Header ||
           size == kV5Header;
}

// OS/2 2.x field ends after the bit count: compression 20, image size 24, resolutions 28 and
// 32, colours used 36 and important 40, units 42, reserved 44, recording 46, rendering 48,
// size1 52, size2 56, colour encoding 60, identifier 64.
bool IsOs2HeaderSize(uint32_t size) {
    if (size < kOs2MinHeader || size > kOs2MaxHeader || IsWindowsHeaderSize(size)) return false;
    return size <= kInfoHeader ? size % 4 == 0 : size <= 48 ? size % 2 == 0 : size % 4 == 0;
}

// The compression codes of each header family, by value.
constexpr std::array kWindowsCompressions{Compression::kRgb,           Compression::kRle8, Compression::kRle4,
                                          Compression::kBitfields,     Compression::kJpeg, Compression::kPng,
                                          Compression::kAlphaBitfields};
constexpr std::array kOs2Compressions{Compression::kRgb, Compression::kRle8, Compression::kRle4,
                                      Compression::kHuffman1D, Compression::kRle24};

template <size_t N>
Compression CompressionOf(const std::array<Compression, N>& codes, uint32_t value) {
    return value < N ? codes[value] : Compression::kUnknown;
}

// The header chain. Each reader reads the fields its version adds after those of the version
// it extends; `in` holds the header without its size field, zero-filled up to 124 bytes so
// that a cut OS/2 2.x header reads its missing fields as 0.
void ReadCoreFields(ByteReader& in, InfoHeader& h) {
    h.core = true;
    h.width = in.U16();
    h.height = in.U16();
    h.planes = in.U16();
    h.bitCount = in.U16();
}

void ReadInfoFields(ByteReader& in, InfoHeader& h) {
    h.width = in.S32();
    h.height = in.S32();
    h.planes = in.U16();
    h.bitCount = in.U16();
    const uint32_t compression = in.U32();
    h.compression = IsWindowsHeaderSize(h.headerSize) ? CompressionOf(kWindowsCompressions, compression)
                                                      : CompressionOf(kOs2Compressions, compression);
    h.imageSize = in.U32();
    in.Skip(8);  // pixels per metre, across and down: the picture is shown pixel for pixel
    h.colorsUsed = in.U32();
    in.Skip(4);  // important colours
}

void ReadV2Fields(ByteReader& in, InfoHeader& h) {
    ReadInfoFields(in, h);
    h.redMask = in.U32();
    h.greenMask = in.U32();
    h.blueMask = in.U32();
    h.headerHasColorMasks = true;
}

void ReadV3Fields(ByteReader& in, InfoHeader& h) {
    ReadV2Fields(in, h);
    h.alphaMask = in.U32();
    h.headerHasAlphaMask = true;
}

// V4 adds the colour space and its end points and gammas, V5 the rendering intent and an
// embedded or linked colour profile: none of them changes the pixels Windows shows on a
// screen without colour management, so both read as V3.
void ReadV4Fields(ByteReader& in, InfoHeader& h) {
    ReadV3Fields(in, h);
}
void ReadV5Fields(ByteReader& in, InfoHeader& h) {
    ReadV4Fields(in, h);
}

// A channel value scaled to 0..255 by v × 255 / max, rounded to nearest: full-scale values
// become 255 and every width, from 1 bit to 32, spreads evenly over the byte.
uint8_t ScaleValue(uint64_t v, uint32_t max) {
    return uint8_t((v * 255 + max / 2) / max);
}

Channel MakeChannel(uint32_t mask) {
    Channel c;
    if (mask == 0) return c;
    c.mask = mask;
    c.shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    c.max = uint32_t((uint64_t{1} << bits) - 1);
    if (bits <= Channel::kTableBits)
        for (uint32_t v = 0; v <= c.max; ++v) c.to8[v] = ScaleValue(v, c.max);
    return c;
}

bool IsContiguous(const Channel& c) {
    return (uint64_t(c.mask) >> c.shift) == c.max;
}

uint8_t Scale(uint32_t pixel, const Channel& c) {
    const uint32_t v = (pixel & c.mask) >> c.shift;
    return c.max < c.to8.size() ? c.to8[v] : ScaleValue(v, c.max);
}

// Writes one pixel of bit-field data.
void PutMasked(uint8_t* out, uint32_t pixel, const Masks& m, bool keepAlpha, DecodeResult& result) {
    out[0] = Scale(pixel, m.blue);
    out[1] = Scale(pixel, m.green);
    out[2] = Scale(pixel, m.red);
    if (keepAlpha && m.alpha.max != 0) {
        if (pixel & m.alpha.mask) result.anyAlpha = true;
        out[3] = Scale(pixel, m.alpha);
    } else {
        out[3] = 0xFF;
    }
}

void PutIndex(uint8_t* out, uint32_t index, const ColorTable& table) {
    const Rgb& c = table.entries[index];
    out[0] = c.b;
    out[1] = c.g;
    out[2] = c.r;
    out[3] = 0xFF;
}

void DecodeIndexedRow(const uint8_t* row, int64_t width, int bits, const ColorTable& table, uint8_t* out,
                      DecodeResult& result) {
    // Pixels are packed from the most significant bits of each byte.
    const uint32_t valueMask = (1u << bits) - 1;
    uint32_t highest = result.highestIndex;
    for (int64_t x = 0; x < width; ++x) {
        const uint64_t bit = uint64_t(x) * uint64_t(bits);
        const uint32_t index = (row[bit / 8] >> (8 - bits - int(bit % 8))) & valueMask;
        highest = std::max(highest, index);
        PutIndex(out + 4 * x, index, table);
    }
    result.highestIndex = highest;
}

void Decode24Row(const uint8_t* row, int64_t width, uint8_t* out) {
    for (int64_t x = 0; x < width; ++x) {
        out[4 * x] = row[3 * x];
        out[4 * x + 1] = row[3 * x + 1];
        out[4 * x + 2] = row[3 * x + 2];
        out[4 * x + 3] = 0xFF;
    }
}

void Decode16Row(const uint8_t* row, int64_t width, const Masks& m, bool keepAlpha, uint8_t* out,
                 DecodeResult& result) {
    for (int64_t x = 0; x < width; ++x) {
        const uint32_t pixel = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
        PutMasked(out + 4 * x, pixel, m, keepAlpha, result);
    }
}

void Decode32Row(const uint8_t* row, int64_t width, const Masks& m, bool keepAlpha, uint8_t* out,
                 DecodeResult& result) {
    for (int64_t x = 0; x < width; ++x) {
        const uint8_t* p = row + 4 * x;
        const uint32_t pixel =
            uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        PutMasked(out + 4 * x, pixel, m, keepAlpha, result);
    }
}

}  // namespace

InfoHeader ReadInfoHeader(ByteReader& in) {
    InfoHeader h;
    h.headerSize = in.U32();
    if (h.headerSize == kCoreHeader) {
        ReadCoreFields(in, h);
        return h;
    }
    if (!IsWindowsHeaderSize(h.headerSize) && !IsOs2HeaderSize(h.headerSize)) Invalid();

    uint8_t fields[kV5Header] = {};
    const auto stored = in.Bytes(h.headerSize - 4);
    std::memcpy(fields, stored.data(), stored.size());
    ByteReader f(std::span<const uint8_t>(fields, sizeof fields));
    switch (h.headerSize) {
        case kV5Header:
            ReadV5Fields(f, h);
            break;
        case kV4Header:
            ReadV4Fields(f, h);
            break;
        case kV3Header:
            ReadV3Fields(f, h);
            break;
        case kV2Header:
            ReadV2Fields(f, h);
            break;
        default:
            ReadInfoFields(f, h);
            break;  // 40, and every OS/2 2.x size
    }
    return h;
}

int64_t AbsoluteHeight(const InfoHeader& header) {
    return header.height < 0 ? -header.height : header.height;
}

bool IsTopDown(const InfoHeader& header) {
    return header.height < 0;
}

bool IsInfoHeaderValid(const InfoHeader& h) {
    if (h.planes != 1) return false;
    if (h.width <= 0 || h.height == 0) return false;
    // The most negative height has no positive counterpart in 32 bits.
    if (h.height == INT32_MIN) return false;
    switch (h.bitCount) {
        case 1:
        case 2:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            return false;
    }
    if (h.core && h.bitCount > 24) return false;
    switch (h.compression) {
        case Compression::kRgb:
            return true;
        // Run lengths code rows from the bottom up; a top-down height has no meaning for them.
        case Compression::kRle8:
            return h.bitCount == 8 && !IsTopDown(h);
        case Compression::kRle4:
            return h.bitCount == 4 && !IsTopDown(h);
        case Compression::kBitfields:
        case Compression::kAlphaBitfields:
            return h.bitCount == 16 || h.bitCount == 32;
        // JPEG and PNG inside a bitmap are for printers: Windows hands them to the printer
        // driver and makes no screen bitmap of them. Huffman 1D and RLE24 are OS/2 only.
        default:
            return false;
    }
}

Masks ReadMasks(ByteReader& in, const InfoHeader& h) {
    Masks m;
    if (h.bitCount != 16 && h.bitCount != 32) return m;
    uint32_t red, green, blue, alpha = 0;
    const bool fields =
        h.compression == Compression::kBitfields || h.compression == Compression::kAlphaBitfields;
    if (!fields) {
        // Plain 16-bit pixels are 5-5-5 with the top bit unused; plain 32-bit pixels are 8-8-8
        // with the top byte as alpha (which only icons use).
        red = h.bitCount == 16 ? 0x7C00 : 0xFF0000;
        green = h.bitCount == 16 ? 0x03E0 : 0xFF00;
        blue = h.bitCount == 16 ? 0x001F : 0xFF;
        alpha = h.bitCount == 16 ? 0 : 0xFF000000;
    } else if (h.headerHasColorMasks) {
        red = h.redMask;
        green = h.greenMask;
        blue = h.blueMask;
        alpha = h.headerHasAlphaMask ? h.alphaMask : 0;
    } else {
        // A 40-byte (or OS/2) header: the masks follow it, three, or four with alpha.
        red = in.U32();
        green = in.U32();
        blue = in.U32();
        if (h.compression == Compression::kAlphaBitfields) alpha = in.U32();
    }
    const uint64_t pixelBits = h.bitCount == 16 ? 0xFFFF : 0xFFFFFFFF;
    m.red = MakeChannel(red);
    m.green = MakeChannel(green);
    m.blue = MakeChannel(blue);
    for (const Channel* c : {&m.red, &m.green, &m.blue}) {
        if (c->max == 0 || !IsContiguous(*c) || c->mask > pixelBits) Invalid();
    }
    if ((red & green) || (red & blue) || (green & blue)) Invalid();
    // Alpha is only ever blended for icons; a mask that cannot hold it is dropped, not fatal.
    m.alpha = MakeChannel(alpha);
    if (m.alpha.max != 0 &&
        (!IsContiguous(m.alpha) || m.alpha.mask > pixelBits || (alpha & (red | green | blue))))
        m.alpha = Channel{};
    return m;
}

uint64_t StatedColorEntries(const InfoHeader& h) {
    if (h.core) return h.bitCount <= 8 ? uint64_t{1} << h.bitCount : 0;
    if (h.colorsUsed != 0) return h.colorsUsed;
    return h.bitCount <= 8 ? uint64_t{1} << h.bitCount : 0;
}

ColorTable ReadColorTable(ByteReader& in, const InfoHeader& h, uint64_t entries) {
    ColorTable table;
    const uint64_t entryBytes = h.core ? 3 : 4;
    // Check the whole table first: a forged count fails here, not after a long loop.
    if (entries > in.Remaining() / entryBytes) throw EReadError();
    const uint64_t kept = h.bitCount <= 8 ? std::min<uint64_t>(entries, uint64_t{1} << h.bitCount) : 0;
    for (uint64_t i = 0; i < kept; ++i) {
        Rgb& c = table.entries[i];
        c.b = in.U8();
        c.g = in.U8();
        c.r = in.U8();
        if (!h.core) in.Skip(1);
    }
    in.Skip(size_t((entries - kept) * entryBytes));
    table.count = uint32_t(kept);
    return table;
}

uint64_t StoredRowBytes(const InfoHeader& h) {
    return (uint64_t(h.width) * h.bitCount + 31) / 32 * 4;
}

DecodeResult DecodePlainRows(ByteReader& in, const InfoHeader& h, const Masks& masks, const ColorTable& table,
                             const RowTarget& target) {
    DecodeResult result;
    const int64_t height = AbsoluteHeight(h);
    const size_t rowBytes = size_t(StoredRowBytes(h));
    const bool keepAlpha = target.keepAlpha;
    for (int64_t stored = 0; stored < height; ++stored) {
        const uint8_t* row = in.Bytes(rowBytes).data();
        uint8_t* out = target.Row(int(IsTopDown(h) ? stored : height - 1 - stored));
        switch (h.bitCount) {
            case 16:
                Decode16Row(row, h.width, masks, keepAlpha, out, result);
                break;
            case 24:
                Decode24Row(row, h.width, out);
                break;
            case 32:
                Decode32Row(row, h.width, masks, keepAlpha, out, result);
                break;
            default:
                DecodeIndexedRow(row, h.width, h.bitCount, table, out, result);
                break;
        }
    }
    return result;
}

DecodeResult DecodeRleRows(ByteReader& in, const InfoHeader& h, const ColorTable& table,
                           const RowTarget& target) {
    DecodeResult result;
    const bool rle4 = h.compression == Compression::kRle4;
    const int64_t width = h.width;
    const int64_t height = AbsoluteHeight(h);
    // Writers that code each stored row whole, padding included (ImageMagick does), let a
    // row's last run reach into the padding. Those pixels are not in the picture and are
    // dropped; a run that goes beyond the padding leaves the picture.
    const int64_t paddedWidth = int64_t(StoredRowBytes(h) * 8 / h.bitCount);
    int64_t x = 0;
    int64_t y = 0;  // counted from the bottom row, as the data codes them

    // Checks that `count` pixels fit on the current row, padding included, before any is
    // written; returns how many of them lie inside the picture.
    auto visibleOf = [&](int64_t count) {
        if (y >= height || count > paddedWidth - x) Invalid();
        return int(std::clamp<int64_t>(width - x, 0, count));
    };
    auto rowAt = [&]() { return target.Row(int(height - 1 - y)) + 4 * x; };
    auto put = [&](uint8_t* out, uint32_t index) {
        result.highestIndex = std::max(result.highestIndex, index);
        PutIndex(out, index, table);
    };

    for (;;) {
        // Some writers stop after the last row without the end-of-bitmap marker.
        if (y >= height && !in.Has(2)) return result;
        const uint8_t count = in.U8();
        const uint8_t value = in.U8();
        if (count > 0) {
            // Encoded run: `count` pixels of `value`; under RLE4 its two nibbles alternate,
            // high first.
            const int visible = visibleOf(count);
            uint8_t* out = visible > 0 ? rowAt() : nullptr;
            for (int i = 0; i < visible; ++i) {
                const uint32_t index = rle4 ? (i % 2 == 0 ? value >> 4 : value & 0x0F) : value;
                put(out + 4 * size_t(i), index);
            }
            x += count;
            continue;
        }
        switch (value) {
            case 0:  // end of line: the rest of the row keeps the skipped-pixel colour
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap: so do all rows not reached
                return result;
            case 2: {  // delta: move right and up, skipping pixels
                const uint8_t dx = in.U8();
                const uint8_t dy = in.U8();
                x += dx;
                y += dy;
                if (x > width || y > height) Invalid();
                break;
            }
            default: {
                // Absolute run: `value` pixels stored one by one (two per byte under RLE4),
                // padded to a 16-bit boundary.
                const size_t bytes = rle4 ? (size_t(value) + 1) / 2 : value;
                const uint8_t* data = in.Bytes(bytes).data();
                if (bytes % 2) in.Skip(1);
                const int visible = visibleOf(value);
                uint8_t* out = visible > 0 ? rowAt() : nullptr;
                for (int i = 0; i < visible; ++i) {
                    const uint32_t index =
                        rle4 ? (i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 0x0F) : data[i];
                    put(out + 4 * size_t(i), index);
                }
                x += value;
                break;
            }
        }
    }
}

}  // namespace dib
