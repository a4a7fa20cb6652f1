// Device-independent bitmaps as metafile records embed them: a BITMAPINFO (header, masks,
// colour table) and the pixel bits, each a byte range the record points at.
#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>
#include <vector>

namespace metafile {

// The largest embedded bitmap we decode, in pixels: 64 Mi pixels (256 MiB decoded) is far
// beyond what any producer embeds in a picture, and keeps a forged header from asking for more.
inline constexpr int64_t kMaxBitmapPixels = int64_t(1) << 26;

// Decodes what the .bmp reader decodes, by the same steps (bmp_dib.h): 1, 2, 4, 8, 16, 24 and
// 32 bits per pixel, uncompressed, with bit fields, or RLE8/RLE4 (runs into a row's padding
// dropped, runs or deltas that leave the picture not valid), top-down and bottom-up; and
// embedded PNG and JPEG streams (a null image when those cannot be read: the record draws
// nothing). Short colour tables are read as far as they go, the rest black. The result is
// Format_RGB32 (Format_ARGB32_Premultiplied with keepAlpha for 32-bit sources).
// `paletteIndices`: the colour table holds 16-bit indices into `palette` instead of colours
// (DIB_PAL_COLORS); an index past its end gives black.
// Throws EReadError when the ranges are too short, EInvalidGraphic for what no bitmap can be.
// An uncompressed bitmap is decoded only when its bits really hold every row, so the image
// never outgrows its bytes by more than the depth ratio; RLE output is held to what its
// bytes can encode.
QImage DecodeDib(std::span<const uint8_t> info, std::span<const uint8_t> bits, bool paletteIndices = false,
                 bool keepAlpha = false, std::span<const QRgb> palette = {});

// The bytes that the BITMAPINFO at the start of a packed DIB (header, masks, colour table)
// takes, so that the bits can be found after it. Throws EReadError past the end.
size_t DibInfoSize(std::span<const uint8_t> packed, bool paletteIndices = false);

// Decodes only the rows `scans` of a DIB whose bits hold just those lines (SetDIBitsToDevice):
// the header's height is cut to them, keeping its sign, before decoding.
QImage DecodeDibScans(std::span<const uint8_t> info, std::span<const uint8_t> bits, uint32_t scans,
                      bool paletteIndices, std::span<const QRgb> palette);

// Whether the DIB's rows are stored bottom-up: a positive height in an information header (a
// core header's rows always are). `info` must have been decoded.
bool IsBottomUp(std::span<const uint8_t> info);

// A mask as set and clear bits, row by row: where the DIB is light (a one-bit DIB's set bits,
// whatever colours its table names).
struct DibMask {
    QSize size;
    std::vector<bool> bits;

    bool At(int x, int y) const { return bits[size_t(y) * size_t(size.width()) + size_t(x)]; }
};
DibMask DecodeMask(std::span<const uint8_t> info, std::span<const uint8_t> bits);

// A one-bit DIB drawn in two colours, whatever colours its table names: a clear bit in `clear`
// and a set one in `set` (of a PNG or JPEG stream, black pixels in `clear` and the others in `set`) (a
// monochrome pattern brush takes the text and background colours). A null image when the DIB is not one bit
// deep with both table entries stored.
QImage DecodeMonochrome(std::span<const uint8_t> info, std::span<const uint8_t> bits, QColor clear,
                        QColor set);

// The image in two colours: its dark pixels (grey below half) in `dark`, the others in `light`.
QImage InTwoColors(const QImage& image, QColor dark, QColor light);

}  // namespace metafile
