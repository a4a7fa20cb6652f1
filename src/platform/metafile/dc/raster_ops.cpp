#include "platform/metafile/dc/raster_ops.h"

namespace metafile {

// A ternary raster operation's index byte (bits 16..23 of its code) is its truth table over
// the pattern P (the brush), the source S and the destination D: bit P << 2 | S << 1 | D holds
// the result for those three bits. One that reads at most two of them is one of the sixteen
// binary operations, looked up here by its table over X (the source or the pattern) and D:
// bit X << 1 | D, written below from bit 3 down. A pen's binary operation R2_* is the entry
// R2_* - 1 of the same table, X being the pen.
namespace {

uint32_t Rop3Index(uint32_t rop) {
    return (rop >> 16) & 0xFF;
}

RasterOp BinaryRasterOp(uint32_t table) {
    static constexpr RasterOp kOps[16] = {
        RasterOp::Black,             // 0000: 0             R2_BLACK
        RasterOp::NotOr,             // 0001: ~(X | D)      R2_NOTMERGEPEN
        RasterOp::NotSourceAnd,      // 0010: ~X & D        R2_MASKNOTPEN
        RasterOp::NotCopy,           // 0011: ~X            R2_NOTCOPYPEN
        RasterOp::SourceAndNotDest,  // 0100: X & ~D        R2_MASKPENNOT
        RasterOp::NotDest,           // 0101: ~D            R2_NOT
        RasterOp::Xor,               // 0110: X ^ D         R2_XORPEN
        RasterOp::NotAnd,            // 0111: ~(X & D)      R2_NOTMASKPEN
        RasterOp::And,               // 1000: X & D         R2_MASKPEN
        RasterOp::NotXor,            // 1001: ~(X ^ D)      R2_NOTXORPEN
        RasterOp::Nop,               // 1010: D             R2_NOP
        RasterOp::NotSourceOr,       // 1011: ~X | D        R2_MERGENOTPEN
        RasterOp::Copy,              // 1100: X             R2_COPYPEN
        RasterOp::SourceOrNotDest,   // 1101: X | ~D        R2_MERGEPENNOT
        RasterOp::Or,                // 1110: X | D         R2_MERGEPEN
        RasterOp::White,             // 1111: 1             R2_WHITE
    };
    return kOps[table & 15];
}

bool ReadsPattern(uint32_t rop) {
    const uint32_t index = Rop3Index(rop);
    return (index >> 4) != (index & 0x0F);
}

}  // namespace

RasterOp PenRasterOp(int rop2) {
    return rop2 >= R2_BLACK && rop2 <= R2_WHITE ? BinaryRasterOp(uint32_t(rop2 - 1)) : RasterOp::Copy;
}

bool ReadsSource(uint32_t rop) {
    const uint32_t index = Rop3Index(rop);
    return ((index >> 2) & 0x33) != (index & 0x33);
}

RasterOp SourceRasterOp(uint32_t rop) {
    if (ReadsPattern(rop)) return RasterOp::Copy;
    return BinaryRasterOp(Rop3Index(rop));  // the half where P is 0: bits S << 1 | D
}

RasterOp PatternRasterOp(uint32_t rop) {
    if (ReadsSource(rop)) return RasterOp::Copy;
    const uint32_t index = Rop3Index(rop);
    return BinaryRasterOp((index & 0x03) | ((index >> 2) & 0x0C));  // the bits where S is 0
}

}  // namespace metafile
