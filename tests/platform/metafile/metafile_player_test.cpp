// What the player draws for tiny metafiles, one feature each: asserted as the calls it makes
// on a recording canvas and, for a few, as exact pixels of the picture on a bitmap.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/metafile/dc/device_context.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/support/recording_canvas.h"
#include "platform/metafile/support/render.h"
#include "support/metafile_builder.h"

namespace {

using namespace mftest;
using metafile::PlayMetafile;
using metafile::ReadMetafileHeader;

constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000;  // COLORREFs

struct Played {
    RecordingCanvas canvas;
    bool complete = false;
};

// Plays onto a 48 × 48 target, one logical unit to one pixel.
Played Play(const std::vector<uint8_t>& bytes) {
    Played p;
    const auto info = ReadMetafileHeader(bytes);
    const QRectF target(0, 0, info.width, info.height);
    p.complete = PlayMetafile(bytes, info, p.canvas, target, target);
    return p;
}

QPolygonF Points(const QPainterPath& path) {
    QPolygonF out;
    for (const QPolygonF& poly : path.toSubpathPolygons()) out += poly;
    return out;
}

// ---- One feature, both formats ----

struct Feature {
    const char* name;
    std::function<std::vector<uint8_t>()> build;
};

// A red one-pixel line from (1,1) to (5,5).
const Feature kLines[] = {
    {"Emf", [] { return EmfBuilder().Pen(1, 0, 1, kRed).Select(1).MoveTo(1, 1).LineTo(5, 5).Build(); }},
    {"Wmf",
     [] {
         WmfBuilder w;
         w.Record(0x02FA, {0, 1, 0, int16_t(kRed & 0xFFFF), int16_t(kRed >> 16)});  // CREATEPENINDIRECT
         w.Record(0x012D, {0});                                                     // SELECTOBJECT 0
         w.Record(0x0214, {1, 1});                                                  // MOVETO y, x
         w.Record(0x0213, {5, 5});                                                  // LINETO y, x
         return w.Build();
     }},
};

class MetafileLine : public ::testing::TestWithParam<Feature> {};

TEST_P(MetafileLine, IsOneRedPixelWideAndLeavesOutItsEnd) {
    const auto bytes = GetParam().build();
    Played p = Play(bytes);
    EXPECT_TRUE(p.complete);
    const auto strokes = p.canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(Points(strokes[0].path), (QPolygonF{{1, 1}, {5, 5}}));
    EXPECT_EQ(strokes[0].pen.color, QColor(Qt::red));
    EXPECT_EQ(strokes[0].pen.width, 0);  // one pixel
    EXPECT_EQ(strokes[0].pen.style, Qt::SolidLine);

    const auto px = Render(bytes);
    for (int i = 1; i < 5; ++i) EXPECT_EQ(px->At(i, i), 0xFF0000u) << i;
    EXPECT_EQ(px->At(5, 5), 0xFFFFFFu);  // the end pixel is left out
    EXPECT_EQ(px->At(0, 0), 0xFFFFFFu);
    EXPECT_EQ(px->At(2, 1), 0xFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Formats, MetafileLine, ::testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Pens ----

TEST(MetafilePen, DashesFollowTheStyle) {
    // A plain dashed pen of one pixel dashes in pixels; a plain one wider than a pixel is
    // solid; an extended geometric one keeps its dashes, caps and joins at any width.
    const uint32_t kGeometric = 0x10000, kFlat = 0x200, kMiter = 0x2000, kDash = 1, kDot = 2;
    const auto bytes = EmfBuilder()
                           .Pen(1, kDash, 1, kRed)
                           .Select(1)
                           .MoveTo(0, 10)
                           .LineTo(40, 10)
                           .Pen(2, kDot, 4, kRed)
                           .Select(2)
                           .MoveTo(0, 20)
                           .LineTo(40, 20)
                           .ExtPen(3, kGeometric | kFlat | kMiter | kDash, 4, kBlue)
                           .Select(3)
                           .MoveTo(0, 30)
                           .LineTo(40, 30)
                           .Build();
    const auto strokes = Play(bytes).canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 3u);
    EXPECT_EQ(strokes[0].pen.dashes, (QVector<qreal>{18, 6}));
    EXPECT_EQ(strokes[1].pen.style, Qt::SolidLine);
    EXPECT_EQ(strokes[1].pen.width, 4);
    EXPECT_EQ(strokes[2].pen.width, 4);
    EXPECT_FALSE(strokes[2].pen.dashes.isEmpty());
    EXPECT_EQ(strokes[2].pen.cap, Qt::FlatCap);
    EXPECT_EQ(strokes[2].pen.join, Qt::MiterJoin);
    EXPECT_EQ(strokes[2].pen.color, QColor(Qt::blue));

    // On pixels: the one-pixel dashes paint 18, leave 6.
    const auto px = Render(bytes);
    EXPECT_EQ(px->At(0, 10), 0xFF0000u);
    EXPECT_EQ(px->At(17, 10), 0xFF0000u);
    EXPECT_EQ(px->At(18, 10), 0xFFFFFFu);
    EXPECT_EQ(px->At(23, 10), 0xFFFFFFu);
    EXPECT_EQ(px->At(24, 10), 0xFF0000u);
}

TEST(MetafilePen, GeometricDashesAreInWidthsOfThePen) {
    // An extended geometric pen dashes 3 on, 1 off (dots 1 and 1) in widths of the pen, a pixel
    // at the least; round or square caps take their reach out of the dash and add it to the gap.
    const uint32_t kGeometric = 0x10000, kSquare = 0x100, kFlat = 0x200, kDash = 1, kDot = 2;
    struct Case {
        uint32_t style;
        int32_t width;
        QVector<qreal> dashes;
    };
    const Case cases[] = {
        {kGeometric | kFlat | kDash, 1, {3, 1}},
        {kGeometric | kFlat | kDash, 4, {3, 1}},
        {kGeometric | kSquare | kDash, 4, {2, 2}},
        {kGeometric | kFlat | kDot, 4, {1, 1}},
    };
    for (const Case& c : cases) {
        const auto bytes = EmfBuilder()
                               .ExtPen(1, c.style, static_cast<uint32_t>(c.width), kRed)
                               .Select(1)
                               .MoveTo(0, 10)
                               .LineTo(40, 10)
                               .Build();
        const auto strokes = Play(bytes).canvas.Of(Call::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].pen.dashes, c.dashes) << std::hex << c.style << " width " << c.width;
        if (c.width != 1) continue;
        // On pixels: three painted, one left, from the start of the line.
        const auto px = Render(bytes);
        for (int x : {0, 2, 4, 6}) EXPECT_EQ(px->At(x, 10), 0xFF0000u) << x;
        for (int x : {3, 7}) EXPECT_EQ(px->At(x, 10), 0xFFFFFFu) << x;
    }
}

TEST(MetafilePen, WidthIsTheDistanceOfItsEndsRoundedToPixels) {
    // The logical width's two ends, (0, 0) and (width, 0), each go on the nearest pixel and the
    // pen is as wide as they lie apart: one logical unit is a tenth of a pixel here and the
    // window origin moves the picture by tenths, so 1.2 and 2.4 pixels come out one pixel wider
    // at some offsets.
    struct Case {
        int32_t width, windowOriginX;
        qreal pixels;  // 0: one pixel
    };
    // [MS-EMF] record types and MM_ANISOTROPIC.
    const uint32_t kSetWindowExt = 9, kSetWindowOrg = 10, kSetViewportExt = 11, kSetMapMode = 17,
                   kAnisotropic = 8;
    const Case cases[] = {{12, 0, 0}, {12, -4, 2}, {24, 0, 2}, {24, -3, 3}, {24, -6, 2}};
    for (const Case& c : cases) {
        const auto bytes = EmfBuilder()
                               .Record(kSetMapMode, Bytes().U32(kAnisotropic))
                               .Record(kSetWindowExt, Bytes().S32(10).S32(10))
                               .Record(kSetViewportExt, Bytes().S32(1).S32(1))
                               .Record(kSetWindowOrg, Bytes().S32(c.windowOriginX).S32(0))
                               .Pen(1, 0, c.width, kRed)
                               .Select(1)
                               .MoveTo(0, 100)
                               .LineTo(400, 100)
                               .Build();
        const auto strokes = Play(bytes).canvas.Of(Call::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].pen.width, c.pixels) << "width " << c.width << ", origin " << c.windowOriginX;
    }
}

