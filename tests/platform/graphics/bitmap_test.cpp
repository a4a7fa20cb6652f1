/*
 * Exercises TBitmap through its raw rows: size, row padding, the change between 24 and 32 bits,
 * assignment, drawing and the pixel limit. Pixels are written through ScanLine, one operation is
 * run, and the rows are read back and compared by colour. PaintPattern and Color share the
 * format's pixel stride, so one expected value from Pattern serves both formats. Each test builds
 * its own bitmaps; only the pixel limit lives outside them, and the test that sets it must set it
 * back.
 */
#include "platform/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/graphics/canvas.h"

namespace {

// The handler holds a pointer to this counter, so the counter must stay alive and in place while
// the graphic can still report changes. Watch replaces whatever handler the graphic had.
struct ChangeCounter {
    int changes = 0;
    void Watch(TGraphic& graphic) {
        graphic.OnChange = [this] { ++changes; };
    }
};

TEST(BitmapTest, NewBitmapIsEmptyWithNoPixels) {
    TBitmap bitmap;
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.PixelFormat(), kScreenPixelFormat);
    EXPECT_THROW(bitmap.ScanLine(0), EInvalidOperation);
}

TEST(BitmapTest, SizedBitmapIsWhiteInTheScreenFormat) {
    TBitmap bitmap;
    bitmap.SetWidth(3);
    // One dimension alone makes no picture: 3 × 0 still counts as empty.
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(2);
    ASSERT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.BytesPerLine(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i) EXPECT_EQ(bitmap.ScanLine(y)[i], 0xFF);
}

TEST(BitmapTest, RowsArePaddedToFourBytes) {
    // Three bytes per pixel, rounded up to a multiple of four: 1 pixel takes 3, so 4; 3 take 9, so
    // 12; 5 take 15, so 16. At 32 bits the row is a multiple of four already.
    EXPECT_EQ(TBitmap::RowBytes(1, pf24bit), 4u);
    EXPECT_EQ(TBitmap::RowBytes(3, pf24bit), 12u);
    EXPECT_EQ(TBitmap::RowBytes(5, pf24bit), 16u);
    EXPECT_EQ(TBitmap::RowBytes(5, pf32bit), 20u);
}

TEST(BitmapTest, SwitchTo24BitKeepsColorsAndReportsOnlyARealChange) {
    for (int width : {1, 2, 3, 5, 7, 16, 37}) {
        TBitmap bitmap;
        bitmap.SetSize(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bitmap.ScanLine(y) + 4 * x;
                // The three channels and the rows get different values, so exchanged channels or a
                // shifted row would show.
                p[0] = uint8_t(x + 10 * y);
                p[1] = uint8_t(x + 20 * y + 1);
                p[2] = uint8_t(x + 30 * y + 2);
            }
        ChangeCounter counter;
        // Watching starts after sizing and painting, so only the format switches are counted.
        counter.Watch(bitmap);
        bitmap.SetPixelFormat(pf24bit);
        EXPECT_EQ(counter.changes, 1);
        bitmap.SetPixelFormat(pf24bit);
        EXPECT_EQ(counter.changes, 1);
        ASSERT_EQ(bitmap.Width(), width);
        ASSERT_EQ(bitmap.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
                EXPECT_EQ(p[0], uint8_t(x + 10 * y));
                EXPECT_EQ(p[1], uint8_t(x + 20 * y + 1));
                EXPECT_EQ(p[2], uint8_t(x + 30 * y + 2));
            }
        bitmap.SetPixelFormat(pf32bit);
        // Red of the last pixel in the bottom row, where y = 2 gives 30 * 2 + 2 = 62; for width 37
        // the value is 36 + 62 = 98.
        EXPECT_EQ(bitmap.ScanLine(2)[4 * (width - 1) + 2], uint8_t(width - 1 + 62));
    }
}

TEST(BitmapTest, AssignTakesOverPixelsSizeAndFormat) {
    TBitmap source;
    source.SetSize(4, 2);
    source.SetPixelFormat(pf24bit);
    source.ScanLine(1)[0] = 7;
    TBitmap target;
    ChangeCounter counter;
    counter.Watch(target);
    target.Assign(std::move(source));
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.PixelFormat(), pf24bit);
    EXPECT_EQ(target.ScanLine(1)[0], 7);
    EXPECT_TRUE(source.Empty());
}

// Blue, green, red of the pixel at (x, y) in either format.
std::array<uint8_t, 3> Color(const TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + size_t(x) * size_t(TBitmap::BytesPerPixel(bitmap.PixelFormat()));
    return {p[0], p[1], p[2]};
}

// For the sizes painted here, at most 35 × 4, no byte exceeds 105, so a pixel left white can never
// pass for a painted one.
std::array<uint8_t, 3> Pattern(int x, int y) {
    return {uint8_t(3 * x + y), uint8_t(x ^ (7 * y)), uint8_t(x * y + 1)};
}

