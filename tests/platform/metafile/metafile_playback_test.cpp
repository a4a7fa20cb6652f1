// Records whose drawing the format documentation spells out, played on a bitmap and checked
// pixel by pixel against what that documentation says they draw: solid hatch styles, binary and
// ternary raster operations, pen end caps, gradient triangles, masked blits, pattern pens,
// palette-index bitmaps. Where a pixel lies on a shape's edge the rasteriser may differ, so the
// pixels checked are clear of edges.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "platform/metafile/canvas/painter_canvas.h"
#include "platform/metafile/support/render.h"
#include "support/metafile_builder.h"

namespace {

using namespace mftest;

enum : uint32_t {
    EMR_SETROP2 = 20,
    EMR_SETBKCOLOR = 25,
    EMR_SELECTPALETTE = 48,
    EMR_CREATEPALETTE = 49,
    EMR_SETPALETTEENTRIES = 50,
    EMR_MASKBLT = 78,
    EMR_PLGBLT = 79,
    EMR_GRADIENTFILL = 118,
};
enum : uint16_t {
    META_SETTEXTCOLOR = 0x0209,
    META_SETBKCOLOR = 0x0201,
    META_SETROP2 = 0x0104,
    META_SETPALENTRIES = 0x0037,
    META_CREATEPENINDIRECT = 0x02FA,
    META_RECTANGLE = 0x041B,
    META_MOVETO = 0x0214,
    META_CREATEPALETTE = 0x00F7,
    META_SELECTPALETTE = 0x0234,
    META_STRETCHDIB = 0x0F43,
};
// COLORREFs (0x00BBGGRR) and the same colours as pixels (0xRRGGBB).
constexpr uint32_t kRedRef = 0x0000FF, kGreenRef = 0x00FF00, kBlueRef = 0xFF0000;
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF,
                   kYellow = 0xFFFF00;

// A COLORREF as the two words a WMF record stores it in.
int16_t Low(uint32_t ref) {
    return int16_t(ref & 0xFFFF);
}
int16_t High(uint32_t ref) {
    return int16_t(ref >> 16);
}

// A BITMAPINFOHEADER of `width` × `height` (positive: rows bottom-up) at `bits` per pixel,
// uncompressed, with `colors` table entries to follow.
Bytes InfoHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colors = 0) {
    Bytes b;
    b.U32(40).S32(width).S32(height).U16(1).U16(bits).U32(0).U32(0).S32(0).S32(0).U32(colors).U32(0);
    return b;
}

// ---- Hatch styles 6 to 11 are solid colours ----

// [MS-EMF] 2.1.17 HatchStyle: HS_SOLIDCLR and HS_DITHEREDCLR paint the brush's colour,
// HS_SOLIDTEXTCLR and HS_DITHEREDTEXTCLR the current text colour, HS_SOLIDBKCLR and
// HS_DITHEREDBKCLR the current background colour. Brush blue, text red, background green;
// box i (hatch 6 + i) spans x 4 + 7i .. 10 + 7i.
constexpr uint32_t kHatchExpected[6] = {kBlue, kBlue, kRed, kRed, kGreen, kGreen};

struct Format {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
};

const Format kSolidHatches[] = {
    {"Emf",
     [] {
         EmfBuilder b;
         b.Record(EMR_SETTEXTCOLOR, Bytes().U32(kRedRef)).Record(EMR_SETBKCOLOR, Bytes().U32(kGreenRef));
         b.Pen(1, 5, 0, 0).Select(1);  // PS_NULL: only the fill shows
         for (int i = 0; i < 6; ++i) {
             b.Brush(2, 2, kBlueRef, uint32_t(6 + i)).Select(2);
             b.Rectangle(4 + 7 * i, 4, 11 + 7 * i, 20);
         }
         return b.Build();
     }},
    {"Wmf",
     [] {
         WmfBuilder w;
         w.Record(META_SETTEXTCOLOR, {Low(kRedRef), High(kRedRef)});
         w.Record(META_SETBKCOLOR, {Low(kGreenRef), High(kGreenRef)});
         w.Record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0});  // slot 0: PS_NULL
         w.Record(META_SELECTOBJECT, {0});
         for (int i = 0; i < 6; ++i) {
             // Slot 1 + i: BS_HATCHED, blue, hatch 6 + i. RECTANGLE is bottom, right, top, left.
             w.Record(META_CREATEBRUSHINDIRECT, {2, Low(kBlueRef), High(kBlueRef), int16_t(6 + i)});
             w.Record(META_SELECTOBJECT, {int16_t(1 + i)});
             w.Record(META_RECTANGLE, {20, int16_t(11 + 7 * i), 4, int16_t(4 + 7 * i)});
         }
         return w.Build();
     }},
};

class SolidHatch : public ::testing::TestWithParam<Format> {};