TEST(MetafilePen, WidthUnderTurnedFlippedAndStretchedTransforms) {
    // The same two rounded ends under a world transform, as the system's player draws these
    // pens: a turned pen is the straight distance between them, rounded down (45 degrees and
    // 10 pixels: ends 7 and 7 apart, 9.9, so 9); a flipped axis counts from the other side;
    // halves round up, below zero too; a stretch takes the scale of the logical x axis only,
    // whichever way the line runs.
    struct Case {
        const char* name;
        float m11, m12, m21, m22, dx;
        int32_t width;
        qreal pixels;  // 0: one pixel
    };
    const auto c = [](double degrees) { return float(0.1 * std::cos(degrees * std::numbers::pi / 180)); };
    const auto s = [](double degrees) { return float(0.1 * std::sin(degrees * std::numbers::pi / 180)); };
    const Case cases[] = {
        {"turned 45, 10 px", c(45), s(45), -s(45), c(45), 0, 100, 9},
        {"turned 45, 4 px", c(45), s(45), -s(45), c(45), 0, 40, 4},
        {"turned 30, 10 px", c(30), s(30), -s(30), c(30), 0, 100, 10},
        {"turned 30, 6 px", c(30), s(30), -s(30), c(30), 0, 60, 5},
        {"flipped, ends 21 and 19", -0.1f, 0, 0, 0.1f, 20.5f, 12, 2},
        {"flipped, ends 21 and 20", -0.1f, 0, 0, 0.1f, 20.8f, 12, 0},
        {"ends 0 and 1: -0.5 rounds up", 0.1f, 0, 0, 0.1f, -0.5f, 12, 0},
        {"x scale 0.1, y 0.3", 0.1f, 0, 0, 0.3f, 0, 40, 4},
        {"x scale 0.3, y 0.1", 0.3f, 0, 0, 0.1f, 0, 40, 12},
    };
    const uint32_t kSetWorldTransform = 35, kGeometric = 0x10000, kFlat = 0x200;  // [MS-EMF]
    const auto bits = [](float v) { return std::bit_cast<uint32_t>(v); };
    for (const Case& k : cases) {
        for (const bool extended : {false, true}) {
            EmfBuilder b;
            b.Record(kSetWorldTransform, Bytes()
                                             .U32(bits(k.m11))
                                             .U32(bits(k.m12))
                                             .U32(bits(k.m21))
                                             .U32(bits(k.m22))
                                             .U32(bits(k.dx))
                                             .U32(bits(0)));
            if (extended)
                b.ExtPen(1, kGeometric | kFlat, uint32_t(k.width), kRed);
            else
                b.Pen(1, 0, k.width, kRed);
            const auto strokes =
                Play(b.Select(1).MoveTo(0, 0).LineTo(100, 100).Build()).canvas.Of(Call::Stroke);
            ASSERT_EQ(strokes.size(), 1u) << k.name;
            EXPECT_EQ(strokes[0].pen.width, k.pixels)
                << k.name << (extended ? ", extended pen" : ", plain pen");
        }
    }
}

