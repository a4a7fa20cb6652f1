#include "imageops/draw_histogram.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "imageops/channel_counts.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

struct RecordingView : ControlView {
    int invalidated = 0;
    void ControlInvalidated(TControl&) override { ++invalidated; }
    void ControlRefresh(TControl&) override {}
    void ControlBoundsChanged(TControl&) override {}
};

// The source is an image area holding a bitmap we fill; the target a white 257 x 257 bitmap.
class DrawHistogramTest : public ::testing::Test {
protected:
    void SetUp() override {
        target.SetSize(257, 257);
        source.SetView(&view);
    }

    // A picture of the given pixels, `width` to a row, in the screen's format.
    TBitmap& Fill(const std::vector<Rgb>& pixels, int width) {
        TBitmap& bitmap = source.Picture().Bitmap();
        bitmap.SetPixelFormat(pf32bit);
        const int height = int(pixels.size() / size_t(width));
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bitmap.ScanLine(y) + 4 * x;
                const Rgb c = pixels[size_t(y) * size_t(width) + size_t(x)];
                p[0] = c.b, p[1] = c.g, p[2] = c.r;
            }
        return bitmap;
    }

    void Draw() { DrawHistogram(source, target.Canvas()); }

    TColor At(int x, int y) {
        const uint8_t* p = target.ScanLine(y) + 4 * x;
        return TColor(p[2]) | TColor(p[1]) << 8 | TColor(p[0]) << 16;
    }

    // The highest pixel of `colour` in column x, or -1.
    int Top(int x, TColor color) {
        for (int y = 0; y < 257; ++y)
            if (At(x, y) == color) return y;
        return -1;
    }

    std::vector<uint8_t> TargetBytes() {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < 257; ++y)
            bytes.insert(bytes.end(), target.ScanLine(y), target.ScanLine(y) + 4 * 257);
        return bytes;
    }

    TImage source{"Image1"};
    RecordingView view;
    TBitmap target;
};

// The peak heights come from histogram_curve (its test holds the table of heights). Here one
// case shows that the drawing uses that scale: 50 of 100 pixels at red 100 put the top of
// column 100 at row 128, where a scale kept in double would give 127.
TEST_F(DrawHistogramTest, PeakHeightFollowsTheSinglePrecisionScale) {
    std::vector<Rgb> pixels(100, Rgb{200, 0, 0});
    pixels.insert(pixels.end(), 50, Rgb{100, 0, 0});
    Fill(pixels, int(pixels.size()));

    Draw();

    EXPECT_EQ(Top(200, clRed), 0);
    EXPECT_EQ(Top(100, clRed), 128);
}

// A uniform picture: each curve lies on the bottom row and reaches the top row only at its
// channel's value v, through (v - 1, 256) -> (v, 0) -> (v + 1, 256); at v = 255 the line ends
// at (255, 0), which stays unset.
TEST_F(DrawHistogramTest, UniformColorReachesTheTopRowOnlyAtEachValue) {
    const Rgb colors[] = {{10, 128, 250}, {0, 77, 255}, {255, 0, 3}, {31, 255, 0}};
    for (const Rgb c : colors) {
        target.SetSize(0, 0);
        target.SetSize(257, 257);
        Fill(std::vector<Rgb>(15, c), 5);

        Draw();

        const std::pair<uint8_t, TColor> curves[] = {{c.r, clRed}, {c.g, clGreen}, {c.b, clBlue}};
        for (int x = 0; x < 257; ++x) {
            TColor want = clWhite;
            for (auto [v, color] : curves)
                if (x == v && v != 255) want = color;
            EXPECT_EQ(At(x, 0), want)
                << "top row, x " << x << ", colour " << int(c.r) << ' ' << int(c.g) << ' ' << int(c.b);
        }
        for (int y = 0; y < 257; ++y) EXPECT_EQ(At(256, y), clWhite) << "column 256 is never drawn";
        EXPECT_EQ(At(255, 256), clWhite) << "the last line ends there";
        // Between the peaks the bottom row carries the last curve drawn.
        for (int x = 0; x < 255; ++x) {
            bool nearPeak = false;
            for (auto [v, color] : curves) nearPeak |= x + 1 >= v && x <= v + 1;
            if (!nearPeak) {
                EXPECT_EQ(At(x, 256), clBlue) << "bottom row, x " << x;
            }
        }
    }
}

