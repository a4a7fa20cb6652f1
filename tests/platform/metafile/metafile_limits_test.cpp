// Records whose cost could grow faster than the file: a large clip handed to the canvas again
// and again, extended pens with long dash arrays, frames around large regions. Asserted as the
// calls the player makes on a recording canvas.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>

#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/saturating_cast.h"
#include "platform/metafile/support/recording_canvas.h"
#include "support/metafile_builder.h"

namespace {

using namespace mftest;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;  // COLORREFs
constexpr uint32_t kBlackBrush = 0x80000004;           // a stock object
constexpr uint32_t kGeometricUserStyle = 0x10007;      // PS_GEOMETRIC | PS_USERSTYLE

struct Played {
    RecordingCanvas canvas;
    bool complete = false;
};

Played Play(const std::vector<uint8_t>& bytes) {
    Played p;
    const auto info = metafile::ReadMetafileHeader(bytes);
    const QRectF target(0, 0, info.width, info.height);
    p.complete = metafile::PlayMetafile(bytes, info, p.canvas, target, target);
    return p;
}

// RGNDATA of `count` 2 × 2 squares on a 4-pixel grid, `columns` to a row, none touching.
Bytes& RegionData(Bytes& b, int count, int columns) {
    b.U32(32).U32(1).U32(uint32_t(count)).U32(uint32_t(16 * count));
    b.Rect(0, 0, 4 * columns, 4 * (count / columns + 1));
    for (int i = 0; i < count; ++i) {
        const int32_t x = i % columns * 4, y = i / columns * 4;
        b.Rect(x, y, x + 2, y + 2);
    }
    return b;
}

Bytes ClipToSquares(int count, int columns) {
    Bytes b;
    b.U32(uint32_t(32 + 16 * count)).U32(5);  // RGN_COPY
    return RegionData(b, count, columns);
}

// FRAMERGN with the stock black brush and a one-unit stroke.
Bytes FrameSquares(int count, int columns) {
    Bytes b;
    b.Rect(0, 0, 0, 0).U32(uint32_t(32 + 16 * count)).U32(kBlackBrush).S32(1).S32(1);
    return RegionData(b, count, columns);
}

Bytes ExtPen(uint32_t index, uint32_t colorRef, uint32_t entries) {
    Bytes b;
    b.U32(index).U32(0).U32(0).U32(0).U32(0);  // no pattern bitmap
    b.U32(kGeometricUserStyle).U32(1).U32(0).U32(colorRef).U32(0).U32(entries);
    for (uint32_t i = 0; i < entries; ++i) b.U32(1 + i % 3);
    return b;
}

size_t ClipsHandedOver(const Played& p) {
    return p.canvas.Of(Call::Clip).size();
}

// ---- The clip ----

TEST(MetafileClipReuse, RestoringTheSameClipDoesNotHandItOverAgain) {
    EmfBuilder b;
    b.Brush(1, 0, kBlue).Select(1).Record(EMR_INTERSECTCLIPRECT, Bytes().Rect(10, 10, 20, 20));
    for (int i = 0; i < 100; ++i) {
        b.Record(EMR_SAVEDC, Bytes()).Rectangle(0, 0, 30, 30).Record(EMR_RESTOREDC, Bytes().S32(-1));
    }
    const Played p = Play(b.Build());
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(ClipsHandedOver(p), 1u);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 100u);
    for (const Call& fill : fills) {
        ASSERT_TRUE(fill.clip.has_value());
        EXPECT_EQ(fill.clip->boundingRect(), QRectF(10, 10, 10, 10));
    }
}

TEST(MetafileClipReuse, MovingTheClipWithoutDrawingHandsOverOnlyWhereItEnds) {
    EmfBuilder b;
    b.Brush(1, 0, kBlue).Select(1).Record(EMR_INTERSECTCLIPRECT, Bytes().Rect(10, 10, 20, 20));
    for (int i = 0; i < 5; ++i) b.Record(EMR_OFFSETCLIPRGN, Bytes().S32(3).S32(0));
    b.Rectangle(0, 0, 48, 48);
    const Played p = Play(b.Build());
    EXPECT_TRUE(p.complete);
    EXPECT_EQ(ClipsHandedOver(p), 1u);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_TRUE(fills[0].clip.has_value());
    EXPECT_EQ(fills[0].clip->boundingRect(), QRectF(25, 10, 10, 10));
}