TEST(MetafileRectangle, OutlineStartsAtTheCornerTheRecordGivesFirst) {
    // An EMF box's outline runs (left, top), (right, top), (right, bottom), (left, bottom) as the
    // record gives them, so its dashes start at the first corner; a WMF box is drawn from its
    // corner of the smaller coordinates whichever way the record gives it, less its last column
    // and row. The system's player draws them so.
    struct Case {
        const char* name;
        bool wmf;
        int16_t left, top, right, bottom;
        QPointF first, second;
    };
    const Case cases[] = {
        {"emf", false, 2, 2, 13, 20, {2, 2}, {13, 2}},
        {"emf, top below bottom", false, 2, 20, 13, 2, {2, 20}, {13, 20}},
        {"emf, left right of right", false, 13, 2, 2, 20, {13, 2}, {2, 2}},
        {"wmf, top below bottom", true, 4, 36, 44, 4, {4, 4}, {43, 4}},
    };
    const uint32_t kGeometric = 0x10000, kFlat = 0x200, kMiter = 0x2000, kDashDot = 3;
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        if (c.wmf) {
            WmfBuilder w;
            w.Record(0x02FA,
                     {1, 1, 0, int16_t(kRed & 0xFFFF), int16_t(kRed >> 16)});  // CREATEPENINDIRECT, PS_DASH
            w.Record(0x012D, {0});                                             // SELECTOBJECT 0
            w.Record(0x041B, {c.bottom, c.right, c.top, c.left});              // RECTANGLE
            bytes = w.Build();
        } else {
            bytes = EmfBuilder()
                        .ExtPen(1, kGeometric | kFlat | kMiter | kDashDot, 1, kRed)
                        .Select(1)
                        .Rectangle(c.left, c.top, c.right, c.bottom)
                        .Build();
        }
        const auto strokes = Play(bytes).canvas.Of(Call::Stroke);
        ASSERT_EQ(strokes.size(), 1u) << c.name;
        ASSERT_GE(strokes[0].path.elementCount(), 2) << c.name;
        EXPECT_EQ(QPointF(strokes[0].path.elementAt(0)), c.first) << c.name;
        EXPECT_EQ(QPointF(strokes[0].path.elementAt(1)), c.second) << c.name;
    }

    // On pixels, the box given bottom first with a one-pixel dash-dot pen (3, 1, 1, 1): the
    // pattern starts at the bottom-left corner and runs right, as the system's player draws it.
    const auto px = Render(EmfBuilder()
                               .ExtPen(1, kGeometric | kFlat | kMiter | kDashDot, 1, kRed)
                               .Select(1)
                               .Select(0x80000005)  // NULL_BRUSH
                               .Rectangle(2, 20, 13, 2)
                               .Build());
    const char* const rows[] = {
        "..#.###.#.###...", ".............#..", "..#.............", "..#..........#..", "..#..........#..",
        ".............#..", "..#.............", ".............#..", "..#.............", "..#..........#..",
        "..#..........#..", ".............#..", "..#.............", ".............#..", "..#.............",
        "..#..........#..", "..#..........#..", ".............#..", "..###.#.###.#...",
    };
    for (int y = 2; y <= 20; ++y) {
        std::string got;
        for (int x = 0; x < 16; ++x) got += px->At(x, y) == 0xFF0000u ? '#' : '.';
        EXPECT_EQ(got, rows[y - 2]) << "row " << y;
    }
}