TEST_P(SolidHatch, PaintsTheBrushTextOrBackgroundColourWithoutAPattern) {
    const auto px = Render(GetParam().build());
    for (int i = 0; i < 6; ++i)
        for (int y = 6; y < 18; y += 3)
            for (int x = 5 + 7 * i; x < 10 + 7 * i; ++x)
                ASSERT_EQ(px->At(x, y), kHatchExpected[i]) << "hatch " << 6 + i << " at " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, SolidHatch, ::testing::ValuesIn(kSolidHatches),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Binary raster operations ----

// [MS-WMF] 2.1.1.2 BinaryRasterOperation (SetROP2, which EMR_SETROP2 and META_SETROP2 record):
// how the pen or brush colour P combines with the destination D, bit by bit. P is
// RGB(F0, 0F, 55) over D = RGB(3C, A5, FF); each result is worked out from the documented
// formula.

// The destination of the raster operation tests, D = RGB(3C, A5, FF), laid down first: a 48 x 48
// box of D without an outline, the null pen staying selected. In the EMF, objects 1 and 2 are
// taken; in the WMF, slots 0 and 1.
constexpr uint32_t kDestRef = 0xFFA53C;
EmfBuilder EmfOverDestination() {
    EmfBuilder e;
    e.Pen(1, 5, 0, 0).Select(1).Brush(2, 0, kDestRef).Select(2).Rectangle(0, 0, 48, 48);  // PS_NULL
    return e;
}
WmfBuilder WmfOverDestination() {
    WmfBuilder w;
    w.Record(META_CREATEPENINDIRECT, {5, 0, 0, 0, 0});  // slot 0: PS_NULL
    w.Record(META_SELECTOBJECT, {0});
    w.Record(META_CREATEBRUSHINDIRECT, {0, Low(kDestRef), High(kDestRef), 0});  // slot 1
    w.Record(META_SELECTOBJECT, {1});
    w.Record(META_RECTANGLE, {48, 48, 0, 0});
    return w;
}

struct Rop2 {
    const char* name;
    uint16_t code;
    uint32_t expected;
};
const Rop2 kRop2s[] = {
    {"Black", 1, 0x000000},         // 0
    {"NotMergePen", 2, 0x035000},   // ~(P | D)
    {"MaskNotPen", 3, 0x0CA0AA},    // ~P & D
    {"NotCopyPen", 4, 0x0FF0AA},    // ~P
    {"MaskPenNot", 5, 0xC00A00},    // P & ~D
    {"Not", 6, 0xC35A00},           // ~D
    {"XorPen", 7, 0xCCAAAA},        // P ^ D
    {"NotMaskPen", 8, 0xCFFAAA},    // ~(P & D)
    {"MaskPen", 9, 0x300555},       // P & D
    {"NotXorPen", 10, 0x335555},    // ~(P ^ D)
    {"Nop", 11, 0x3CA5FF},          // D
    {"MergeNotPen", 12, 0x3FF5FF},  // ~P | D
    {"CopyPen", 13, 0xF00F55},      // P
    {"MergePenNot", 14, 0xF35F55},  // P | ~D
    {"MergePen", 15, 0xFCAFFF},     // P | D
    {"White", 16, 0xFFFFFF},        // 1
    // Codes outside R2_BLACK..R2_WHITE draw as the default R2_COPYPEN.
    {"BelowTheCodesCopies", 0, 0xF00F55},
    {"PastTheCodesCopies", 17, 0xF00F55},
};

class BinaryRasterOp : public ::testing::TestWithParam<Rop2> {};

TEST_P(BinaryRasterOp, CombinesTheBrushAndThePenWithTheDestination) {
    constexpr uint32_t kPenRef = 0x550FF0;
    const Rop2& r = GetParam();
    // A box of D; then, under the operation, a box of P filled (no outline) and a line of P.
    const auto emf = EmfOverDestination()
                         .Brush(3, 0, kPenRef)
                         .Select(3)
                         .Record(EMR_SETROP2, Bytes().U32(r.code))
                         .Rectangle(8, 8, 24, 40)
                         .Pen(4, 0, 1, kPenRef)
                         .Select(4)
                         .MoveTo(32, 8)
                         .LineTo(32, 40)
                         .Build();
    WmfBuilder w = WmfOverDestination();
    w.Record(META_CREATEBRUSHINDIRECT, {0, Low(kPenRef), High(kPenRef), 0});  // slot 2
    w.Record(META_SELECTOBJECT, {2});
    w.Record(META_SETROP2, {int16_t(r.code)});
    w.Record(META_RECTANGLE, {40, 24, 8, 8});
    w.Record(META_CREATEPENINDIRECT, {0, 1, 0, Low(kPenRef), High(kPenRef)});  // slot 3
    w.Record(META_SELECTOBJECT, {3});
    w.Record(META_MOVETO, {8, 32});
    w.Record(META_LINETO, {40, 32});
    for (const auto& bytes : {emf, w.Build()}) {
        const auto px = Render(bytes);
        EXPECT_EQ(px->At(16, 24), r.expected);  // inside the box
        EXPECT_EQ(px->At(32, 24), r.expected);  // on the line
        EXPECT_EQ(px->At(40, 24), 0x3CA5FFu);   // beside both: D
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, BinaryRasterOp, ::testing::ValuesIn(kRop2s),
                         [](const auto& info) { return std::string(info.param.name); });

// An opaque hatched brush is one brush of two colours, hatch H and background B: under a
// binary raster operation each pixel of the fill meets the operation once ([MS-WMF] 2.1.1.2),
// giving H ^ D on the hatch's lines and B ^ D between them under R2_XORPEN, never H ^ B ^ D.
TEST(BinaryRasterOp, AnOpaqueHatchMeetsTheDestinationOnce) {
    constexpr uint32_t kHatchRef = 0x550FF0, kBackRef = 0x0F3366;
    constexpr uint32_t kHatchXorDest = 0xCCAAAA, kBackXorDest = 0x5A96F0;
    constexpr uint16_t kXorPen = 7, kHsCross = 4;
    const auto emf = EmfOverDestination()
                         .Record(EMR_SETBKCOLOR, Bytes().U32(kBackRef))
                         .Brush(3, 2, kHatchRef, kHsCross)
                         .Select(3)
                         .Record(EMR_SETROP2, Bytes().U32(kXorPen))
                         .Rectangle(8, 8, 40, 40)
                         .Build();
    WmfBuilder w = WmfOverDestination();
    w.Record(META_SETBKCOLOR, {Low(kBackRef), High(kBackRef)});
    w.Record(META_CREATEBRUSHINDIRECT, {2, Low(kHatchRef), High(kHatchRef), kHsCross});  // slot 2
    w.Record(META_SELECTOBJECT, {2});
    w.Record(META_SETROP2, {kXorPen});
    w.Record(META_RECTANGLE, {40, 40, 8, 8});
    for (const auto& bytes : {emf, w.Build()}) {
        const auto px = Render(bytes);
        std::set<uint32_t> seen;
        for (int y = 12; y < 36; ++y)
            for (int x = 12; x < 36; ++x) seen.insert(px->At(x, y));
        EXPECT_EQ(seen, (std::set<uint32_t>{kHatchXorDest, kBackXorDest}));
    }
}

// ---- Ternary raster operations ----

// [MS-WMF] 2.1.1.31 TernaryRasterOperation: how the brush P, a blit's source S and the
// destination D combine, bit by bit, for each code. P = RGB(66, CC, 33), S = RGB(F0, 0F, 55)
// in a 24-bit bitmap, D = RGB(3C, A5, FF); each result is worked out from the code's formula.
// A bitmap blit whose operation does not read the source paints the brush, as a pattern blit.
struct Rop3 {
    const char* name;
    uint32_t code;
    bool bitmap;  // a bitmap blit (STRETCHDIB, EMR_STRETCHDIBITS), else a pattern blit
    uint32_t expected;
};
const Rop3 kRop3s[] = {
    {"SrcCopy", 0x00CC0020, true, 0xF00F55},          // S
    {"SrcPaint", 0x00EE0086, true, 0xFCAFFF},         // S | D
    {"SrcAnd", 0x008800C6, true, 0x300555},           // S & D
    {"SrcInvert", 0x00660046, true, 0xCCAAAA},        // S ^ D
    {"SrcErase", 0x00440328, true, 0xC00A00},         // S & ~D
    {"NotSrcCopy", 0x00330008, true, 0x0FF0AA},       // ~S
    {"NotSrcErase", 0x001100A6, true, 0x035000},      // ~(S | D)
    {"MergePaint", 0x00BB0226, true, 0x3FF5FF},       // ~S | D
    {"BitmapPatCopy", 0x00F00021, true, 0x66CC33},    // P
    {"BitmapPatInvert", 0x005A0049, true, 0x5A69CC},  // P ^ D
    {"BitmapDstInvert", 0x00550009, true, 0xC35A00},  // ~D
    {"PatCopy", 0x00F00021, false, 0x66CC33},         // P
    {"PatInvert", 0x005A0049, false, 0x5A69CC},       // P ^ D
    {"DstInvert", 0x00550009, false, 0xC35A00},       // ~D
    {"Blackness", 0x00000042, false, 0x000000},       // 0
    {"Whiteness", 0x00FF0062, false, 0xFFFFFF},       // 1
    {"Dpa", 0x00A000C9, false, 0x248433},             // P & D
    {"Dpo", 0x00FA0089, false, 0x7EEDFF},             // P | D
    {"Pn", 0x000F0001, false, 0x9933CC},              // ~P
    {"Pdna", 0x00500325, false, 0x424800},            // P & ~D
    {"Dpna", 0x000A0329, false, 0x1821CC},            // ~P & D
};

// A 2 x 2 bitmap of S, 24 bits per pixel, rows padded to four bytes.
Bytes SourceBitmap() {
    Bytes b = InfoHeader(2, 2, 24);
    for (int row = 0; row < 2; ++row) b.U8(0x55).U8(0x0F).U8(0xF0).U8(0x55).U8(0x0F).U8(0xF0).U8(0).U8(0);
    return b;
}

class TernaryRasterOp : public ::testing::TestWithParam<Rop3> {};

TEST_P(TernaryRasterOp, CombinesTheBrushTheSourceAndTheDestination) {
    constexpr uint32_t kBrushRef = 0x33CC66;
    constexpr uint32_t kEmrBitBlt = 76, kEmrStretchDiBits = 81;
    constexpr uint16_t kMetaPatBlt = 0x061D;
    const Rop3& r = GetParam();
    const Bytes dib = SourceBitmap();
    // A box of D, the brush P selected, then the blit over (8, 8) .. (40, 40).
    EmfBuilder e = EmfOverDestination();
    e.Brush(3, 0, kBrushRef).Select(3);
    Bytes blit;
    if (r.bitmap) {  // STRETCHDIBITS: bounds, x, y, source x, y, cx, cy, bitmap, usage, rop, cx, cy
        const uint32_t at = 8 + 72;
        blit.Rect(8, 8, 39, 39).S32(8).S32(8).S32(0).S32(0).S32(2).S32(2);
        blit.U32(at).U32(40).U32(at + 40).U32(uint32_t(dib.data.size()) - 40);
        blit.U32(0).U32(r.code).S32(32).S32(32).Append(dib.data);
        e.Record(kEmrStretchDiBits, blit);
    } else {  // BITBLT without a bitmap: bounds, x, y, cx, cy, rop, source x, y, transform, ...
        blit.Rect(8, 8, 39, 39).S32(8).S32(8).S32(32).S32(32).U32(r.code).S32(0).S32(0);
        blit.U32(0x3F800000).U32(0).U32(0).U32(0x3F800000).U32(0).U32(0);
        blit.U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
        e.Record(kEmrBitBlt, blit);
    }
    WmfBuilder w = WmfOverDestination();
    w.Record(META_CREATEBRUSHINDIRECT, {0, Low(kBrushRef), High(kBrushRef), 0});  // slot 2
    w.Record(META_SELECTOBJECT, {2});
    Bytes params;
    params.U32(r.code);
    if (r.bitmap) {  // STRETCHDIB: rop, usage, source h, w, y, x, destination h, w, y, x, bitmap
        params.U16(0).S16(2).S16(2).S16(0).S16(0).S16(32).S16(32).S16(8).S16(8).Append(dib.data);
        w.RecordBytes(META_STRETCHDIB, params);
    } else {  // PATBLT: rop, height, width, y, x
        params.S16(32).S16(32).S16(8).S16(8);
        w.RecordBytes(kMetaPatBlt, params);
    }
    for (const auto& bytes : {e.Build(), w.Build()}) {
        const auto px = Render(bytes);
        EXPECT_EQ(px->At(24, 24), r.expected);  // inside the blit
        EXPECT_EQ(px->At(44, 44), 0x3CA5FFu);   // beside it: D
    }
}

INSTANTIATE_TEST_SUITE_P(Codes, TernaryRasterOp, ::testing::ValuesIn(kRop3s),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- End caps of wide plain pens ----

// The PenStyle enumerations of [MS-WMF] and [MS-EMF] (2.1.25): PS_ENDCAP_ROUND (0) ends a
// line with a half disc, PS_ENDCAP_SQUARE (0x100) with a half square reaching half the width
// past the end point, PS_ENDCAP_FLAT (0x200) at the end point. A pen of width 10 from (10, 20)
// to (30, 20).
struct Cap {
    const char* name;
    uint16_t style;
    bool corner;  // pixel (5, 16): inside the square cap only
    bool beside;  // pixel (6, 20): inside the round and the square cap, before a flat one
};
const Cap kCaps[] = {
    {"Round", 0x0000, false, true}, {"Square", 0x0100, true, true}, {"Flat", 0x0200, false, false}};

class WidePenCap : public ::testing::TestWithParam<Cap> {};

TEST_P(WidePenCap, FollowsTheStyleBitsInBothFormats) {
    const Cap& cap = GetParam();
    WmfBuilder w;
    w.Record(META_CREATEPENINDIRECT, {int16_t(cap.style), 10, 0, Low(kRedRef), High(kRedRef)});
    w.Record(META_SELECTOBJECT, {0});
    w.Record(META_MOVETO, {20, 10});
    w.Record(META_LINETO, {20, 30});
    const auto emf =
        EmfBuilder().Pen(1, cap.style, 10, kRedRef).Select(1).MoveTo(10, 20).LineTo(30, 20).Build();
    for (const auto& bytes : {w.Build(), emf}) {
        const auto px = Render(bytes);
        EXPECT_EQ(px->At(5, 16), cap.corner ? kRed : kWhite);
        EXPECT_EQ(px->At(6, 20), cap.beside ? kRed : kWhite);
        EXPECT_EQ(px->At(12, 20), kRed);
        EXPECT_EQ(px->At(20, 14), kWhite);  // above the stroke
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, WidePenCap, ::testing::ValuesIn(kCaps),
                         [](const auto& info) { return std::string(info.param.name); });

// A point falls on the nearest whole pixel: the system's player rounds every point to device
// units before drawing. Logical units of 3.4 pixels (MM_ANISOTROPIC, window 5, viewport 17): a
// one-pixel line at x = 2 units (6.8 pixels) lights column 7, and a box from 1 to 3 units (3.4
// to 10.2 pixels) covers columns 3 to 9.
TEST(PointsOnPixels, RoundToTheNearestPixel) {
    constexpr uint32_t kSetMapMode = 17, kSetWindowExt = 9, kSetViewportExt = 11, kAnisotropic = 8;
    constexpr uint32_t kNullPen = 0x80000008;
    const auto line = EmfBuilder()
                          .Record(kSetMapMode, Bytes().U32(kAnisotropic))
                          .Record(kSetWindowExt, Bytes().S32(5).S32(5))
                          .Record(kSetViewportExt, Bytes().S32(17).S32(17))
                          .Pen(1, 0, 0, kRedRef)
                          .Select(1)
                          .MoveTo(2, 1)
                          .LineTo(2, 12)
                          .Build();
    const auto px = Render(line);
    EXPECT_EQ(px->At(6, 20), kWhite);
    EXPECT_EQ(px->At(7, 20), kRed);
    EXPECT_EQ(px->At(8, 20), kWhite);
    const auto box = EmfBuilder()
                         .Record(kSetMapMode, Bytes().U32(kAnisotropic))
                         .Record(kSetWindowExt, Bytes().S32(5).S32(5))
                         .Record(kSetViewportExt, Bytes().S32(17).S32(17))
                         .Brush(1, 0, kBlueRef)
                         .Select(1)
                         .Select(kNullPen)
                         .Polygon({{1, 1}, {3, 1}, {3, 12}, {1, 12}})
                         .Build();
    const auto fill = Render(box);
    EXPECT_EQ(fill->At(2, 20), kWhite);
    EXPECT_EQ(fill->At(3, 20), kBlue);
    EXPECT_EQ(fill->At(9, 20), kBlue);
    EXPECT_EQ(fill->At(10, 20), kWhite);
}

// A filled shape takes the pixels whose top-left corner lies inside it, as the system's player
// fills: in the triangle (0, 0), (9, 0), (0, 6), i.e. 2x + 3y < 18, pixels (4, 3) and (1, 5) are
// in (their centres are not), (5, 3) and (2, 5) out; the left and top edges are inside.
TEST(FilledShape, TakesThePixelsWhoseCornerLiesInside) {
    constexpr uint32_t kNullPen = 0x80000008;
    const auto emf = EmfBuilder()
                         .Brush(1, 0, kBlueRef)
                         .Select(1)
                         .Select(kNullPen)
                         .Polygon({{0, 0}, {9, 0}, {0, 6}})
                         .Build();
    const auto px = Render(emf);
    for (auto [x, y] : {std::pair{0, 0}, {8, 0}, {4, 3}, {1, 5}, {0, 5}})
        EXPECT_EQ(px->At(x, y), kBlue) << x << "," << y;
    for (auto [x, y] : {std::pair{9, 0}, {5, 3}, {2, 5}, {0, 6}})
        EXPECT_EQ(px->At(x, y), kWhite) << x << "," << y;
}

// A pen's width in device pixels is a whole number: a pen 3.4 pixels wide after the mapping
// draws 3 rows, not 4. Logical units of 3.4 pixels (MM_ANISOTROPIC, window 5, viewport 17), a
// pen one unit wide along y = 10 units (34 pixels), so 32.3 to 35.7 before rounding.
TEST(WidePen, IsAWholeNumberOfPixelsWide) {
    constexpr uint32_t kSetMapMode = 17, kSetWindowExt = 9, kSetViewportExt = 11, kAnisotropic = 8;
    const auto emf = EmfBuilder()
                         .Record(kSetMapMode, Bytes().U32(kAnisotropic))
                         .Record(kSetWindowExt, Bytes().S32(5).S32(5))
                         .Record(kSetViewportExt, Bytes().S32(17).S32(17))
                         .Pen(1, 0x0200, 1, kRedRef)  // PS_ENDCAP_FLAT
                         .Select(1)
                         .MoveTo(2, 10)
                         .LineTo(12, 10)
                         .Build();
    const auto px = Render(emf);
    int rows = 0;
    for (int y = 28; y < 40; ++y) rows += px->At(20, y) == kRed;
    EXPECT_EQ(rows, 3);
}

// ---- Gradient triangles ----

TEST(GradientTriangle, ShadesLinearlyBetweenTheVertexColours) {
    // [MS-EMF] EMR_GRADIENTFILL with GRADIENT_FILL_TRIANGLE, and the GradientFill
    // reference: the colour is interpolated linearly between the three vertices. Red at (0, 0),
    // green at (40, 0), blue at (0, 40); the colour at a point is the vertex colours weighted by
    // its barycentric coordinates (x / 40 for green, y / 40 for blue, the rest for red).
    Bytes g;
    g.Rect(0, 0, 40, 40).U32(3).U32(1).U32(2);  // bounds, 3 vertices, 1 triangle, mode
    g.S32(0).S32(0).U16(0xFF00).U16(0).U16(0).U16(0);
    g.S32(40).S32(0).U16(0).U16(0xFF00).U16(0).U16(0);
    g.S32(0).S32(40).U16(0).U16(0).U16(0xFF00).U16(0);
    g.U32(0).U32(1).U32(2);
    const auto px = Render(EmfBuilder().Record(EMR_GRADIENTFILL, g).Build());
    for (const auto& [x, y] : {std::pair{2, 2}, {10, 10}, {30, 4}, {4, 30}, {15, 5}, {5, 20}}) {
        const double cx = x + 0.5, cy = y + 0.5;  // the pixel's centre
        const double green = cx / 40, blue = cy / 40, red = 1 - green - blue;
        const uint32_t got = px->At(x, y);
        EXPECT_NEAR(int(got >> 16), 255 * red, 1) << x << "," << y;
        EXPECT_NEAR(int(got >> 8 & 0xFF), 255 * green, 1) << x << "," << y;
        EXPECT_NEAR(int(got & 0xFF), 255 * blue, 1) << x << "," << y;
    }
    EXPECT_EQ(px->At(30, 30), kWhite);  // beyond the hypotenuse
}

// ---- Masked blits ----

// A 2 × 2 source of one colour, 24 bits, and a 2 × 2 monochrome mask whose top row has its
// left bit set and whose bottom row has its right bit set (rows stored bottom-up, each padded
// to four bytes).
Bytes BlueSource() {
    Bytes b = InfoHeader(2, 2, 24);
    for (int row = 0; row < 2; ++row) b.U8(0xFF).U8(0).U8(0).U8(0xFF).U8(0).U8(0).U8(0).U8(0);
    return b;
}
Bytes DiagonalMask() {
    Bytes b = InfoHeader(2, 2, 1, 2);
    b.U32(0x000000).U32(0xFFFFFF);
    b.U32(0x40);  // bottom row: x = 1
    b.U32(0x80);  // top row: x = 0
    return b;
}

// Appends info and bits of `dib` (a header of `infoSize` bytes) after the fixed fields, with
// their offsets from the record's start.
void PlaceDib(Bytes& fields, uint32_t at, const Bytes& dib, uint32_t infoSize, uint32_t usage) {
    fields.U32(usage).U32(at).U32(infoSize).U32(at + infoSize).U32(uint32_t(dib.data.size()) - infoSize);
}

// Where the mask bit is set the source shows; where it is clear the destination stays.
void ExpectDiagonal(const Pixels& px, int x, int y) {
    EXPECT_EQ(px.At(x, y), kBlue);
    EXPECT_EQ(px.At(x + 1, y), kWhite);
    EXPECT_EQ(px.At(x, y + 1), kWhite);
    EXPECT_EQ(px.At(x + 1, y + 1), kBlue);
}

TEST(MaskedBlit, MaskBltAppliesTheForegroundWhereTheMaskIsSetAndTheBackgroundElsewhere) {
    // [MS-EMF] EMR_MASKBLT and the MaskBlt reference: a set mask bit applies the
    // foreground raster operation (SRCCOPY), a clear one the background operation (the
    // destination, 0xAA), packed as MAKEROP4(SRCCOPY, 0x00AA0029).
    const Bytes source = BlueSource(), mask = DiagonalMask();
    const uint32_t sourceAt = 8 + 120, maskAt = sourceAt + uint32_t(source.data.size());
    Bytes r;
    r.Rect(10, 10, 11, 11).S32(10).S32(10).S32(2).S32(2).U32(0xAACC0020).S32(0).S32(0);
    r.U32(0x3F800000).U32(0).U32(0).U32(0x3F800000).U32(0).U32(0);  // identity transform
    r.U32(0);                                                       // background colour
    PlaceDib(r, sourceAt, source, 40, 0);
    r.S32(0).S32(0);
    PlaceDib(r, maskAt, mask, 48, 0);
    r.Append(source.data).Append(mask.data);
    ExpectDiagonal(*Render(EmfBuilder().Record(EMR_MASKBLT, r).Build()), 10, 10);
}

TEST(MaskedBlit, PlgBltCopiesOnlyWhereTheMaskIsSet) {
    // [MS-EMF] EMR_PLGBLT and the PlgBlt reference: a mask bit of 1 copies the source
    // pixel, 0 leaves the destination. Corners (20, 20), (22, 20), (20, 22): no turn, no scale.
    const Bytes source = BlueSource(), mask = DiagonalMask();
    const uint32_t sourceAt = 8 + 132, maskAt = sourceAt + uint32_t(source.data.size());
    Bytes r;
    r.Rect(20, 20, 21, 21).S32(20).S32(20).S32(22).S32(20).S32(20).S32(22);
    r.S32(0).S32(0).S32(2).S32(2);
    r.U32(0x3F800000).U32(0).U32(0).U32(0x3F800000).U32(0).U32(0).U32(0);
    PlaceDib(r, sourceAt, source, 40, 0);
    r.S32(0).S32(0);
    PlaceDib(r, maskAt, mask, 48, 0);
    r.Append(source.data).Append(mask.data);
    ExpectDiagonal(*Render(EmfBuilder().Record(EMR_PLGBLT, r).Build()), 20, 20);
}

// ---- Pattern brushes of extended pens ----

TEST(PatternPen, PaintsTheStrokeWithTheBrushBitmapTiledFromTheOrigin) {
    // [MS-EMF] EMR_EXTCREATEPEN and its LogPenEx object: with BS_DIBPATTERNPT the pen's
    // brush is the DIB that the record carries, its colours given by BrushHatch (0: RGB). The
    // pattern repeats from the brush origin, (0, 0) by default. A 2 × 2 pattern: red, blue on
    // top; blue, red below. A geometric flat-capped pen 10 wide along y = 10 covers rows 5..14.
    Bytes dib = InfoHeader(2, 2, 24);
    dib.U8(0xFF).U8(0).U8(0).U8(0).U8(0).U8(0xFF).U8(0).U8(0);  // bottom row: blue, red
    dib.U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0).U8(0).U8(0).U8(0);  // top row: red, blue
    const uint32_t at = 8 + 44;
    Bytes pen;
    pen.U32(1).U32(at).U32(40).U32(at + 40).U32(16);
    pen.U32(0x10000 | 0x200).U32(10).U32(6).U32(0).U32(0).U32(0);  // geometric, flat; DIB pattern
    pen.Append(dib.data);
    const auto px = Render(EmfBuilder().Record(95, pen).Select(1).MoveTo(0, 10).LineTo(40, 10).Build());
    for (int y = 6; y < 14; ++y)
        for (int x = 2; x < 38; ++x) ASSERT_EQ(px->At(x, y), (x + y) % 2 ? kBlue : kRed) << x << "," << y;
    EXPECT_EQ(px->At(20, 3), kWhite);
}

// ---- Hatched and monochrome brushes of extended pens ----

// ExtCreatePen: with BS_HATCHED the pen's brush is a hatch brush of the pen's colour and the
// hatch style lbHatch, which paints the stroke as it paints a fill: styles 6 to 11 are solid
// in the brush, text or background colour ([MS-EMF] 2.1.17 HatchStyle); the true hatches
// are lines of the brush colour over the background colour in opaque mode and over what lies
// below in transparent mode. Text red, background green, brush blue; a geometric flat-capped
// pen 10 wide along y = 10 covers rows 5..14.
struct HatchedPen {
    const char* name;
    uint32_t hatch;
    uint32_t bkMode;                // 1 transparent, 2 opaque
    std::vector<uint32_t> colours;  // every colour the stroke shows, all of them somewhere
};
const HatchedPen kHatchedPens[] = {
    {"SolidBrushColour", 6, 1, {kBlue}},         {"SolidTextColour", 8, 1, {kRed}},
    {"SolidBackgroundColour", 10, 1, {kGreen}},  {"CrossOpaque", 4, 2, {kBlue, kGreen}},
    {"CrossTransparent", 4, 1, {kBlue, kWhite}},
};

class HatchedPenStroke : public ::testing::TestWithParam<HatchedPen> {};

TEST_P(HatchedPenStroke, PaintsTheStrokeWithTheHatchBrush) {
    const HatchedPen& h = GetParam();
    Bytes pen;
    pen.U32(1).U32(0).U32(0).U32(0).U32(0);                                     // no bitmap
    pen.U32(0x10000 | 0x200).U32(10).U32(2).U32(kBlueRef).U32(h.hatch).U32(0);  // BS_HATCHED
    const auto px = Render(EmfBuilder()
                               .Record(EMR_SETTEXTCOLOR, Bytes().U32(kRedRef))
                               .Record(EMR_SETBKCOLOR, Bytes().U32(kGreenRef))
                               .Record(EMR_SETBKMODE, Bytes().U32(h.bkMode))
                               .Record(95, pen)
                               .Select(1)
                               .MoveTo(0, 10)
                               .LineTo(40, 10)
                               .Build());
    std::set<uint32_t> seen;
    for (int y = 6; y < 14; ++y)
        for (int x = 2; x < 38; ++x) seen.insert(px->At(x, y));
    EXPECT_EQ(seen, std::set<uint32_t>(h.colours.begin(), h.colours.end()));
    EXPECT_EQ(px->At(20, 3), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Styles, HatchedPenStroke, ::testing::ValuesIn(kHatchedPens),
                         [](const auto& info) { return std::string(info.param.name); });

// A brush made from a monochrome bitmap draws its 0 bits in the text colour and its 1 bits in
// the background colour, whatever colours the bitmap's table holds (CreatePatternBrush): so
// does EMR_CREATEMONOBRUSH, and an extended pen with BS_PATTERN. A 2 × 2 one-bit DIB whose
// table says white for 0 and black for 1, bits 0 1 on the top row and 1 0 below; text red,
// background green: red where x + y is even, tiled from the origin.
Bytes CheckerBits() {
    Bytes dib = InfoHeader(2, 2, 1, 2);
    dib.U32(0xFFFFFF).U32(0x000000);  // the table: white, black
    dib.U8(0x80).U8(0).U8(0).U8(0);   // bottom row: 1 0
    dib.U8(0x40).U8(0).U8(0).U8(0);   // top row: 0 1
    return dib;
}

TEST(MonochromePattern, ZeroBitsTakeTheTextColourAndOnesTheBackground) {
    const Bytes dib = CheckerBits();
    const uint32_t infoSize = 48, bitsSize = 8;
    Bytes brush;  // EMR_CREATEMONOBRUSH: slot, DIB_RGB_COLORS, then the DIB after the record's head
    brush.U32(2).U32(0).U32(32).U32(infoSize).U32(32 + infoSize).U32(bitsSize).Append(dib.data);
    Bytes pen;  // EMR_EXTCREATEPEN with BS_PATTERN, geometric and flat, 10 wide
    pen.U32(1).U32(52).U32(infoSize).U32(52 + infoSize).U32(bitsSize);
    pen.U32(0x10000 | 0x200).U32(10).U32(3).U32(0).U32(0).U32(0).Append(dib.data);
    const auto px = Render(EmfBuilder()
                               .Record(EMR_SETTEXTCOLOR, Bytes().U32(kRedRef))
                               .Record(EMR_SETBKCOLOR, Bytes().U32(kGreenRef))
                               .Pen(3, 5, 0, 0)  // PS_NULL for the box
                               .Select(3)
                               .Record(93, brush)
                               .Select(2)
                               .Rectangle(0, 24, 48, 48)
                               .Record(95, pen)
                               .Select(1)
                               .MoveTo(0, 10)
                               .LineTo(48, 10)
                               .Build());
    for (int y = 6; y < 14; ++y)  // the stroke
        for (int x = 2; x < 46; ++x) ASSERT_EQ(px->At(x, y), (x + y) % 2 ? kGreen : kRed) << x << "," << y;
    for (int y = 26; y < 46; ++y)  // the box
        for (int x = 2; x < 46; ++x) ASSERT_EQ(px->At(x, y), (x + y) % 2 ? kGreen : kRed) << x << "," << y;
}

// ---- Bitmaps whose colour table holds palette indices ----

// [MS-EMF] DIBColors and [MS-WMF] ColorUsage: with DIB_PAL_COLORS the colour
// table holds 16-bit indices into the palette selected in the playback device context. With
// none selected that is the default palette, whose static colours put red at 13 and blue at 16
// (the Default Palette page of the GDI reference: the 16 VGA colours and 4 more). A 2 × 1
// 8-bit bitmap of table entries 0 and 1 drawn at (10, 10).
Bytes PaletteIndexBitmap(uint16_t first, uint16_t second) {
    Bytes b = InfoHeader(2, 1, 8, 2);
    b.U16(first).U16(second);
    b.U8(0).U8(1).U8(0).U8(0);
    return b;
}

// STRETCHDIBITS with DIB_PAL_COLORS.
Bytes StretchPaletteDib(uint16_t first, uint16_t second) {
    const Bytes dib = PaletteIndexBitmap(first, second);
    const uint32_t at = 8 + 72, info = 40 + 4;
    Bytes r;
    r.Rect(10, 10, 11, 10).S32(10).S32(10).S32(0).S32(0).S32(2).S32(1);
    r.U32(at).U32(info).U32(at + info).U32(uint32_t(dib.data.size()) - info);
    r.U32(1).U32(0xCC0020).S32(2).S32(1);
    return r.Append(dib.data);
}

// CREATEPALETTE of green and yellow: version 0x300, two PALETTEENTRY (red, green, blue, flags).
Bytes GreenYellowPalette() {
    Bytes b;
    b.U16(0x300).U16(2).U8(0).U8(0xFF).U8(0).U8(0).U8(0xFF).U8(0xFF).U8(0).U8(0);
    return b;
}

const Format kPaletteIndexDibs[] = {
    {"EmfDefaultPalette", [] { return EmfBuilder().Record(81, StretchPaletteDib(13, 16)).Build(); }},
    {"EmfSelectedPalette",
     [] {
         Bytes create;
         create.U32(1).Append(GreenYellowPalette().data);
         return EmfBuilder()
             .Record(EMR_CREATEPALETTE, create)
             .Record(EMR_SELECTPALETTE, Bytes().U32(1))
             .Record(81, StretchPaletteDib(0, 1))
             .Build();
     }},
    {"WmfSelectedPalette",
     [] {
         WmfBuilder w;
         w.RecordBytes(META_CREATEPALETTE, GreenYellowPalette());
         w.Record(META_SELECTPALETTE, {0});
         // STRETCHDIB: rop, usage 1, source height, width, y, x, destination height, width, y, x.
         Bytes r;
         r.U32(0xCC0020).U16(1).S16(1).S16(2).S16(0).S16(0).S16(1).S16(2).S16(10).S16(10);
         r.Append(PaletteIndexBitmap(0, 1).data);
         w.RecordBytes(META_STRETCHDIB, r);
         return w.Build();
     }},
    // Entry 0 changed to blue after the palette was selected: the selection sees the change
    // (EMR_SETPALETTEENTRIES names the palette; META_SETPALENTRIES changes the selected one).
    {"EmfChangedPalette",
     [] {
         Bytes create, change;
         create.U32(1).Append(GreenYellowPalette().data);
         change.U32(1).U32(0).U32(1).U8(0).U8(0).U8(0xFF).U8(0);
         return EmfBuilder()
             .Record(EMR_CREATEPALETTE, create)
             .Record(EMR_SELECTPALETTE, Bytes().U32(1))
             .Record(EMR_SETPALETTEENTRIES, change)
             .Record(81, StretchPaletteDib(0, 1))
             .Build();
     }},
    {"WmfChangedPalette",
     [] {
         WmfBuilder w;
         w.RecordBytes(META_CREATEPALETTE, GreenYellowPalette());
         w.Record(META_SELECTPALETTE, {0});
         w.RecordBytes(META_SETPALENTRIES, Bytes().U16(0).U16(1).U8(0).U8(0).U8(0xFF).U8(0));
         Bytes r;
         r.U32(0xCC0020).U16(1).S16(1).S16(2).S16(0).S16(0).S16(1).S16(2).S16(10).S16(10);
         r.Append(PaletteIndexBitmap(0, 1).data);
         w.RecordBytes(META_STRETCHDIB, r);
         return w.Build();
     }},
};
constexpr std::array<std::array<uint32_t, 2>, 5> kPaletteIndexExpected = {
    {{kRed, kBlue}, {kGreen, kYellow}, {kGreen, kYellow}, {kBlue, kYellow}, {kBlue, kYellow}}};

class PaletteIndexDib : public ::testing::TestWithParam<size_t> {};

TEST_P(PaletteIndexDib, TakesItsColoursFromTheSelectedPalette) {
    const auto px = Render(kPaletteIndexDibs[GetParam()].build());
    EXPECT_EQ(px->At(10, 10), kPaletteIndexExpected[GetParam()][0]);
    EXPECT_EQ(px->At(11, 10), kPaletteIndexExpected[GetParam()][1]);
    EXPECT_EQ(px->At(12, 10), kWhite);
}

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteIndexDib, ::testing::Range<size_t>(0, std::size(kPaletteIndexDibs)),
                         [](const auto& info) { return std::string(kPaletteIndexDibs[info.param].name); });

}  // namespace

namespace {

// ---- The device size of an enhanced metafile ----

// The frame (12.7 mm) in device pixels is frame × pixels / millimetres: 48 with 960 pixels in
// 254 mm, played onto the 48-pixel picture, so a box from device x = 24 begins at pixel 24. A
// header with its second extension ([MS-EMF] HeaderExtension2) also gives the device's size in
// micrometres; the system's player leaves it aside, even where the millimetres are not that
// size rounded. Scaled by 240 mm the box would begin at pixel 22.68, by 268 mm at 25.33; text
// of a description read as micrometres would shrink the picture to nothing.
struct DeviceMicrometres {
    const char* name;
    bool extensions;  // bytes 88..107 hold the two extensions
    int32_t micrometres;
    uint32_t descriptionCharacters;  // UTF-16 text after the fixed part, inside the record
};

class EmfDeviceMicrometres : public ::testing::TestWithParam<DeviceMicrometres> {};

TEST_P(EmfDeviceMicrometres, MillimetresSetTheScale) {
    const DeviceMicrometres& c = GetParam();
    auto bytes = EmfBuilder()
                     .Pen(1, 5, 0, 0)
                     .Select(1)
                     .Brush(2, 0, kBlueRef)
                     .Select(2)
                     .Rectangle(24, 0, 48, 48)
                     .Build();
    Bytes block;
    if (c.extensions) block.U32(0).U32(0).U32(0).S32(c.micrometres).S32(c.micrometres);
    for (uint32_t i = 0; i < c.descriptionCharacters; ++i) block.U16('d');
    bytes.insert(bytes.begin() + 88, block.data.begin(), block.data.end());
    Bytes fix;
    fix.data = bytes;
    fix.Put32(4, uint32_t(88 + block.data.size()));
    fix.Put32(48, uint32_t(bytes.size()));
    if (c.descriptionCharacters > 0) {
        fix.Put32(60, c.descriptionCharacters);
        fix.Put32(64, c.extensions ? 108 : 88);
    }
    const auto px = Render(fix.data);
    EXPECT_EQ(px->At(23, 20), kWhite);
    EXPECT_EQ(px->At(24, 20), kBlue);
    EXPECT_EQ(px->At(46, 20), kBlue);
}

INSTANTIATE_TEST_SUITE_P(
    EmfDeviceSize, EmfDeviceMicrometres,
    ::testing::Values(DeviceMicrometres{"NoExtensions", false, 0, 0},
                      DeviceMicrometres{"MicrometresBelowTheMillimetres", true, 240000, 0},
                      DeviceMicrometres{"MicrometresAboveTheMillimetres", true, 268000, 0},
                      DeviceMicrometres{"DescriptionAfterTheExtensions", true, 240000, 6},
                      DeviceMicrometres{"DescriptionWhereTheyWouldBe", false, 0, 14}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- Text that needs its whole line shaped ----

// GDI's text output hands a whole line of a complex script to its shaping modules, which put
// right-to-left characters in their visual order and join them ("Complex Scripts" in the GDI
// reference: ExtTextOut reorders and shapes the characters of a line given at once). Hebrew
// alef then bet, in the string's order, reads right to left: bet stands leftmost, at the
// reference point, and alef to its right. Drawn one character at a time, alef would stand
// there instead. Each glyph is compared with the same letter drawn alone at the reference.
TEST(ComplexScriptText, RightToLeftCharactersStandInTheirVisualOrder) {
    auto draw = [](const std::u16string& text, const std::vector<int32_t>& dx, uint32_t align) {
        return Render(EmfBuilder(96, 48)
                          .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -24, u"DejaVu Sans"))
                          .Select(1)
                          .Record(EMR_SETBKMODE, Bytes().U32(1))  // transparent
                          .Record(EMR_SETTEXTALIGN, Bytes().U32(align))
                          .Record(EMR_EXTTEXTOUTW, TextRecord(10, 36, text, dx))
                          .Build());
    };
    // The columns holding ink, and whether two renderings agree in a band of columns.
    auto inked = [](const Pixels& p, int x) {
        for (int y = 0; y < 48; ++y)
            if (p.At(x, y) != kWhite) return true;
        return false;
    };
    auto sameIn = [](const Pixels& a, const Pixels& b, int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 48; ++y)
                if (a.At(x, y) != b.At(x, y)) return false;
        return true;
    };
    constexpr uint32_t kBaseline = 24, kRtlReading = 256;
    for (const uint32_t align : {kBaseline, kBaseline | kRtlReading}) {
        SCOPED_TRACE(align);
        const auto line = draw(u"\u05D0\u05D1", {16, 16}, align);  // alef, bet
        const auto bet = draw(u"\u05D1", {16}, align);
        const auto alef = draw(u"\u05D0", {16}, align);
        int betStart = 0;
        while (betStart < 96 && !inked(*bet, betStart)) ++betStart;
        int betEnd = betStart;
        while (betEnd < 96 && inked(*bet, betEnd)) ++betEnd;
        ASSERT_GT(betEnd, betStart + 4) << "no glyph for bet";
        EXPECT_LT(betStart, 14);  // at the reference point
        EXPECT_TRUE(sameIn(*line, *bet, 0, betEnd));
        EXPECT_FALSE(sameIn(*line, *alef, 0, betEnd));
        // Alef follows to the right of bet.
        int inkRight = 0;
        for (int x = betEnd + 1; x < 96; ++x) inkRight += inked(*line, x);
        EXPECT_GT(inkRight, 3);
    }
}

}  // namespace

namespace {

// ---- Text in the Symbol font ----

// The system draws Symbol-font text by its codes in its own Symbol font. Standard Symbols PS
// has the same encoding and widths: alpha, beta and the sign for all at "ab\"" in the Symbol
// face come out as those codes drawn in that face, not as the same letters of a text face. The
// sans-serif registered, copyright and trade mark signs at 0xE2..0xE4 keep their own glyphs,
// not those of the serif signs at 0xD2..0xD4 that stand for the same characters.
TEST(SymbolFontText, IsDrawnByItsCodesInAFaceOfTheSameEncoding) {
    auto draw = [](const char16_t* face, const std::u16string& text, uint8_t charSet) {
        return Render(EmfBuilder(96, 48)
                          .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -28, face, charSet))
                          .Select(1)
                          .Record(EMR_SETBKMODE, Bytes().U32(1))  // transparent
                          .Record(EMR_EXTTEXTOUTW, TextRecord(6, 8, text, {}))
                          .Build());
    };
    constexpr uint8_t kSymbolCharSet = 2, kAnsiCharSet = 0;
    struct Case {
        std::u16string codes;
        const char16_t* otherFace;  // a drawing that looks alike but must differ
        std::u16string other;
        uint8_t otherCharSet;
    };
    const Case cases[] = {
        {u"ab\"", u"Liberation Serif", u"\u03B1\u03B2\u2200", kAnsiCharSet},
        {u"\u00E2\u00E3\u00E4", u"Standard Symbols PS", u"\u00D2\u00D3\u00D4", kSymbolCharSet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.codes).toStdString());
        const auto symbol = draw(u"Symbol", c.codes, kSymbolCharSet);
        const auto urw = draw(u"Standard Symbols PS", c.codes, kSymbolCharSet);
        const auto other = draw(c.otherFace, c.other, c.otherCharSet);
        int inked = 0, sameAsUrw = 0, sameAsOther = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 96; ++x) {
                const bool ink = symbol->At(x, y) != kWhite;
                inked += ink;
                sameAsUrw += ink == (urw->At(x, y) != kWhite);
                sameAsOther += ink == (other->At(x, y) != kWhite);
            }
        EXPECT_GT(inked, 40);
        EXPECT_EQ(sameAsUrw, 96 * 48);
        EXPECT_LT(sameAsOther, 96 * 48);
    }
}

}  // namespace

