/*
 * Runs PictureToBitmap on an auto-sized image area and checks the picture, the area's bounds and
 * the refreshes its view receives. The fixture joins a TImage to a counting view; each test puts a
 * graphic into the picture, presses once or more and reads the result back through scan lines. The
 * cases cover a bitmap, another kind of graphic, an empty picture, two ways of failing and the
 * reuse of pixel memory. The pixel limit and the spare memory are reached through free functions,
 * not through the image, so a changed limit has to be put back.
 */
#include "picture/picture_to_bitmap.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <memory>

#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

// Counts what the image area asks of its view.
struct RecordingView : ControlView {
    int invalidated = 0;
    int refreshed = 0;
    void ControlInvalidated(TControl&) override { ++invalidated; }
    void ControlRefresh(TControl&) override { ++refreshed; }
    void ControlBoundsChanged(TControl&) override {}
};

// A graphic of a kind other than bitmap: paints a red diagonal, or fails when asked to.
class DiagonalGraphic : public TGraphic {
public:
    DiagonalGraphic(int size, bool fails) : size_(size), fails_(fails) {}
    int Width() const override { return size_; }
    int Height() const override { return size_; }
    bool Empty() const override { return size_ == 0; }
    void LoadFromBytes(std::vector<uint8_t>) override {}
    void Draw(TCanvas& canvas, const TRect& rect) override {
        // Throws before the first pixel is painted.
        if (fails_) throw EOutOfResources();
        for (int i = 0; i < size_; ++i) canvas.PutPixel(rect.Left + i, rect.Top + i, clRed);
    }

private:
    int size_;
    bool fails_;
};

// Holds only the three colour bytes, in the order they lie in memory, so a comparison ignores the
// fourth byte of a 32-bit pixel.
struct Pixel {
    uint8_t b, g, r;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// Takes the step between pixels from the bitmap's own format, so the same helper reads 24-bit and
// 32-bit rows.
Pixel PixelAt(TBitmap& bitmap, int x, int y) {
    const int bpp = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    const uint8_t* p = bitmap.ScanLine(y) + x * bpp;
    return {p[0], p[1], p[2]};
}

class PictureToBitmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view is attached last, so these first settings are not counted. The size differs
        // from that of the test pictures, which makes it visible whether auto-size acted.
        image.SetBounds(5, 5, 199, 278);
        image.SetAutoSize(true);
        image.SetView(&view);
    }
    TImage image{"Image1"};
    RecordingView view;
};

TEST_F(PictureToBitmapTest, BitmapMakesTheRoundTripKeepingSizePlaceAndColors) {
    TBitmap& bitmap = image.Picture().Bitmap();
    bitmap.SetSize(3, 2);
    bitmap.SetPixelFormat(pf24bit);  // as "to Gray" leaves it
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Three bytes per pixel, because the format has just been set to 24 bits. Each channel
            // gets its own factor: x 2, y 1 holds 21, 41, 61, so swapped channels or rows would
            // show.
            uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            p[0] = uint8_t(10 * x + y);
            p[1] = uint8_t(20 * x + y);
            p[2] = uint8_t(30 * x + y);
        }
    // Filling the bitmap may already have refreshed the view; from here on only the press counts.
    view.refreshed = 0;

    PictureToBitmap(image);

    TBitmap& result = image.Picture().Bitmap();
    EXPECT_EQ(&result, &bitmap) << "a bitmap picture keeps its bitmap object";
    EXPECT_EQ(result.PixelFormat(), kScreenPixelFormat);
    // Right and bottom are left plus width and top plus height: 5 + 3 = 8 and 5 + 2 = 7.
    EXPECT_EQ(image.BoundsRect(), (TRect{5, 5, 8, 7}));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(PixelAt(result, x, y),
                      (Pixel{uint8_t(10 * x + y), uint8_t(20 * x + y), uint8_t(30 * x + y)}));
    EXPECT_EQ(view.refreshed, 1);
}

