// The bitmaps that metafile records embed: every depth, bit fields, both row orders, RLE, and
// headers that claim more than their bytes hold.
#include <gtest/gtest.h>

#include "platform/failures/failures.h"
#include "platform/metafile/dib.h"
#include "support/metafile_builder.h"

namespace {

using metafile::DecodeDib;
using mftest::Bytes;

const QRgb R = qRgb(255, 0, 0), G = qRgb(0, 255, 0), B = qRgb(0, 0, 255), W = qRgb(255, 255, 255);

// A BITMAPINFOHEADER of a 2 × `height` bitmap.
Bytes Header(int32_t height, uint16_t bits, uint32_t compression = 0, uint32_t colors = 0) {
    return Bytes()
        .U32(40)
        .S32(2)
        .S32(height)
        .U16(1)
        .U16(bits)
        .U32(compression)
        .U32(0)
        .U32(0)
        .U32(0)
        .U32(colors)
        .U32(0);
}
Bytes& Quad(Bytes& b, QRgb c) {
    return b.U8(uint8_t(qBlue(c))).U8(uint8_t(qGreen(c))).U8(uint8_t(qRed(c))).U8(0);
}

struct DibCase {
    const char* name;
    Bytes info;
    Bytes bits;
    QRgb topLeft, topRight, bottomLeft, bottomRight;
};

std::vector<DibCase> Cases() {
    std::vector<DibCase> cases;
    {  // 1 bit: the table is red, blue; rows are stored bottom first, each padded to 4 bytes
        Bytes info = Header(2, 1);
        Quad(Quad(info, R), B);
        cases.push_back({"OneBit", info, Bytes().U32(0x40).U32(0x80), B, R, R, B});
    }
    {  // 4 bits: two pixels a byte, high nibble first
        Bytes info = Header(2, 4, 0, 4);
        Quad(Quad(Quad(Quad(info, R), G), B), W);
        cases.push_back({"FourBits", info, Bytes().U32(0x01).U32(0x23), B, W, R, G});
    }
    {  // 8 bits with a table of four entries
        Bytes info = Header(2, 8, 0, 4);
        Quad(Quad(Quad(Quad(info, R), G), B), W);
        cases.push_back({"EightBits", info, Bytes().U8(0).U8(1).U16(0).U8(2).U8(3).U16(0), B, W, R, G});
    }
    // 16 bits without masks: 5-5-5
    cases.push_back({"SixteenBits555", Header(2, 16), Bytes().U16(0x7C00).U16(0x03E0).U16(0x001F).U16(0x7FFF),
                     B, W, R, G});
    {  // 16 bits with 5-6-5 bit fields after the header
        Bytes info = Header(2, 16, 3);
        info.U32(0xF800).U32(0x07E0).U32(0x001F);
        cases.push_back({"SixteenBitFields565", info, Bytes().U16(0xF800).U16(0x07E0).U16(0x001F).U16(0xFFFF),
                         B, W, R, G});
    }
    {
        Bytes bits;
        bits.U8(0).U8(0).U8(255).U8(0).U8(255).U8(0).U16(0);      // red, green
        bits.U8(255).U8(0).U8(0).U8(255).U8(255).U8(255).U16(0);  // blue, white
        cases.push_back({"TwentyFourBits", Header(2, 24), bits, B, W, R, G});
        cases.push_back({"TwentyFourBitsTopDown", Header(-2, 24), bits, R, G, B, W});
    }
    {
        Bytes bits;
        Quad(Quad(Quad(Quad(bits, R), G), B), W);
        cases.push_back({"ThirtyTwoBits", Header(2, 32), bits, B, W, R, G});
    }
    {  // RLE8: runs of one pixel, end of line, end of bitmap
        Bytes info = Header(2, 8, 1, 4);
        Quad(Quad(Quad(Quad(info, R), G), B), W);
        Bytes bits;
        bits.U8(1).U8(0).U8(1).U8(1).U8(0).U8(0).U8(1).U8(2).U8(1).U8(3).U8(0).U8(1);
        cases.push_back({"Rle8", info, bits, B, W, R, G});
    }
    return cases;
}

TEST(MetafileDib, DecodesEveryDepthTheRightWayUp) {
    for (const DibCase& c : Cases()) {
        const QImage image = DecodeDib(c.info.data, c.bits.data);
        ASSERT_EQ(image.size(), QSize(2, 2)) << c.name;
        EXPECT_EQ(image.pixel(0, 0), c.topLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 0), c.topRight) << c.name;
        EXPECT_EQ(image.pixel(0, 1), c.bottomLeft) << c.name;
        EXPECT_EQ(image.pixel(1, 1), c.bottomRight) << c.name;
    }
}

TEST(MetafileDib, RefusesHeadersTheirBytesCannotHold) {
    // 30000 × 30000 at 32 bits would be 3.6 GB; four bytes of bits cannot be it.
    EXPECT_THROW(DecodeDib(Header(2, 32).data, Bytes().U32(0).data), EReadError);
    Bytes huge =
        Bytes().U32(40).S32(30000).S32(30000).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    EXPECT_THROW(DecodeDib(huge.data, Bytes().U32(0).data), Exception);
    // RLE: a few bytes can paint only a few runs.
    Bytes rle = Bytes().U32(40).S32(4000).S32(4000).U16(1).U16(8).U32(1).U32(0).U32(0).U32(0).U32(0).U32(0);
    EXPECT_THROW(DecodeDib(rle.data, Bytes().U32(0).data), EReadError);
    // The most negative height, a depth no bitmap has, a header too short.
    EXPECT_THROW(DecodeDib(Header(INT32_MIN, 24).data, Bytes().U32(0).data), EInvalidGraphic);
    EXPECT_THROW(DecodeDib(Header(2, 7).data, Bytes().U32(0).U32(0).data), EInvalidGraphic);
    EXPECT_THROW(DecodeDib(Bytes().U32(40).U32(2).data, Bytes().data), EReadError);
}

}  // namespace

namespace {

// A packed DIB whose header says 124 bytes but whose record holds 40: the bits cannot be
// found, and no size computed from the two may wrap around.
TEST(MetafileDib, PackedInfoLongerThanItsBytesIsAReadError) {
    const Bytes packed =
        Bytes().U32(124).S32(10).S32(10).U16(1).U16(24).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
    EXPECT_THROW(metafile::DibInfoSize(packed.data), EReadError);
}

}  // namespace
