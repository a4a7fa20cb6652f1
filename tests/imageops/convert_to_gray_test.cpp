#include "imageops/convert_to_gray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <ostream>
#include <random>
#include <vector>

#include "imageops/gray_kernels.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"

// Allocation failure on demand: the next allocation of exactly gFailAllocationOf bytes throws.
namespace {
std::atomic<size_t> gFailAllocationOf{0};
}  // namespace

void* operator new(size_t bytes) {
    size_t armed = bytes;
    if (bytes != 0 && gFailAllocationOf.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
    if (void* p = std::malloc(bytes ? bytes : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

namespace gray {
// Test names and failure messages show the kernel by name.
void PrintTo(const Kernel& kernel, std::ostream* os) {
    *os << kernel.name;
}
}  // namespace gray

namespace {

// The brightness as the 80-bit extended format computes it, step by step in the one order that
// is right: the products, then red + green, then + blue, then the cut toward zero.
int ExtendedGray(int r, int g, int b) {
    const long double pR = static_cast<long double>(r) * static_cast<long double>(gray::kRedWeight);
    const long double pG = static_cast<long double>(g) * static_cast<long double>(gray::kGreenWeight);
    const long double pB = static_cast<long double>(b) * static_cast<long double>(gray::kBlueWeight);
    const long double s = pR + pG;
    const long double t = s + pB;
    return int(t);
}

// The same in double precision, which the extended format is needed to avoid.
int DoubleGray(int r, int g, int b) {
    volatile double s = r * gray::kRedWeight + g * gray::kGreenWeight;
    volatile double t = s + b * gray::kBlueWeight;
    return int(t);
}

// Index of a pixel in the all-colours table: red highest.
size_t ColorIndex(int r, int g, int b) {
    return (size_t(r) << 16) | (size_t(g) << 8) | size_t(b);
}

const std::vector<uint8_t>& ReferenceTable() {
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> t(size_t{1} << 24);
        for (int r = 0; r < 256; ++r)
            for (int g = 0; g < 256; ++g)
                for (int b = 0; b < 256; ++b) t[ColorIndex(r, g, b)] = uint8_t(ExtendedGray(r, g, b));
        return t;
    }();
    return table;
}

TEST(GrayArithmetic, ExtendedFormulaHasTheKnownWholeNumberCasesAndDoubleDiffers) {
    const auto& ref = ReferenceTable();
    int whole = 0, giveN = 0, giveNMinus1 = 0, doubleDiffers = 0, above254 = 0;
    for (int r = 0; r < 256; ++r)
        for (int g = 0; g < 256; ++g)
            for (int b = 0; b < 256; ++b) {
                const int gray = ref[ColorIndex(r, g, b)];
                above254 += gray > 254;
                doubleDiffers += DoubleGray(r, g, b) != gray;
                const int q = 299 * r + 587 * g + 114 * b;
                if (q % 1000 != 0) {
                    EXPECT_EQ(gray, q / 1000) << r << ' ' << g << ' ' << b;
                    continue;
                }
                ++whole;
                if (q == 0) continue;
                if (gray == q / 1000) {
                    ++giveN;
                    EXPECT_GE(b, 51) << r << ' ' << g << ' ' << b;
                } else if (gray == q / 1000 - 1) {
                    ++giveNMinus1;
                } else {
                    ADD_FAILURE() << r << ' ' << g << ' ' << b << " gives " << gray;
                }
            }
    EXPECT_EQ(whole, 16774);
    EXPECT_EQ(giveN, 120);
    EXPECT_EQ(giveNMinus1, 16653);
    EXPECT_EQ(doubleDiffers, 13189);
    EXPECT_EQ(above254, 0);
    EXPECT_EQ(DoubleGray(255, 255, 255), 255);
}

// Every kernel this machine runs, over all 16,777,216 pixels, against the extended reference,
// in each of its two forms: on 3-byte pixels in place, and from 4-byte pixels (the unused byte
// varying) packed in place into 3-byte ones. Each form runs once in whole rows, so that every
// pixel passes through the widest step, and once with the rows cut into pieces of 1 to 37
// pixels, so that every tail length runs.
class GrayKernelTest : public ::testing::TestWithParam<gray::Kernel> {};

TEST_P(GrayKernelTest, MatchesTheExtendedReferenceForEveryPixel) {
    const auto& ref = ReferenceTable();
    std::vector<uint8_t> row(4 * 65536);
    for (bool packing : {false, true})
        for (bool pieces : {false, true})
            for (int r = 0; r < 256; ++r) {
                const size_t bytes = packing ? 4 : 3;
                for (size_t i = 0; i < 65536; ++i) {
                    row[bytes * i] = uint8_t(i);           // blue
                    row[bytes * i + 1] = uint8_t(i >> 8);  // green
                    row[bytes * i + 2] = uint8_t(r);
                    if (packing) row[bytes * i + 3] = uint8_t(i * 37 + r);
                }
                const auto convert = [&](size_t start, size_t count) {
                    if (packing)
                        GetParam().pack(row.data() + 4 * start, row.data() + 3 * start, count);
                    else
                        GetParam().run(row.data() + 3 * start, count);
                };
                if (pieces) {
                    for (size_t start = 0, piece = 1; start < 65536; start += piece, piece = piece % 37 + 1) {
                        piece = std::min(piece, 65536 - start);
                        convert(start, piece);
                    }
                } else {
                    convert(0, 65536);
                }
                size_t wrong = 0;
                for (size_t i = 0; i < 65536; ++i) {
                    const uint8_t want = ref[(size_t(r) << 16) | i];
                    if (row[3 * i] != want || row[3 * i + 1] != want || row[3 * i + 2] != want) {
                        if (++wrong <= 5)
                            ADD_FAILURE() << GetParam().name << (packing ? " packing" : " in place")
                                          << (pieces ? " in pieces" : " in whole rows") << ": R " << r
                                          << " G " << (i >> 8) << " B " << (i & 255) << " gives "
                                          << int(row[3 * i]) << ", want " << int(want);
                    }
                }
                ASSERT_EQ(wrong, 0u) << "red " << r;
            }
}

// Each row length up to a few vector steps, in buffers exactly that long (a sanitizer build
// reports any access past them) followed by guard bytes in a second check; in place, and
// packing from 4-byte pixels into a buffer of its own.
TEST_P(GrayKernelTest, TouchesNoByteAfterTheLastPixel) {
    std::mt19937 random(7);
    for (size_t pixels = 0; pixels <= 140; ++pixels) {
        std::vector<uint8_t> wide(4 * pixels);
        for (auto& byte : wide) byte = uint8_t(random());
        std::vector<uint8_t> exact(3 * pixels);
        for (size_t i = 0; i < pixels; ++i) std::copy_n(&wide[4 * i], 3, &exact[3 * i]);
        std::vector<uint8_t> guarded = exact;
        guarded.insert(guarded.end(), 64, 0xA5);
        const std::vector<uint8_t> before = exact;
        std::vector<uint8_t> packed(3 * pixels);
        std::vector<uint8_t> packedGuarded(3 * pixels + 64, 0xA5);

        GetParam().run(exact.data(), pixels);
        GetParam().run(guarded.data(), pixels);
        GetParam().pack(wide.data(), packed.data(), pixels);
        GetParam().pack(wide.data(), packedGuarded.data(), pixels);

        for (size_t i = 0; i < pixels; ++i) {
            const uint8_t want = uint8_t(ExtendedGray(before[3 * i + 2], before[3 * i + 1], before[3 * i]));
            for (size_t c = 0; c < 3; ++c) {
                ASSERT_EQ(exact[3 * i + c], want) << pixels << " pixels, pixel " << i;
                ASSERT_EQ(packed[3 * i + c], want) << pixels << " pixels packed, pixel " << i;
            }
        }
        for (size_t i = 3 * pixels; i < guarded.size(); ++i) {
            ASSERT_EQ(guarded[i], 0xA5) << pixels << " pixels";
            ASSERT_EQ(packedGuarded[i], 0xA5) << pixels << " pixels packed";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Available, GrayKernelTest, ::testing::ValuesIn(gray::AvailableKernels()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GrayKernels, PlainIsAlwaysThereAndLast) {
    ASSERT_FALSE(gray::AvailableKernels().empty());
    EXPECT_STREQ(gray::AvailableKernels().back().name, "plain");
}

struct RecordingView : ControlView {
    int invalidated = 0;
    void ControlInvalidated(TControl&) override { ++invalidated; }
    void ControlRefresh(TControl&) override {}
    void ControlBoundsChanged(TControl&) override {}
};

struct Rgb {
    uint8_t r, g, b;
};

class ConvertToGrayTest : public ::testing::Test {
protected:
    void SetUp() override { image.SetView(&view); }

    // A picture of the given pixels, `width` to a row, in the screen's format.
    TBitmap& Fill(const std::vector<Rgb>& pixels, int width) {
        TBitmap& bitmap = image.Picture().Bitmap();
        const int height = int(pixels.size()) / width;
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = bitmap.ScanLine(y) + 4 * x;
                const Rgb c = pixels[size_t(y * width + x)];
                p[0] = c.b, p[1] = c.g, p[2] = c.r;
            }
        return bitmap;
    }

    TImage image{"Image1"};
    RecordingView view;
};

TEST_F(ConvertToGrayTest, KnownPixelsBecomeTheirGrayAndRowPaddingStays) {
    struct Case {
        Rgb in;
        uint8_t gray;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},         {{1, 1, 1}, 0},    {{2, 2, 2}, 1},     {{128, 128, 128}, 127},
        {{255, 255, 255}, 254}, {{255, 0, 0}, 76}, {{0, 255, 0}, 149}, {{0, 0, 255}, 29},
        {{50, 100, 200}, 96},   {{0, 2, 209}, 25}, {{4, 0, 86}, 11},
    };
    std::vector<Rgb> pixels;
    for (const Case& c : cases) pixels.push_back(c.in);
    // 11 pixels, one row: 33 bytes and 3 bytes of padding.
    TBitmap& bitmap = Fill(pixels, int(pixels.size()));
    bitmap.SetPixelFormat(pf24bit);
    uint8_t* row = bitmap.ScanLine(0);
    ASSERT_EQ(bitmap.BytesPerLine(), 36u);
    row[33] = 0x11, row[34] = 0x22, row[35] = 0x33;
    view.invalidated = 0;

    ConvertToGray(image);

    EXPECT_EQ(view.invalidated, 0) << "already 24-bit: the pixel writes mark nothing";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Rgb in = cases[i].in;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(row[3 * i + k], cases[i].gray) << int(in.r) << ' ' << int(in.g) << ' ' << int(in.b);
    }
    EXPECT_EQ(row[33], 0x11);
    EXPECT_EQ(row[34], 0x22);
    EXPECT_EQ(row[35], 0x33);
}

TEST_F(ConvertToGrayTest, ScreenFormatPictureBecomes24BitMarkedForRepaintAndMatchesReference) {
    // Odd width, several rows: each row's padding must survive and each row be converted once.
    const int width = 257, height = 61;
    std::mt19937 random(11);
    std::vector<Rgb> pixels(size_t(width) * height);
    for (Rgb& p : pixels) p = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    TBitmap& bitmap = Fill(pixels, width);
    view.invalidated = 0;

    ConvertToGray(image);

    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_GE(view.invalidated, 1);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x) {
            const Rgb in = pixels[size_t(y * width + x)];
            const uint8_t want = uint8_t(ExtendedGray(in.r, in.g, in.b));
            ASSERT_EQ(row[3 * x], want) << x << ',' << y;
            ASSERT_EQ(row[3 * x + 1], want) << x << ',' << y;
            ASSERT_EQ(row[3 * x + 2], want) << x << ',' << y;
        }
    }
}

TEST_F(ConvertToGrayTest, GrayDarkensByOneLevelPerPress) {
    std::vector<Rgb> pixels;
    for (int v = 0; v < 256; ++v) pixels.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
    TBitmap& bitmap = Fill(pixels, 16);
    for (int press = 1; press <= 255; ++press) {
        ConvertToGray(image);
        for (int v = 0; v < 256; ++v) {
            const uint8_t* p = bitmap.ScanLine(v / 16) + 3 * (v % 16);
            ASSERT_EQ(p[0], std::max(v - press, 0)) << "press " << press << ", value " << v;
        }
    }
}

TEST_F(ConvertToGrayTest, NoMemoryForTheRowTableLeaves24BitsAndNoPixelChanged) {
    // 1013 rows: a row table of 1013 addresses, a size nothing else here asks for.
    const int width = 5, height = 1013;
    std::mt19937 random(3);
    std::vector<Rgb> pixels(size_t(width) * height);
    for (Rgb& p : pixels) p = {uint8_t(random()), uint8_t(random()), uint8_t(random())};
    TBitmap& bitmap = Fill(pixels, width);
    view.invalidated = 0;

    gFailAllocationOf = size_t(height) * sizeof(uint8_t*);
    EXPECT_THROW(ConvertToGray(image), EOutOfMemory);
    ASSERT_EQ(gFailAllocationOf, 0u) << "the row table was never asked for";

    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
    EXPECT_GE(view.invalidated, 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb in = pixels[size_t(y * width + x)];
            const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
            ASSERT_EQ(p[0], in.b) << x << ',' << y;
            ASSERT_EQ(p[1], in.g) << x << ',' << y;
            ASSERT_EQ(p[2], in.r) << x << ',' << y;
        }
}

TEST_F(ConvertToGrayTest, EmptyPictureIsNoFailure) {
    for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 4}}) {
        TBitmap& bitmap = image.Picture().Bitmap();
        bitmap.SetSize(w, h);
        EXPECT_NO_THROW(ConvertToGray(image)) << w << 'x' << h;
        EXPECT_EQ(bitmap.PixelFormat(), pf24bit);
        bitmap.SetPixelFormat(pf32bit);
    }
}

}  // namespace