namespace {

// ---- Text placed on whole pixels ----

// Text whose record gives no advances is laid out by its font as the system lays it out: each
// glyph moves the next by its hinted advance in whole pixels, with no kerning. In 28-pixel
// Liberation Serif, A and the space after it take 19 + 7 pixels, where the font's design
// advances take 27.2 and its kerning of A before a space 25.7; the reference player draws the B
// of "A B" 26 pixels after the A, where "B" alone 26 pixels further right stands.
TEST(TextWithoutAdvances, MovesByHintedWholePixelAdvancesWithoutKerning) {
    auto draw = [](const std::u16string& text, int32_t x) {
        return Render(EmfBuilder(96, 48)
                          .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -28, u"Liberation Serif"))
                          .Select(1)
                          .Record(EMR_SETBKMODE, Bytes().U32(1))  // transparent
                          .Record(EMR_EXTTEXTOUTW, TextRecord(x, 8, text, {}))
                          .Build());
    };
    const auto line = draw(u"A B", 10);
    const auto b = draw(u"B", 36);
    int inked = 0, differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 33; x < 96; ++x) {
            inked += b->At(x, y) != kWhite;
            differing += line->At(x, y) != b->At(x, y);
        }
    EXPECT_GT(inked, 40);
    EXPECT_EQ(differing, 0);
}

