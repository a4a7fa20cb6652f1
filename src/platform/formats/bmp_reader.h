// Reader of Windows bitmap files. The images inside icons go through the same steps
// (bmp_dib.h) from their own entry, bmp_icon_dib.h.
#pragma once

#include <cstdint>
#include <span>

class TBitmap;

// Decodes a whole .bmp file (14-byte file header, information header of any version, colour
// table, pixels plain or run-length coded) into `bitmap`, in the screen's pixel format with the
// fourth byte of every pixel 0xFF. Throws EInvalidGraphic (kBitmapNotValid) for a header not
// beginning with "BM", a plane count other than 1 or data that makes no bitmap; EReadError when
// the file ends before its colour table or pixels (checked before anything is allocated); and
// EOSError for out of memory when a complete file's picture is beyond what can be held. After
// a failure `bitmap` holds no meaningful picture; its caller discards it.
void ReadBmp(std::span<const uint8_t> file, TBitmap& bitmap);
