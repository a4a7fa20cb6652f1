// The file's raster operation codes as the canvas's RasterOp: the binary ones of pens (ROP2,
// SetROP2) and the ternary ones of blits (ROP3: BitBlt, StretchDIBits, PatBlt).
#pragma once

#include <cstdint>

#include "platform/metafile/canvas/metafile_canvas.h"

namespace metafile {

// [MS-WMF] 2.1.1.2 BinaryRasterOperation enumeration: R2_BLACK (1) to R2_WHITE (16), of the
// pen P on the destination D.
enum BinaryRasterOperation {
    R2_BLACK = 1,
    R2_NOTMERGEPEN,
    R2_MASKNOTPEN,
    R2_NOTCOPYPEN,
    R2_MASKPENNOT,
    R2_NOT,
    R2_XORPEN,
    R2_NOTMASKPEN,
    R2_MASKPEN,
    R2_NOTXORPEN,
    R2_NOP,
    R2_MERGENOTPEN,
    R2_COPYPEN,
    R2_MERGEPENNOT,
    R2_MERGEPEN,
    R2_WHITE,
};

// A pen's binary raster operation; R2_COPYPEN and any value out of range draw the pen as it is.
RasterOp PenRasterOp(int rop2);

// Ternary raster operations ([MS-WMF] 2.1.1.31 TernaryRasterOperation enumeration). Those
// that read all three of pattern, source and destination are drawn as a plain copy of what
// is read.
bool ReadsSource(uint32_t rop);
RasterOp SourceRasterOp(uint32_t rop);   // of source and destination, for a blit of a bitmap
RasterOp PatternRasterOp(uint32_t rop);  // of brush and destination, for a pattern blit

}  // namespace metafile