TEST_F(DrawHistogramTest, ValuesSharingTheMaximumBothReachTheTop) {
    std::vector<Rgb> pixels(6, Rgb{40, 0, 0});
    pixels.resize(12, Rgb{90, 0, 0});
    pixels.resize(15, Rgb{150, 0, 0});
    Fill(pixels, 3);

    Draw();

    EXPECT_EQ(Top(40, clRed), 0);
    EXPECT_EQ(Top(90, clRed), 0);
    EXPECT_EQ(Top(150, clRed), 127);  // 3 of 6: the float scale lies above 256 / 6, so not 128
}

TEST_F(DrawHistogramTest, GrayPictureShowsOnlyTheBlueCurve) {
    std::vector<Rgb> pixels;
    for (int i = 0; i < 40; ++i) {
        const uint8_t v = uint8_t(i * i % 251);
        pixels.push_back({v, v, v});
    }
    Fill(pixels, 8);

    Draw();

    int blue = 0;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) {
            const TColor c = At(x, y);
            ASSERT_TRUE(c == clWhite || c == clBlue) << x << ',' << y << ": " << std::hex << c;
            blue += c == clBlue;
        }
    EXPECT_GT(blue, 256);
}

TEST_F(DrawHistogramTest, SecondDrawLiesOverTheFirstWithoutClearing) {
    Fill(std::vector<Rgb>(4, Rgb{10, 20, 30}), 2);
    Draw();
    const std::vector<uint8_t> once = TargetBytes();
    Draw();
    EXPECT_EQ(TargetBytes(), once) << "the same picture sets the same pixels";

    Fill(std::vector<Rgb>(4, Rgb{110, 120, 130}), 2);
    Draw();
    EXPECT_EQ(At(10, 0), clRed) << "the first picture's peaks stay";
    EXPECT_EQ(At(20, 0), clGreen);
    EXPECT_EQ(At(30, 0), clBlue);
    EXPECT_EQ(At(110, 0), clRed);
    EXPECT_EQ(At(120, 0), clGreen);
    EXPECT_EQ(At(130, 0), clBlue);
}

TEST_F(DrawHistogramTest, SourceBecomes24BitMarkedForRepaintWithPixelsAndPaddingUnchanged) {
    std::mt19937 random(3);
    std::vector<Rgb> pixels(7 * 5);
    for (Rgb& p : pixels) p = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    TBitmap& bitmap = Fill(pixels, 7);
    bitmap.SetPixelFormat(pf24bit);
    view.invalidated = 0;
    std::vector<uint8_t> before;
    for (int y = 0; y < 5; ++y) {
        std::memset(bitmap.ScanLine(y) + 21, 0x5A, 3);  // the row's padding
        before.insert(before.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + 24);
    }

    Draw();
    EXPECT_EQ(view.invalidated, 0) << "already 24-bit: nothing to mark";
    std::vector<uint8_t> after;
    for (int y = 0; y < 5; ++y) after.insert(after.end(), bitmap.ScanLine(y), bitmap.ScanLine(y) + 24);
    EXPECT_EQ(after, before);

    Fill(pixels, 7);
    view.invalidated = 0;
    Draw();
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_GE(view.invalidated, 1);
}

// A 32-bit source is counted while it is packed, a few hundred pixels at a time; a 24-bit one
// row by row. Rows several pieces long, whose pieces hold different colours, draw the same
// curves either way: a piece left out or counted twice would change their shape.
TEST_F(DrawHistogramTest, SourceOfEitherFormatDrawsTheSameCurves) {
    constexpr int kWidth = 1000, kHeight = 3;
    std::vector<Rgb> pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels.push_back({uint8_t(x / 4 + y), uint8_t(x * x % 251), uint8_t(x < 700 ? x % 7 : 200)});
    Fill(pixels, kWidth);
    Draw();
    const std::vector<uint8_t> packedWhileCounted = TargetBytes();

    target.SetSize(0, 0);
    target.SetSize(257, 257);
    Fill(pixels, kWidth).SetPixelFormat(pf24bit);
    Draw();
    EXPECT_EQ(TargetBytes(), packedWhileCounted);
}

TEST_F(DrawHistogramTest, EmptyPictureFailsBeforeAnyPenColorIsSet) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{6, 0}, std::pair{0, 3}}) {
        TBitmap& bitmap = source.Picture().Bitmap();
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(w, h);
        target.Canvas().Pen().Color = 0x123456;
        const std::vector<uint8_t> before = TargetBytes();

        try {
            Draw();
            ADD_FAILURE() << w << 'x' << h << ": no failure";
        } catch (const EZeroDivide& e) {
            EXPECT_EQ(e.Message(), "Floating point division by zero");
        }
        EXPECT_EQ(target.Canvas().Pen().Color, 0x123456u);
        EXPECT_EQ(TargetBytes(), before);
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    }
}