// Given advances move each glyph of an upright run by a whole number of pixels from the run's
// reference point, as the system keeps glyph offsets: from 10.2, advances of 10.6 put the second
// "l" at 10.2 + 11, where a run of its own starting at 21.2 stands, not at 20.8.
TEST(TextWithAdvances, StandsAtWholePixelOffsetsFromTheReferencePoint) {
    auto draw = [](const QString& text, double x, std::vector<double> advances) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        metafile::TextRun run;
        run.text = text;
        run.origin = QPointF(x, 30);
        run.font.family = QStringLiteral("Liberation Sans");
        run.font.height = 24;
        run.vertical = metafile::TextRun::Vertical::Baseline;
        run.advances = std::move(advances);
        {
            metafile::PainterCanvas canvas(image);
            canvas.DrawText(run);
        }
        return image;
    };
    const QImage line = draw(QStringLiteral("ll"), 10.2, {10.6, 10.6});
    const QImage second = draw(QStringLiteral("l"), 21.2, {10.6});
    int inked = 0, differing = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 18; x < 64; ++x) {
            inked += second.pixel(x, y) != QColor(Qt::white).rgb();
            differing += line.pixel(x, y) != second.pixel(x, y);
        }
    EXPECT_GT(inked, 10);
    EXPECT_EQ(differing, 0);
}

}  // namespace