// Copies three bytes per pixel, so at 32 bits the fourth byte keeps the value it had.
void PaintPattern(TBitmap& bitmap) {
    const int bpp = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            std::memcpy(bitmap.ScanLine(y) + bpp * x, Pattern(x, y).data(), 3);
}

TEST(BitmapTest, DrawCopiesColorsBetweenFormatsAndLeavesTheRestWhite) {
    constexpr std::array<uint8_t, 3> kWhite{255, 255, 255};
    for (TPixelFormat from : {pf24bit, pf32bit})
        for (TPixelFormat to : {pf24bit, pf32bit})
            for (int width : {1, 5, 15, 16, 17, 35}) {
                SCOPED_TRACE(testing::Message() << "from " << from << " to " << to << ", width " << width);
                TBitmap source;
                source.SetPixelFormat(from);
                source.SetSize(width, 3);
                PaintPattern(source);
                // Over the whole target, then offset and clipped on each side.
                for (const auto [left, top, grow] : {std::array{0, 0, 0}, {2, 1, 4}, {-3, -1, 0}}) {
                    TBitmap target;
                    target.SetPixelFormat(to);
                    target.SetSize(width + grow, 3 + grow);
                    target.Canvas().Draw(left, top, &source);
                    for (int y = 0; y < target.Height(); ++y) {
                        for (int x = 0; x < target.Width(); ++x) {
                            // Back from target to source coordinates. With left = -3, top = -1 and
                            // width 5, target columns 0 and 1 show source columns 3 and 4, rows 0
                            // and 1 show source rows 1 and 2, and the rest must stay white.
                            const int sx = x - left, sy = y - top;
                            const bool covered = sx >= 0 && sx < width && sy >= 0 && sy < 3;
                            ASSERT_EQ(Color(target, x, y), covered ? Pattern(sx, sy) : kWhite)
                                << x << "," << y;
                            if (to == pf32bit) {
                                ASSERT_EQ(target.ScanLine(y)[4 * x + 3], 0xFF);
                            }
                        }
                        // A 24-bit row of w pixels ends in w % 4 padding bytes: 5 pixels take 15 +
                        // 1. At width 16 there are none and the last byte belongs to a pixel, so
                        // that width is left out.
                        if (to == pf24bit && grow == 0 && width % 4 != 0) {
                            EXPECT_EQ(target.ScanLine(y)[target.BytesPerLine() - 1], 0xFF) << "row padding";
                        }
                    }
                }
            }
}

TEST(BitmapTest, FreshPixelsReadWhiteThroughEveryPath) {
    TBitmap fresh;
    fresh.SetSize(17, 2);
    TBitmap copy;
    copy.Assign(fresh);
    TBitmap narrowed;
    narrowed.SetSize(17, 2);
    narrowed.SetPixelFormat(pf24bit);
    TBitmap self;
    self.SetSize(17, 2);
    // Source and target are the same bitmap here.
    self.Canvas().Draw(0, 0, &self);
    TBitmap moved;
    TBitmap movedFrom;
    movedFrom.SetSize(17, 2);
    moved.Assign(std::move(movedFrom));
    for (const TBitmap* bitmap : {&fresh, &copy, &narrowed, &self, &moved})
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 17; ++x)
                ASSERT_EQ(Color(*bitmap, x, y), (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST(BitmapTest, FormatSwitchHandsOverEveryRowAfterConvertingIt) {
    for (int width : {1, 17, 35}) {
        TBitmap bitmap;
        bitmap.SetSize(width, 4);
        PaintPattern(bitmap);
        // 32 to 24 bits in place, 24 bits kept, 24 back to 32.
        for (TPixelFormat format : {pf24bit, pf24bit, pf32bit}) {
            const int bpp = TBitmap::BytesPerPixel(format);
            std::vector<std::vector<std::array<uint8_t, 3>>> seen;
            // The callback must see each row already in the new format, top row first, since bpp
            // is that of the new format. The second pf24bit changes nothing but must still hand
            // over all rows.
            bitmap.SetPixelFormat(format, [&](const uint8_t* row) {
                auto& colors = seen.emplace_back();
                for (int x = 0; x < width; ++x)
                    colors.push_back({row[bpp * x], row[bpp * x + 1], row[bpp * x + 2]});
            });
            // Stops here on a wrong row count, because the loop below indexes seen by row.
            ASSERT_EQ(seen.size(), 4u);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ(seen[size_t(y)][size_t(x)], Pattern(x, y)) << x << "," << y;
        }
    }
}

TEST(BitmapTest, PictureBeyondTheLimitIsRefusedBeforeAllocation) {
    SetMaxPicturePixels(100);
    TBitmap bitmap;
    bitmap.SetWidth(11);
    // 11 × 10 = 110 pixels exceeds the limit of 100; the width alone passed because the height was
    // still 0.
    EXPECT_THROW(bitmap.SetHeight(10), EOutOfResources);
    EXPECT_TRUE(bitmap.Empty());
    // The limit outlasts this bitmap and would affect later tests. A failed EXPECT does not leave
    // the test, so this line is still reached.
    SetMaxPicturePixels(0);
}

}  // namespace
