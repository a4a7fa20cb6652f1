/*
 * Checks TBitmap by itself: when it counts as empty, how its rows are laid out, and what happens
 * to pixels when the format changes or another bitmap is assigned. Pixels are written and read
 * directly through ScanLine, so each test must step by the byte width of the current format.
 * Change reports are counted through OnChange, and the last test lowers the shared pixel limit and
 * restores it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

struct ChangeCounter {
    int changes = 0;
    // The handler holds a pointer to this counter, so the counter must stay in place for as long
    // as the graphic may report changes.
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
    // One dimension alone leaves the bitmap empty; pixels exist once both are set. Three pixels of
    // 4 bytes then give the 12-byte row.
    bitmap.SetWidth(3);
    EXPECT_TRUE(bitmap.Empty());
    bitmap.SetHeight(2);
    ASSERT_FALSE(bitmap.Empty());
    EXPECT_EQ(bitmap.BytesPerLine(), 12u);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 12; ++i) EXPECT_EQ(bitmap.ScanLine(y)[i], 0xFF);
}

TEST(BitmapTest, RowsArePaddedToFourBytes) {
    // One pixel takes 3 bytes, padded to 4; three take 9, padded to 12; five take 15, padded to
    // 16. At 32 bits a row is a multiple of four already.
    EXPECT_EQ(TBitmap::RowBytes(1, pf24bit), 4u);
    EXPECT_EQ(TBitmap::RowBytes(3, pf24bit), 12u);
    EXPECT_EQ(TBitmap::RowBytes(5, pf24bit), 16u);
    EXPECT_EQ(TBitmap::RowBytes(5, pf32bit), 20u);
}

TEST(BitmapTest, SwitchTo24BitKeepsColoursAndReportsOnlyARealChange) {
    // At 3 bytes per pixel these widths need every possible padding: width 1 needs 1 byte, 2 needs
    // 2, 3 needs 3 and 16 needs none.
    for (int width : {1, 2, 3, 5, 7, 16, 37}) {
        TBitmap bitmap;
        bitmap.SetSize(width, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bitmap.ScanLine(y) + 4 * x;
                p[0] = uint8_t(x + 10 * y);
                p[1] = uint8_t(x + 20 * y + 1);
                p[2] = uint8_t(x + 30 * y + 2);
            }
        ChangeCounter counter;
        // Attached after sizing and filling, so only the format changes are counted.
        counter.Watch(bitmap);
        bitmap.SetPixelFormat(pf24bit);
        EXPECT_EQ(counter.changes, 1);
        // Setting the format it already has must not report a change, so the count stays at 1.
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
        // Checks the way back to 32 bits on the last pixel of the last row. Its third byte was x +
        // 30 × 2 + 2, so width 37 gives 36 + 62 = 98.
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
    // Size, format and pixels arrive as a single reported change, and the source is left empty
    // rather than sharing its rows.
    target.Assign(std::move(source));
    EXPECT_EQ(counter.changes, 1);
    EXPECT_EQ(target.Width(), 4);
    EXPECT_EQ(target.Height(), 2);
    EXPECT_EQ(target.PixelFormat(), pf24bit);
    EXPECT_EQ(target.ScanLine(1)[0], 7);
    EXPECT_TRUE(source.Empty());
}

TEST(BitmapTest, PictureBeyondTheLimitIsRefusedBeforeAllocation) {
    SetMaxPicturePixels(100);
    TBitmap bitmap;
    // Width 11 is accepted while the height is still 0; height 10 would make 110 pixels, over the
    // limit of 100. The refused call must leave the bitmap empty.
    bitmap.SetWidth(11);
    EXPECT_THROW(bitmap.SetHeight(10), EOutOfResources);
    EXPECT_TRUE(bitmap.Empty());
    SetMaxPicturePixels(0);
}

}  // namespace