// ---- Paths ----

TEST(MetafilePath, FillsTheFigureWithTheBrushAndDrawsNothingWhileOpen) {
    const auto bytes = EmfBuilder()
                           .Brush(1, 0, kBlue)
                           .Select(1)
                           .Record(EMR_BEGINPATH, Bytes())
                           .MoveTo(4, 4)
                           .LineTo(40, 4)
                           .LineTo(40, 40)
                           .Record(EMR_CLOSEFIGURE, Bytes())
                           .Record(EMR_ENDPATH, Bytes())
                           .Record(EMR_FILLPATH, Bytes().Rect(0, 0, 0, 0))
                           .Build();
    const Played p = Play(bytes);
    EXPECT_TRUE(p.canvas.Of(Call::Stroke).empty());
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].brush.color, QColor(Qt::blue));
    EXPECT_EQ(fills[0].path.boundingRect(), QRectF(4, 4, 36, 36));

    const auto px = Render(bytes);
    EXPECT_EQ(px->At(30, 10), 0x0000FFu);  // inside the triangle
    EXPECT_EQ(px->At(10, 30), 0xFFFFFFu);  // the other side of its diagonal
}

// ---- Clipping ----

TEST(MetafileClip, IntersectsAndComesBackWithRestoreDC) {
    const auto bytes = EmfBuilder()
                           .Brush(1, 0, kBlue)
                           .Select(1)
                           .Pen(2, 5, 0, 0)
                           .Select(2)  // null pen
                           .Record(EMR_SAVEDC, Bytes())
                           .Record(EMR_INTERSECTCLIPRECT, Bytes().Rect(10, 10, 20, 20))
                           .Rectangle(0, 0, 24, 24)
                           .Record(EMR_RESTOREDC, Bytes().S32(-1))
                           .Rectangle(30, 30, 40, 40)
                           .Build();
    const Played p = Play(bytes);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 2u);
    ASSERT_TRUE(fills[0].clip.has_value());
    EXPECT_EQ(fills[0].clip->boundingRect(), QRectF(10, 10, 10, 10));
    EXPECT_FALSE(fills[1].clip.has_value());

    const auto px = Render(bytes);
    EXPECT_EQ(px->At(5, 5), 0xFFFFFFu);
    EXPECT_EQ(px->At(10, 10), 0x0000FFu);
    EXPECT_EQ(px->At(19, 19), 0x0000FFu);
    EXPECT_EQ(px->At(20, 20), 0xFFFFFFu);
    EXPECT_EQ(px->At(35, 35), 0x0000FFu);
}

// ---- Text ----

