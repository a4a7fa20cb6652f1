// Reader of Windows bitmap files. The images inside icons go through the same steps
// (bmp_dib.h) from their own entry, bmp_icon_dib.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/formats/row_target.h"

// Hands over the rows for a width × height picture (both above 0): a target of that size at
// (0, 0), 4 bytes per pixel. Throws EOutOfResources when it cannot.
using BmpRowSource = std::function<RowTarget(int width, int height)>;

// Decodes a whole .bmp file (14-byte file header, information header of any version, colour
// table, pixels plain or run-length coded) into the rows `rows` hands over, which it asks for
// once, after every check of the file, with the fourth byte of every pixel 0xFF.
// Throws EInvalidGraphic (kBitmapNotValid) for a header not beginning with "BM", a plane count
// other than 1 or data that makes no bitmap; EReadError when the file ends before its colour
// table or pixels (checked before anything is allocated); and EOSError for out of memory when a
// complete file's picture is beyond what can be held. After a failure the rows hold no
// meaningful picture; their owner discards them.
void ReadBmp(std::span<const uint8_t> file, const BmpRowSource& rows);

// ReadBmp's first checks alone, on the start of a file: the file header, the information header
// and the colour masks. Throws what ReadBmp throws for them (EReadError when `start` ends
// inside them).
void CheckBmpHeaders(std::span<const uint8_t> start);