// The counts of rows of 3-byte pixels, one pixel at a time.
histogram::ChannelCounts CountOneByOne(const std::vector<uint8_t>& rows) {
    histogram::ChannelCounts counts;
    for (size_t i = 0; i < rows.size(); i += 3) {
        ++counts.blue[rows[i]];
        ++counts.green[rows[i + 1]];
        ++counts.red[rows[i + 2]];
    }
    return counts;
}

void ExpectSameCounts(const histogram::ChannelCounts& got, const histogram::ChannelCounts& want,
                      const std::string& where) {
    EXPECT_EQ(got.blue, want.blue) << where;
    EXPECT_EQ(got.green, want.green) << where;
    EXPECT_EQ(got.red, want.red) << where;
}

// Every counting method against a count written out here, on odd and even widths, over
// enough pixels for the 16-bit pair counters to be folded several times: noise with runs of
// equal bytes, and one colour throughout (a single counter reaches its limit before each fold).
TEST(ChannelCounting, EveryMethodGivesTheSameCountsAsCountingOneByOne) {
    std::mt19937 random(5);
    for (bool uniform : {false, true})
        for (size_t width : {1u, 2u, 3u, 7u, 64u, 1031u}) {
            const size_t height = 300000 / width + 3;
            std::vector<uint8_t> rows(3 * width * height);
            for (size_t i = 0; i < rows.size(); ++i) {
                if (uniform)
                    rows[i] = uint8_t(40 + i % 3);
                else
                    rows[i] = (i / 97) % 3 ? uint8_t(random()) : uint8_t(i / 97);
            }
            const histogram::ChannelCounts want = CountOneByOne(rows);
            for (const auto& method : histogram::CountMethods()) {
                histogram::ChannelCounter counter(method.method);
                for (size_t y = 0; y < height; ++y) counter.AddRow(rows.data() + 3 * width * y, width);
                const std::string where = std::string(method.name) + ", width " + std::to_string(width) +
                                          (uniform ? ", uniform" : ", noise");
                ExpectSameCounts(counter.Result(), want, where);
            }
        }
}

// Blocks of 16 pixels whose green and red (or all three channels) stay the same are counted
// with one increment. Rows of three such blocks, the middle one with a single byte changed,
// at each of its 48 bytes in turn, over a plain and a varying blue: any pixel the block test
// overlooked would be counted with its neighbours' values.
TEST(ChannelCounting, BlocksOfOneColourCountEveryPixelThatDiffers) {
    constexpr size_t kWidth = 48;
    std::vector<uint8_t> rows;
    for (bool blueVaries : {false, true})
        for (size_t changed = 0; changed < 3 * 16; ++changed)
            for (size_t x = 0; x < kWidth; ++x) {
                const size_t first = rows.size();
                rows.insert(rows.end(), {uint8_t(blueVaries ? x : 10), 20, 30});
                if (3 * x == 3 * 16 + changed - changed % 3) rows[first + changed % 3] = 99;
            }
    const histogram::ChannelCounts want = CountOneByOne(rows);
    for (const auto& method : histogram::CountMethods()) {
        histogram::ChannelCounter counter(method.method);
        for (size_t y = 0; y < rows.size() / (3 * kWidth); ++y)
            counter.AddRow(rows.data() + 3 * kWidth * y, kWidth);
        ExpectSameCounts(counter.Result(), want, method.name);
    }
}

// The fastest method in short rounds over a long picture switches between the methods row by
// row, partial tables and pair counters included, and still counts exactly.
TEST(ChannelCounting, FastestCountsExactlyAcrossEverySwitchOfMethod) {
    constexpr size_t kWidth = 100, kHeight = 400;
    std::mt19937 random(9);
    std::vector<uint8_t> rows(3 * kWidth * kHeight);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = i < rows.size() / 2 ? uint8_t(random()) : uint8_t(i / 3000);
    const histogram::ChannelCounts want = CountOneByOne(rows);

    histogram::ChannelCounter counter(histogram::CountMethod::kFastest,
                                      {.trialPixels = 1000, .roundPixels = 5000});
    std::set<histogram::CountMethod> used;
    for (size_t y = 0; y < kHeight; ++y) {
        used.insert(counter.CurrentMethod());
        counter.AddRow(rows.data() + 3 * kWidth * y, kWidth);
    }
    ExpectSameCounts(counter.Result(), want, "fastest");
    // Otherwise the counts above would not have crossed a switch between every two methods.
    for (const auto& method : histogram::CountMethods())
        if (method.method != histogram::CountMethod::kFastest) {
            EXPECT_TRUE(used.count(method.method)) << method.name << " never counted a row";
        }
}

}  // namespace
