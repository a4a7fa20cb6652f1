// Device-independent bitmaps as metafile records embed them: a BITMAPINFO (header, masks,
// colour table) and the pixel bits, each a byte range the record points at.
#pragma once

#include <QImage>
#include <cstdint>
#include <span>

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

}  // namespace metafile