TEST(MetafileText, TakesItsAdvancesFontAndColor) {
    const auto bytes = EmfBuilder(96, 48)
                           .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -20, u"Arial"))
                           .Select(1)
                           .Record(EMR_SETTEXTCOLOR, Bytes().U32(kRed))
                           .Record(EMR_SETBKMODE, Bytes().U32(1))      // transparent
                           .Record(EMR_SETTEXTALIGN, Bytes().U32(24))  // baseline
                           .Record(EMR_EXTTEXTOUTW, TextRecord(4, 30, u"HIH", {30, 30, 30}))
                           .Build();
    const auto texts = Play(bytes).canvas.Of(Call::Text);
    ASSERT_EQ(texts.size(), 1u);
    const auto& run = texts[0].text;
    EXPECT_EQ(run.text, QString("HIH"));
    EXPECT_EQ(run.origin, QPointF(4, 30));
    EXPECT_EQ(run.advances, (std::vector<double>{30, 30, 30}));
    EXPECT_EQ(run.font.family, QString("Arial"));
    EXPECT_DOUBLE_EQ(run.font.height, 20);
    EXPECT_FALSE(run.font.cellHeight);
    EXPECT_EQ(run.color, QColor(Qt::red));
    EXPECT_FALSE(run.background.has_value());

    // The glyphs land where the advances put them: the I's stem sits near x = 4 + 30 and
    // nothing is painted between the letters or below the baseline.
    const auto px = Render(bytes);
    auto inkedColumn = [&](int x) {
        for (int y = 10; y < 30; ++y)
            if (px->At(x, y) == 0xFF0000u) return true;
        return false;
    };
    int inkBetween = 0, inkI = 0;
    for (int x = 22; x < 32; ++x) inkBetween += inkedColumn(x);
    for (int x = 33; x < 38; ++x) inkI += inkedColumn(x);
    EXPECT_EQ(inkBetween, 0);
    EXPECT_GT(inkI, 0);
    for (int x = 0; x < 96; ++x) EXPECT_NE(px->At(x, 32), 0xFF0000u) << x;
}

// SetTextAlign's bits reach the canvas as where the reference point lies on the text.
// TA_CENTER (6) holds TA_RIGHT's bit and TA_BASELINE (24) TA_BOTTOM's: the other bit alone
// (4, 16) leaves the text at the left and the top. TA_UPDATECP (1) starts the text at the
// current position instead of the record's reference point.
TEST(MetafileText, AlignmentPlacesTheReferencePoint) {
    using H = metafile::TextRun::Horizontal;
    using V = metafile::TextRun::Vertical;
    struct Case {
        uint32_t align;
        H horizontal;
        V vertical;
        bool rightToLeft;
        QPointF origin;
    };
    const Case cases[] = {
        {0, H::Left, V::Top, false, {4, 30}},
        {2, H::Right, V::Top, false, {4, 30}},
        {6, H::Centre, V::Top, false, {4, 30}},
        {4, H::Left, V::Top, false, {4, 30}},
        {8, H::Left, V::Bottom, false, {4, 30}},
        {24, H::Left, V::Baseline, false, {4, 30}},
        {16, H::Left, V::Top, false, {4, 30}},
        {6 | 24 | 256, H::Centre, V::Baseline, true, {4, 30}},
        {1 | 2 | 8, H::Right, V::Bottom, false, {12, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align);
        const auto bytes = EmfBuilder(96, 48)
                               .Record(EMR_EXTCREATEFONTINDIRECTW, FontRecord(1, -20, u"Arial"))
                               .Select(1)
                               .MoveTo(12, 20)
                               .Record(EMR_SETTEXTALIGN, Bytes().U32(c.align))
                               .Record(EMR_EXTTEXTOUTW, TextRecord(4, 30, u"H", {30}))
                               .Build();
        const auto texts = Play(bytes).canvas.Of(Call::Text);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text.horizontal, c.horizontal);
        EXPECT_EQ(texts[0].text.vertical, c.vertical);
        EXPECT_EQ(texts[0].text.rightToLeft, c.rightToLeft);
        EXPECT_EQ(texts[0].text.origin, c.origin);
    }
}

// ---- Bitmaps ----

// A 2 × 2 24-bit bottom-up DIB: its first stored row is the bottom one.
Bytes TwoByTwoInfo() {
    return Bytes().U32(40).S32(2).S32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
}
Bytes TwoByTwoBits() {
    Bytes b;
    b.U8(0).U8(0).U8(255).U8(0).U8(255).U8(0).U8(0).U8(0);  // bottom: red, green, padding
    b.U8(255).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);    // top: blue, black, padding
    return b;
}

