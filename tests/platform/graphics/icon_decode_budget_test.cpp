// The icon's choice of image stops trying once the images it tried add up to four of the
// largest: a directory that names one image which decodes whole and then fails cannot make the
// choice decode it 256 times.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/formats/ico_image.h"
#include "platform/formats/ico_reader.h"
#include "support/le_bytes.h"

namespace {

// A 32-bit side × side image without file header. `opaque`: every pixel 0xFF112233, which
// carries alpha and needs no mask. Otherwise alpha is 0 throughout, so the image needs its AND
// mask, which is left out: it decodes whole and only then fails.
std::vector<uint8_t> Image32(int side, bool opaque) {
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, uint32_t(side));
    Put32(out, uint32_t(2 * side));  // colour rows and mask rows
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    for (int i = 0; i < side * side; ++i) Put32(out, opaque ? 0xFF112233 : 0);
    return out;
}

// `broken` entries naming one late-failing image, then one entry naming a good image of the
// same size, so that the good one comes last in the order of choice.
std::vector<uint8_t> Icon(int side, int broken) {
    const std::vector<uint8_t> bad = Image32(side, false), good = Image32(side, true);
    const uint32_t images = 6 + 16 * uint32_t(broken + 1);
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, uint32_t(broken + 1));
    for (int i = 0; i <= broken; ++i) {
        const bool last = i == broken;
        for (int k = 0; k < 4; ++k) file.push_back(0);  // width, height, colours, reserved
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, uint32_t(last ? good.size() : bad.size()));
        Put32(file, last ? images + uint32_t(bad.size()) : images);
    }
    file.insert(file.end(), bad.begin(), bad.end());
    file.insert(file.end(), good.begin(), good.end());
    return file;
}

struct BudgetCase {
    const char* name;
    int side;
    int broken;
    bool found;  // the good image is reached
};

class IconDecodeBudgetTest : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(IconDecodeBudgetTest, GoodImageAfterBrokenOnes) {
    const BudgetCase& c = GetParam();
    const std::vector<uint8_t> file = Icon(c.side, c.broken);
    if (!c.found) {
        EXPECT_THROW(ReadBestIconImage(file, 32), EOutOfResources);
        return;
    }
    const IconImage image = ReadBestIconImage(file, 32);
    ASSERT_EQ(image.width, c.side);
    ASSERT_EQ(image.height, c.side);
    EXPECT_TRUE(image.blend);
    EXPECT_EQ(image.pixels[0], 0x33);
    EXPECT_EQ(image.pixels[2], 0x11);
}

INSTANTIATE_TEST_SUITE_P(Choice, IconDecodeBudgetTest,
                         ::testing::Values(
                             // Small broken images cost little: a long directory of them is still searched.
                             BudgetCase{"ManySmallBrokenImages", 32, 200, true},
                             // Three of the largest broken, the good one fourth: exactly the budget.
                             BudgetCase{"ThreeLargestBroken", kMaxIconSide, 3, true},
                             // A fifth of the largest would pass it.
                             BudgetCase{"FourLargestBroken", kMaxIconSide, 4, false},
                             // A full directory naming one broken image: the choice gives up early.
                             BudgetCase{"FullDirectoryOfOneBrokenImage", kMaxIconSide, 255, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