TEST_F(PictureToBitmapTest, OtherKindIsDrawnOnWhiteAndReplacedByABitmap) {
    image.Picture().SetGraphic(std::make_unique<DiagonalGraphic>(4, false));
    // Auto-size must already have fitted the area to the graphic; the final bounds of 5 + 4 = 9
    // rest on that.
    ASSERT_EQ(image.Width(), 4);

    PictureToBitmap(image);

    // Looks at the real type of the graphic now held; the assertion after it stops the test before
    // a null pointer is used.
    auto* bitmap = dynamic_cast<TBitmap*>(image.Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->Width(), 4);
    ASSERT_EQ(bitmap->Height(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(PixelAt(*bitmap, x, y), x == y ? (Pixel{0, 0, 255}) : (Pixel{255, 255, 255}));
    EXPECT_EQ(image.BoundsRect(), (TRect{5, 5, 9, 9}));
}

TEST_F(PictureToBitmapTest, EmptyPictureBecomesAnEmptyBitmapAndTheAreaKeepsItsSize) {
    image.Picture().Bitmap();  // an empty bitmap, as a 0-byte .bmp file loads
    PictureToBitmap(image);
    EXPECT_TRUE(image.Picture().Bitmap().Empty());
    // The fixture's size is unchanged: 5 + 199 = 204 and 5 + 278 = 283.
    EXPECT_EQ(image.BoundsRect(), (TRect{5, 5, 204, 283}));
}

TEST_F(PictureToBitmapTest, FailureLeavesPictureAndAreaAsTheyWere) {
    struct Case {
        const char* what;
        int size;
        bool drawingFails;
        int64_t pixelLimit;
    };
    // The 6 × 6 graphic has 36 pixels, one more than the limit of 35, so the second case fails on
    // size although its drawing would succeed.
    for (const Case& c : {Case{"drawing fails", 6, true, 0}, Case{"too large to hold", 6, false, 35}}) {
        SCOPED_TRACE(c.what);
        auto graphic = std::make_unique<DiagonalGraphic>(c.size, c.drawingFails);
        // Ownership moves to the picture below; this address is kept to show afterwards that the
        // very same object is still held.
        TGraphic* held = graphic.get();
        image.Picture().SetGraphic(std::move(graphic));
        image.SetBounds(1, 1, 6, 6);
        view.refreshed = 0;
        SetMaxPicturePixels(c.pixelLimit);

        EXPECT_THROW(PictureToBitmap(image), EOutOfResources);
        // Put back before the checks, since the limit would otherwise carry over into the next
        // case and later tests.
        SetMaxPicturePixels(0);

        EXPECT_EQ(image.Picture().Graphic(), held);
        EXPECT_EQ(image.BoundsRect(), (TRect{1, 1, 7, 7}));
        EXPECT_EQ(view.refreshed, 0);
    }
}

// Page faults of this process so far: what fresh memory costs when it is first written.
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

TEST_F(PictureToBitmapTest, RepeatedPressesReuseThePixelMemory) {
    if (kPixelMemoryWatched) GTEST_SKIP() << "nothing is kept for reuse under AddressSanitizer";
    // Starting with size_t makes the whole product size_t: 67,108,864 bytes.
    constexpr size_t kBytes = size_t{4096} * 4096 * 4;
    image.Picture().Bitmap().SetSize(4096, 4096);  // 64 MiB: large enough to be kept for reuse
    // Two presses come before the measurement, so that memory written for the first time there is
    // not counted against the third.
    PictureToBitmap(image);
    PictureToBitmap(image);
    const long before = MinorFaults();
    PictureToBitmap(image);
    // Fresh memory for the new bitmap would fault in at least 32 huge pages (16,384 small ones).
    EXPECT_LT(MinorFaults() - before, 32) << "the press wrote to fresh memory";
    EXPECT_GT(SparePixelMemory(), 0u);

    // A 16 × 16 picture needs 1,024 bytes at 4 bytes per pixel. The check below allows a small
    // spare but not one of the full 64 MiB.
    image.Picture().Bitmap().SetSize(16, 16);  // a much smaller picture drops the big spare
    PictureToBitmap(image);
    EXPECT_LT(SparePixelMemory(), kBytes);
}

}  // namespace