TEST(MetafileBitmap, StretchDIBitsPlacesTheRowsRightWayUp) {
    // STRETCHDIBITS: bounds, x, y, source x, y, cx, cy, info at 80, bits after it, usage,
    // SRCCOPY, destination cx, cy.
    Bytes r;
    r.Rect(0, 0, 0, 0).S32(8).S32(8).S32(0).S32(0).S32(2).S32(2);
    r.U32(80).U32(40).U32(120).U32(16).U32(0).U32(0xCC0020).S32(16).S32(16);
    r.Append(TwoByTwoInfo().data).Append(TwoByTwoBits().data);
    const auto bytes = EmfBuilder().Record(EMR_STRETCHDIBITS, r).Build();

    const auto images = Play(bytes).canvas.Of(Call::Image);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].imageSize, QSize(2, 2));
    EXPECT_EQ(images[0].target, (QPolygonF{{8, 8}, {24, 8}, {8, 24}}));
    EXPECT_EQ(images[0].image.pixel(0, 0), qRgb(0, 0, 255));

    const auto px = Render(bytes);
    EXPECT_EQ(px->At(8, 8), 0x0000FFu);    // top left: blue
    EXPECT_EQ(px->At(23, 8), 0x000000u);   // top right: black
    EXPECT_EQ(px->At(8, 23), 0xFF0000u);   // bottom left: red
    EXPECT_EQ(px->At(23, 23), 0x00FF00u);  // bottom right: green
    EXPECT_EQ(px->At(24, 24), 0xFFFFFFu);
    EXPECT_EQ(px->At(7, 7), 0xFFFFFFu);
}

// ---- WMF object table ----