TEST(MetafileClipReuse, ClippedTextPutsTheClipBackForTheNextDrawing) {
    // EXTTEXTOUTW of "A" with ETO_CLIPPED to (5,5)-(15,15), then a rectangle.
    Bytes text;
    text.Rect(0, 0, 0, 0).U32(2).U32(0).U32(0);
    text.S32(5).S32(5).U32(1).U32(76).U32(4).Rect(5, 5, 15, 15).U32(0);
    text.U16(u'A').Pad4();
    const Played p = Play(EmfBuilder()
                              .Brush(1, 0, kBlue)
                              .Select(1)
                              .Record(EMR_EXTTEXTOUTW, text)
                              .Rectangle(20, 20, 30, 30)
                              .Build());
    EXPECT_TRUE(p.complete);
    const auto texts = p.canvas.Of(Call::Text);
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_TRUE(texts[0].clip.has_value());
    EXPECT_EQ(texts[0].clip->boundingRect(), QRectF(5, 5, 10, 10));
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_FALSE(fills[0].clip.has_value());
}

TEST(MetafileClipReuse, HandingOverALargeClipAgainAndAgainSpendsTheBudget) {
    // 2000 squares, moved and drawn through 1000 times: every drawing needs the moved clip,
    // each handing-over costs its elements, and the budget ends the playing part way.
    constexpr int kPairs = 1000;
    EmfBuilder b(960, 960);
    b.Brush(1, 0, kBlue).Select(1).Rectangle(0, 0, 10, 10);
    b.Record(EMR_EXTSELECTCLIPRGN, ClipToSquares(2000, 200));
    for (int i = 0; i < kPairs; ++i) {
        b.Record(EMR_OFFSETCLIPRGN, Bytes().S32(i % 2 ? -1 : 1).S32(0));
        b.Record(EMR_SETPIXELV, Bytes().S32(1).S32(1).U32(kRed));
    }
    const Played p = Play(b.Build());
    EXPECT_FALSE(p.complete);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].path.boundingRect(), QRectF(0, 0, 10, 10));
    EXPECT_FALSE(fills[0].clip.has_value());
    const size_t pixels = p.canvas.Of(Call::Pixel).size();
    EXPECT_GT(pixels, 0u);
    EXPECT_LT(pixels, size_t(kPairs));
    EXPECT_EQ(ClipsHandedOver(p), pixels);
}

// ---- Extended pens ----

TEST(MetafileExtPen, SixteenDashEntriesAreKept) {
    const auto strokes = Play(EmfBuilder()
                                  .Record(EMR_EXTCREATEPEN, ExtPen(1, kBlue, 16))
                                  .Select(1)
                                  .MoveTo(0, 10)
                                  .LineTo(40, 10)
                                  .Build())
                             .canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].pen.color, QColor(Qt::blue));
    EXPECT_EQ(strokes[0].pen.style, Qt::CustomDashLine);
    EXPECT_EQ(strokes[0].pen.dashes.size(), 16);
}

TEST(MetafileExtPen, DashEntriesOfAPenNotOfTheUserStyleLeaveTheSlotEmpty) {
    // ExtCreatePen: the style count must be zero unless the style is PS_USERSTYLE. A solid
    // geometric pen (style 0x10000) with two entries is refused like one with too many, and
    // the default black pen draws on.
    Bytes solid = ExtPen(1, kBlue, 2);
    solid.Put32(20, 0x10000);
    const auto strokes = Play(EmfBuilder()
                                  .Pen(1, 0, 1, kRed)
                                  .Record(EMR_EXTCREATEPEN, solid)
                                  .Select(1)
                                  .MoveTo(0, 10)
                                  .LineTo(40, 10)
                                  .Build())
                             .canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].pen.color, QColor(Qt::black));
}