namespace {

// ---- One-pixel lines ----

// A one-pixel line takes the pixels the reference player takes, listed here as it drew them:
// one line per octant from (32, 32), two steps along the major axis for each along the minor,
// so that every other step lies midway between two pixels and the player's choice there shows;
// the line's last point is left out. Qt's own lines run some of these from the other end.
TEST(OnePixelLine, TakesThePlayersPixelsInEveryOctant) {
    struct Case {
        int x, y;
        const char* pixels;
    };
    const Case cases[] = {
        {52, 42,
         "32,32 33,32 34,33 35,33 36,34 37,34 38,35 39,35 40,36 41,36 42,37 43,37 44,38 45,38 46,39 "
         "47,39 48,40 49,40 50,41 51,41"},
        {42, 52,
         "32,32 32,33 33,34 33,35 34,36 34,37 35,38 35,39 36,40 36,41 37,42 37,43 38,44 38,45 39,46 "
         "39,47 40,48 40,49 41,50 41,51"},
        {22, 52,
         "32,32 31,33 31,34 30,35 30,36 29,37 29,38 28,39 28,40 27,41 27,42 26,43 26,44 25,45 25,46 "
         "24,47 24,48 23,49 23,50 22,51"},
        {12, 42,
         "31,32 32,32 29,33 30,33 27,34 28,34 25,35 26,35 23,36 24,36 21,37 22,37 19,38 20,38 17,39 "
         "18,39 15,40 16,40 13,41 14,41"},
        {12, 22,
         "13,22 14,23 15,23 16,24 17,24 18,25 19,25 20,26 21,26 22,27 23,27 24,28 25,28 26,29 27,29 "
         "28,30 29,30 30,31 31,31 32,32"},
        {22, 12,
         "22,13 23,14 23,15 24,16 24,17 25,18 25,19 26,20 26,21 27,22 27,23 28,24 28,25 29,26 29,27 "
         "30,28 30,29 31,30 31,31 32,32"},
        {42, 12,
         "41,13 41,14 40,15 40,16 39,17 39,18 38,19 38,20 37,21 37,22 36,23 36,24 35,25 35,26 34,27 "
         "34,28 33,29 33,30 32,31 32,32"},
        {52, 22,
         "51,22 49,23 50,23 47,24 48,24 45,25 46,25 43,26 44,26 41,27 42,27 39,28 40,28 37,29 38,29 "
         "35,30 36,30 33,31 34,31 32,32"},
    };
    for (const Case& c : cases) {
        std::set<std::pair<int, int>> want;
        std::istringstream list(c.pixels);
        for (int x, y; list >> x && list.ignore(1) && list >> y;) want.insert({x, y});
        const auto px =
            Render(EmfBuilder(64, 64).Pen(1, 0, 1, 0).Select(1).MoveTo(32, 32).LineTo(c.x, c.y).Build());
        std::set<std::pair<int, int>> got;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (px->At(x, y) != kWhite) got.insert({x, y});
        EXPECT_EQ(got, want) << "to " << c.x << ", " << c.y;
        // Under a clip rectangle (EMR_INTERSECTCLIPRECT, right and bottom edges outside), the
        // pixels of the same line that lie inside it.
        const auto clipped = Render(EmfBuilder(64, 64)
                                        .Record(EMR_INTERSECTCLIPRECT, Bytes().Rect(20, 20, 40, 40))
                                        .Pen(1, 0, 1, 0)
                                        .Select(1)
                                        .MoveTo(32, 32)
                                        .LineTo(c.x, c.y)
                                        .Build());
        std::set<std::pair<int, int>> inside, gotInside;
        for (const auto& [x, y] : want)
            if (x >= 20 && x < 40 && y >= 20 && y < 40) inside.insert({x, y});
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (clipped->At(x, y) != kWhite) gotInside.insert({x, y});
        EXPECT_EQ(gotInside, inside) << "clipped, to " << c.x << ", " << c.y;
    }
}

}  // namespace