TEST(WmfObjects, EveryCreationTakesTheLowestFreeSlot) {
    // Pen to slot 0, brush to 1; freeing 0 and creating a palette puts the palette in 0, so
    // the red pen goes to slot 2. Selecting 2 must give red.
    WmfBuilder w;
    w.Record(0x02FA, {0, 1, 0, 0, 0});                                         // black pen: 0
    w.Record(0x02FC, {0, 0, 0, 0});                                            // brush: 1
    w.Record(0x01F0, {0});                                                     // delete 0
    w.Record(0x00F7, {0x0300, 1, 0, 0});                                       // palette: 0
    w.Record(0x02FA, {0, 1, 0, int16_t(kRed & 0xFFFF), int16_t(kRed >> 16)});  // red pen: 2
    w.Record(0x012D, {2});
    w.Record(0x0214, {1, 1});
    w.Record(0x0213, {1, 9});
    const auto strokes = Play(w.Build()).canvas.Of(Call::Stroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(strokes[0].pen.color, QColor(Qt::red));
}

TEST(MetafileArcTo, BoxWithoutAreaDrawsTheLineToItsCentre) {
    constexpr uint32_t kArcTo = 55;
    for (const auto& [left, top, right, bottom] : {std::array{6, 6, 6, 6}, std::array{-3, 9, -3, 9}}) {
        EmfBuilder b;
        b.Pen(1, 0, 1, kRed).Select(1).MoveTo(1, 1);
        b.Record(kArcTo, Bytes().Rect(left, top, right, bottom).S32(0).S32(0).S32(0).S32(0));
        const Played p = Play(b.Build());
        EXPECT_TRUE(p.complete);
        const auto strokes = p.canvas.Of(Call::Stroke);
        ASSERT_EQ(strokes.size(), 1u);
        const QPolygonF points = Points(strokes[0].path);
        ASSERT_GE(points.size(), 2);
        EXPECT_EQ(points.first(), QPointF(1, 1));
        EXPECT_EQ(points.last(), QRectF(QPointF(left, top), QPointF(right, bottom)).center())
            << left << " " << right;
    }
}

// The player draws an angle arc as an ArcTo between the points at its two angles. A sweep of a
// whole turn or more is the whole circle and one of nothing is the line to the start alone, as
// the system's documentation has them (Wine's player draws the whole circle for no sweep, and
// only the part past the last whole turn for more than one).
TEST(MetafileAngleArc, WholeTurnsAreTheCircleAndNoSweepIsTheLine) {
    constexpr uint32_t kAngleArc = 41;
    const auto stroke = [&](float sweep) {
        EmfBuilder b;
        b.Pen(1, 0, 1, kRed).Select(1).MoveTo(0, 0);
        b.Record(kAngleArc, Bytes()
                                .S32(50)
                                .S32(50)
                                .U32(20)
                                .U32(std::bit_cast<uint32_t>(30.0F))
                                .U32(std::bit_cast<uint32_t>(sweep)));
        const Played p = Play(b.Build());
        const auto strokes = p.canvas.Of(Call::Stroke);
        return strokes.size() == 1 ? Points(strokes[0].path) : QPolygonF();
    };
    const auto circle = [](const QPolygonF& points) { return QPolygonF(points.mid(1)).boundingRect(); };
    const QRectF whole = circle(stroke(360));
    ASSERT_GT(whole.width(), 0);
    for (const float sweep : {-360.0F, 400.0F, -400.0F, 720.0F})
        EXPECT_EQ(circle(stroke(sweep)), whole) << sweep;
    EXPECT_LT(circle(stroke(-40.0F)).width(), whole.width() / 2);
    const QPolygonF line = stroke(0);
    ASSERT_EQ(line.size(), 2);
    EXPECT_EQ(line.first(), QPointF(0, 0));
    // It ends on the circle, where the arc would start.
    EXPECT_NEAR(QLineF(line.last(), whole.center()).length(), whole.width() / 2, 1.0);
}

// ---- Damaged and hostile records ----

struct Damage {
    const char* name;
    std::function<void(EmfBuilder&)> add;
};

// Each case draws a rectangle, then a bad record, then another rectangle: the first stays,
// the playing stops at the bad one, nothing is allocated for what the record only claims.
const Damage kDamages[] = {
    {"SizeNotAMultipleOf4", [](EmfBuilder& b) { b.Raw(Bytes().U32(EMR_LINETO).U32(10).S32(1).S32(1).data); }},
    {"SizeBelow8", [](EmfBuilder& b) { b.Raw(Bytes().U32(EMR_LINETO).U32(4).data); }},
    {"PointCountBeyondRecord",
     [](EmfBuilder& b) { b.Record(EMR_POLYLINE, Bytes().Rect(0, 0, 0, 0).U32(0xFFFFFFFF).S32(1).S32(1)); }},
    {"PolyCountsNotAddingUp",
     [](EmfBuilder& b) {
         b.Record(
             8,
             Bytes().Rect(0, 0, 0, 0).U32(2).U32(3).U32(2).U32(2).S32(0).S32(0).S32(1).S32(1).S32(2).S32(2));
     }},
    {"ObjectIndexBeyondLimit", [](EmfBuilder& b) { b.Pen(0x7FFFFFFF, 0, 1, 0); }},
    {"SaveDCTooDeep",
     [](EmfBuilder& b) {
         for (size_t i = 0; i <= metafile::kMaxSaveDepth; ++i) b.Record(EMR_SAVEDC, Bytes());
     }},
    {"DibLargerThanItsBits",
     [](EmfBuilder& b) {
         Bytes r;
         r.Rect(0, 0, 0, 0).S32(0).S32(0).S32(0).S32(0).S32(30000).S32(30000);
         r.U32(80).U32(40).U32(120).U32(4).U32(0).U32(0xCC0020).S32(10).S32(10);
         r.U32(40).S32(30000).S32(30000).U16(1).U16(32).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0);
         b.Record(EMR_STRETCHDIBITS, r);
     }},
    {"TextOffsetOutsideRecord",
     [](EmfBuilder& b) {
         Bytes t = TextRecord(0, 0, u"A", {});
         t.Put32(40, 0x7FFFFFF0);  // offString, after bounds, mode, scales, point, count
         b.Record(EMR_EXTTEXTOUTW, t);
     }},
};

class MetafileDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(MetafileDamage, StopsThePlayingAndKeepsWhatWasDrawn) {
    EmfBuilder b;
    b.Brush(1, 0, kBlue).Select(1).Rectangle(0, 0, 10, 10);
    GetParam().add(b);
    b.Rectangle(20, 20, 30, 30);
    const Played p = Play(b.Build());
    EXPECT_FALSE(p.complete);
    const auto fills = p.canvas.Of(Call::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].path.boundingRect(), QRectF(0, 0, 10, 10));
}

INSTANTIATE_TEST_SUITE_P(Records, MetafileDamage, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