TEST(MetafileExtPen, MoreThanSixteenDashEntriesLeaveTheSlotEmpty) {
    // Slot 1 first holds a red pen; the refused pen empties it, so selecting slot 1 keeps the
    // default black pen, and the lines are still drawn.
    const Played p = Play(EmfBuilder()
                              .Pen(1, 0, 1, kRed)
                              .Record(EMR_EXTCREATEPEN, ExtPen(1, kBlue, 17))
                              .Select(1)
                              .MoveTo(0, 10)
                              .LineTo(40, 10)
                              .Record(EMR_EXTCREATEPEN, ExtPen(2, kBlue, 100000))
                              .Select(2)
                              .LineTo(40, 40)
                              .Build());
    EXPECT_TRUE(p.complete);
    const auto strokes = p.canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 2u);
    for (const Call& stroke : strokes) {
        EXPECT_EQ(stroke.pen.color, QColor(Qt::black));
        EXPECT_TRUE(stroke.pen.dashes.isEmpty());
    }
}

// ---- FrameRgn ----

TEST(MetafileFrameRegion, FramesARegionUpToTheLimitAndSkipsALargerOne) {
    const int limit = metafile::kMaxFrameRegionRects;
    const Played p = Play(EmfBuilder(960, 960)
                              .Brush(1, 0, kBlue)
                              .Select(1)
                              .Rectangle(0, 0, 10, 10)
                              .Record(EMR_FRAMERGN, FrameSquares(limit + 1, 200))
                              .Record(EMR_FRAMERGN, FrameSquares(limit, 200))
                              .Rectangle(20, 20, 30, 30)
                              .Build());
    EXPECT_TRUE(p.complete);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[0].path.boundingRect(), QRectF(0, 0, 10, 10));
    // The region within the limit: its frame covers all its squares, in black.
    EXPECT_EQ(fills[1].brush.color, QColor(Qt::black));
    const int rows = (limit + 199) / 200;
    EXPECT_EQ(fills[1].path.boundingRect(), QRectF(0, 0, 4 * 199 + 2, 4 * (rows - 1) + 2));
    EXPECT_EQ(fills[2].path.boundingRect(), QRectF(20, 20, 10, 10));
}

}  // namespace

// ---- Floating values that become integers ----

struct CastCase {
    double value;
    int asInt;
    uint64_t asU64;
};

TEST(MetafileSaturatingCast, HoldsEveryValueToTheRangeAndTruncatesInside) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
    constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
    const double kU64Below = std::nextafter(18446744073709551616.0, 0.0);  // the last double below 2^64
    const CastCase cases[] = {
        {std::nan(""), 0, 0},
        {kInf, kMax, kU64Max},
        {-kInf, kMin, 0},
        {1.01972e+75, kMax, kU64Max},  // the text charge that overflowed
        {-1e300, kMin, 0},
        {2147483647.0, kMax, 2147483647},  // just inside int
        {2147483647.99, kMax, 2147483647},
        {2147483648.0, kMax, 2147483648},  // just outside int
        {-2147483648.0, kMin, 0},          // just inside int at the bottom
        {-2147483648.99, kMin, 0},
        {-2147483649.0, kMin, 0},                 // just outside
        {kU64Below, kMax, uint64_t(kU64Below)},   // just inside uint64
        {18446744073709551616.0, kMax, kU64Max},  // 2^64, just outside
        {-0.99, 0, 0},                            // truncates to zero, inside both
        {-1.0, -1, 0},
        {2.5, 2, 2},
        {-2.5, -2, 0},
    };
    for (const CastCase& c : cases) {
        EXPECT_EQ(metafile::SaturatingCast<int>(c.value), c.asInt) << c.value;
        EXPECT_EQ(metafile::SaturatingCast<uint64_t>(c.value), c.asU64) << c.value;
    }
}

