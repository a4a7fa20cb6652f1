// The JPEG reader: libjpeg's decompression interface, driven the way its documentation
// narrates it, with its fatal errors turned into our failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/formats/row_target.h"

// A progressive file may split its coefficients over any number of scans, and each scan walks
// the whole coefficient buffer however few bytes it holds. Real encoders write about ten;
// libjpeg-turbo's own fuzzers stop at 500, and so do we.
inline constexpr int kMaxProgressiveScans = 500;

struct JpegHeader {
    int width = 0;
    int height = 0;
};

// Reads the header (up to the first scan) for the size. Throws EJPEG with libjpeg's message
// code when libjpeg cannot read it (not a JPEG, a 12-bit file, no image in it).
JpegHeader ReadJpegHeader(std::span<const uint8_t> data);

// The start of a file being read: asked for `count` bytes, returns everything read so far from
// the file's start, `count` bytes or more unless the file ends first. Its failures come out of
// ReadJpegHeader unchanged.
using JpegFileStart = std::function<std::span<const uint8_t>(size_t count)>;

// Reads the header as above from a file, only as far as libjpeg asks for bytes; the outcome is
// the same as for the whole file's bytes.
JpegHeader ReadJpegHeader(const JpegFileStart& start);

// Decodes the whole file at full size with the floating-point inverse DCT and block smoothing,
// into a target of 3 or 4 bytes per pixel (the fourth 0xFF) at any place: what falls outside
// it is clipped.
// Colour files are written 8 bits per channel; grey files go through libjpeg's one-pass
// quantiser (236 levels, its default dither) and its colour map; CMYK and YCCK files are
// turned into RGB (Adobe's inverted CMYK when the file carries Adobe's marker). Warnings are
// ignored.
// Throws EJPEG (libjpeg's message code) on a fatal libjpeg error, EOutOfResources for a size
// beyond PictureFits, EInvalidGraphic for more than kMaxProgressiveScans scans.
void DecodeJpeg(std::span<const uint8_t> data, const RowTarget& target);
