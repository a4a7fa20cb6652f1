// Reader of Windows bitmap files and of the device-independent bitmaps inside icons.
#pragma once

#include <cstdint>
#include <span>

class TBitmap;

// Decodes a whole .bmp file (14-byte file header, information header, colour table, pixels)
// into `bitmap`, in the screen's pixel format. Throws EInvalidGraphic (kBitmapNotValid),
// EReadError when the file ends before its colour table or pixels, or EOSError/EOutOfResources
// when the picture cannot be held. `bitmap` is unspecified after a failure.
void ReadBmp(std::span<const uint8_t> file, TBitmap& bitmap);