// SETMAPMODE anisotropic with a window of one unit and a viewport of `scale` pixels: every
// logical unit becomes `scale` output pixels.
EmfBuilder& BlowUp(EmfBuilder& b, int32_t scale) {
    enum : uint32_t { EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11 };
    b.Record(EMR_SETMAPMODE, Bytes().U32(8));
    b.Record(EMR_SETWINDOWEXTEX, Bytes().S32(1).S32(1));
    return b.Record(EMR_SETVIEWPORTEXTEX, Bytes().S32(scale).S32(scale));
}

TEST(MetafileFarCoordinates, TextOfAHugeFontStopsThePlayingInsteadOfOverflowingItsCharge) {
    // A font 2^31 units high at 10^9 pixels a unit: its charge is far beyond any integer.
    EmfBuilder b;
    b.Brush(1, 0, kBlue).Select(1).Rectangle(0, 0, 10, 10);
    BlowUp(b, 1'000'000'000);
    b.Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(2, 0x7FFFFFFF, u"Arial")).Select(2);
    b.Record(EMR_EXTTEXTOUTW, TextRecord(0, 0, u"AAAA", {}));
    const Played p = Play(b.Build());
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.canvas.Of(Call::Fill).size(), 1u);
    EXPECT_TRUE(p.canvas.Of(Call::Text).empty());
}

TEST(MetafileFarCoordinates, PixelsAndTextFarOffTheOutputAreNotHandedOn) {
    EmfBuilder b;
    b.Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -10, u"Arial")).Select(1);
    b.Record(EMR_SETPIXELV, Bytes().S32(5).S32(5).U32(kRed));                // inside: drawn
    b.Record(EMR_EXTTEXTOUTW, TextRecord(5, 20, u"A", {}));                  // inside: drawn
    b.Record(EMR_SETPIXELV, Bytes().S32(-5).S32(5).U32(kRed));               // left of the output
    b.Record(EMR_SETPIXELV, Bytes().S32(48).S32(5).U32(kRed));               // one past the right
    b.Record(EMR_EXTTEXTOUTW, TextRecord(0, 0, u"AB", {1 << 23, 1 << 23}));  // spaced millions out
    // SETWORLDTRANSFORM: the identity moved 10^12 pixels both ways.
    const uint32_t kOne = std::bit_cast<uint32_t>(1.0f), kFar = std::bit_cast<uint32_t>(1e12f);
    b.Record(35, Bytes().U32(kOne).U32(0).U32(0).U32(kOne).U32(kFar).U32(kFar));
    b.Record(EMR_SETPIXELV, Bytes().S32(5).S32(5).U32(kRed));
    b.Record(EMR_EXTTEXTOUTW, TextRecord(5, 20, u"A", {}));
    const Played p = Play(b.Build());
    EXPECT_TRUE(p.complete);
    const auto pixels = p.canvas.Of(Call::Pixel);
    ASSERT_EQ(pixels.size(), 1u);
    EXPECT_EQ(pixels[0].target[0], QPointF(5, 5));
    const auto texts = p.canvas.Of(Call::Text);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text.origin, QPointF(5, 20));
}

TEST(MetafileFarCoordinates, AGradientBlownUpByTheMappingCoversExactlyTheOutput) {
    enum : uint32_t { EMR_GRADIENTFILL = 118 };
    EmfBuilder b;
    BlowUp(b, 1'000'000'000);
    // GRADIENTFILL: bounds, two vertices, one rectangle, GRADIENT_FILL_RECT_H; each vertex x, y
    // and 16-bit red, green, blue, alpha.
    Bytes g;
    g.Rect(0, 0, 0, 0).U32(2).U32(1).U32(0);
    g.S32(-100).S32(-100).U16(0xFF00).U16(0).U16(0).U16(0);
    g.S32(100).S32(100).U16(0).U16(0).U16(0xFF00).U16(0);
    g.U32(0).U32(1);
    b.Record(EMR_GRADIENTFILL, g);
    const Played p = Play(b.Build());
    EXPECT_TRUE(p.complete);
    const auto images = p.canvas.Of(Call::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].imageSize, QSize(48, 48));
    EXPECT_EQ(images[0].target, (QPolygonF{{0, 0}, {48, 0}, {0, 48}}));
}
