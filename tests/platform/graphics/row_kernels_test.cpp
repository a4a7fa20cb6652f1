#include "platform/graphics/row_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Widths around every group size the kernels use (16 and 64 pixels), and a long row.
const std::vector<int> kWidths = [] {
    std::vector<int> widths;
    for (int w = 0; w <= 140; ++w) widths.push_back(w);
    widths.push_back(8000);
    return widths;
}();

constexpr size_t kGuard = 64;  // bytes on each side that no kernel may touch
constexpr uint8_t kGuardByte = 0xA5;

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes) b = uint8_t(random());
    return bytes;
}

// A buffer with guard bytes around `size` bytes of room.
struct Guarded {
    explicit Guarded(size_t size) : bytes(size + 2 * kGuard, kGuardByte), size(size) {}
    uint8_t* data() { return bytes.data() + kGuard; }
    bool GuardsIntact() const {
        for (size_t i = 0; i < kGuard; ++i)
            if (bytes[i] != kGuardByte || bytes[kGuard + size + i] != kGuardByte) return false;
        return true;
    }
    std::vector<uint8_t> bytes;
    size_t size;
};

class RowKernelsTest : public testing::TestWithParam<pixel_rows::Kernels> {};

TEST_P(RowKernelsTest, WidenGivesEachPixelItsBytesAndAnOpaqueFourth) {
    for (int width : kWidths) {
        SCOPED_TRACE(width);
        const std::vector<uint8_t> src = RandomBytes(3 * size_t(width), uint32_t(width));
        Guarded dst(4 * size_t(width));
        GetParam().widen(src.data(), dst.data(), width);
        for (size_t x = 0; x < size_t(width); ++x)
            for (size_t c = 0; c < 4; ++c)
                ASSERT_EQ(dst.data()[4 * x + c], c < 3 ? src[3 * x + c] : 0xFF)
                    << "pixel " << x << " byte " << c;
        EXPECT_TRUE(dst.GuardsIntact());
    }
}

TEST_P(RowKernelsTest, PackKeepsThreeBytesOfEachPixelIntoAnotherRowAndInPlace) {
    for (int width : kWidths) {
        SCOPED_TRACE(width);
        const std::vector<uint8_t> src = RandomBytes(4 * size_t(width), uint32_t(width));
        Guarded apart(3 * size_t(width));
        GetParam().pack(src.data(), apart.data(), width);
        // In place: the target starts where the source does, as the rows of a bitmap do; and
        // a few bytes before it, as a later row of the bitmap does.
        for (size_t shift : {0, 1, 12}) {
            SCOPED_TRACE(shift);
            Guarded buffer(4 * size_t(width) + shift);
            std::copy(src.begin(), src.end(), buffer.data() + shift);
            GetParam().pack(buffer.data() + shift, buffer.data(), width);
            ASSERT_TRUE(std::equal(apart.data(), apart.data() + 3 * size_t(width), buffer.data()));
            EXPECT_TRUE(buffer.GuardsIntact());
        }
        for (size_t x = 0; x < size_t(width); ++x)
            for (size_t c = 0; c < 3; ++c)
                ASSERT_EQ(apart.data()[3 * x + c], src[4 * x + c]) << "pixel " << x << " byte " << c;
        EXPECT_TRUE(apart.GuardsIntact());
    }
}

INSTANTIATE_TEST_SUITE_P(Available, RowKernelsTest, testing::ValuesIn(pixel_rows::Available()),
                         [](const testing::TestParamInfo<pixel_rows::Kernels>& info) {
                             return std::string(info.param.name);
                         });

TEST(RowKernels, PlainIsAlwaysThereAndLast) {
    EXPECT_EQ(std::string(pixel_rows::Available().back().name), "plain");
    EXPECT_EQ(pixel_rows::Best().pack, pixel_rows::Available().front().pack);
}

}  // namespace
