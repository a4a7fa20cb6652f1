// Hand-built bitmap files for the edges the suite does not reach: sizes at the limits of their
// fields, forged counts, and which failure wins when a file is both short and too large.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/pixel_memory.h"
#include "support/le_bytes.h"

namespace {

// A file with a 40-byte information header; the caller appends the colour table and pixels.
struct BmpFile {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t planes = 1;
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t colorsUsed = 0;
    uint32_t imageSize = 0;               // may be 0 for plain rows
    uint32_t fileSizeExcess = 0;          // added to the true size in the file size field
    uint32_t headerSize = 40;             // 40, or an OS/2 2.x size (the fields past 40 are zero)
    std::optional<uint32_t> pixelOffset;  // just past the table unless set
    std::vector<uint8_t> table;           // colour table bytes
    std::vector<uint8_t> pixels;          // pixel bytes

    std::vector<uint8_t> Bytes() const {
        std::vector<uint8_t> out = {'B', 'M'};
        const uint32_t offset = 14 + headerSize + uint32_t(table.size());
        Put32(out, offset + uint32_t(pixels.size()) + fileSizeExcess);  // file size
        Put32(out, 0);                                                  // reserved
        Put32(out, pixelOffset.value_or(offset));                       // pixel offset
        Put32(out, headerSize);
        Put32(out, uint32_t(width));
        Put32(out, uint32_t(height));
        Put16(out, planes);
        Put16(out, bitCount);
        Put32(out, compression);
        Put32(out, imageSize);
        Put32(out, 2835);
        Put32(out, 2835);
        Put32(out, colorsUsed);
        Put32(out, 0);  // important colours
        out.resize(14 + headerSize);
        out.insert(out.end(), table.begin(), table.end());
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// Colour table entries B, G, R, reserved.
std::vector<uint8_t> Table(std::initializer_list<uint32_t> rgbs) {
    std::vector<uint8_t> out;
    for (uint32_t rgb : rgbs) Put32(out, rgb);
    return out;
}

// The pixel (x, y) as 0xRRGGBB.
uint32_t Pixel(TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::string LoadFailure(const std::vector<uint8_t>& bytes) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(bytes);
    } catch (const Exception& e) {
        return e.Message();
    }
    return "loaded";
}

constexpr const char* kNoMemory = "System Error.  Code: 12.\r\nCannot allocate memory";

class BmpPixelLimitTest : public ::testing::Test {
protected:
    void SetUp() override { SetMaxPicturePixels(1000); }
    void TearDown() override { SetMaxPicturePixels(0); }
};

TEST(BmpReaderTest, EmptyFileGivesEmptyBitmap) {
    TBitmap bitmap;
    bitmap.SetSize(2, 2);
    bitmap.LoadFromBytes({});
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
}

TEST(BmpReaderTest, HeaderFailuresGiveTheirMessages) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    BmpFile int32MinHeight;
    int32MinHeight.height = INT32_MIN;
    BmpFile twoPlanes;
    twoPlanes.planes = 2;
    BmpFile zeroHeight;
    zeroHeight.height = 0;
    BmpFile negativeWidth;
    negativeWidth.width = -1;
    BmpFile bits3;
    bits3.bitCount = 3;
    BmpFile rle8With4Bits;
    rle8With4Bits.bitCount = 4;
    rle8With4Bits.compression = 1;
    BmpFile notBm;
    std::vector<uint8_t> notBmBytes = notBm.Bytes();
    notBmBytes[0] = 'M';
    notBmBytes[1] = 'B';
    std::vector<uint8_t> sizeBeyondFile = BmpFile{}.Bytes();
    sizeBeyondFile[2] = 0xFF;  // file size field: far beyond the 58 bytes there are
    const Case cases[] = {
        {"shorter than the file header", {'B', 'M', 0, 0}, "Stream read error"},
        {"not BM", notBmBytes, "Bitmap image is not valid"},
        {"most negative height", int32MinHeight.Bytes(), "Bitmap image is not valid"},
        {"two planes", twoPlanes.Bytes(), "Bitmap image is not valid"},
        {"height 0", zeroHeight.Bytes(), "Bitmap image is not valid"},
        {"negative width", negativeWidth.Bytes(), "Bitmap image is not valid"},
        {"3 bits per pixel", bits3.Bytes(), "Bitmap image is not valid"},
        {"RLE8 with 4 bits", rle8With4Bits.Bytes(), "Bitmap image is not valid"},
        {"pixels missing, file size beyond the data", sizeBeyondFile, "Stream read error"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadFailure(c.bytes), c.message) << c.what;
}

TEST(BmpReaderTest, TopDownAndBottomUpRowsLandTheSame) {
    // Two rows of one 24-bit pixel each (padded to 4 bytes): blue stored first, then red.
    BmpFile file;
    file.height = 2;
    file.pixels = {0xFF, 0, 0, 0, 0, 0, 0xFF, 0};
    TBitmap bottomUp;
    bottomUp.LoadFromBytes(file.Bytes());
    EXPECT_EQ(Pixel(bottomUp, 0, 0), 0xFF0000u);  // the last stored row is the top
    EXPECT_EQ(Pixel(bottomUp, 0, 1), 0x0000FFu);
    file.height = -2;
    TBitmap topDown;
    topDown.LoadFromBytes(file.Bytes());
    EXPECT_EQ(Pixel(topDown, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(topDown, 0, 1), 0xFF0000u);
}

TEST(BmpReaderTest, ColorTableEndsAtThePixelOffset) {
    // An 8-bit picture of one pixel whose table holds two entries before the pixel offset; the
    // header may claim more. Four bytes follow the pixels, so a table read past the offset would
    // find "colours" there.
    auto file = [](uint32_t headerSize, uint32_t colorsUsed, uint8_t index) {
        BmpFile f;
        f.headerSize = headerSize;
        f.bitCount = 8;
        f.colorsUsed = colorsUsed;
        f.table = Table({0x102030, 0x405060});
        f.pixels = {index, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0};
        return f;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* outcome;
    };
    BmpFile noOffset = file(40, 0xFFFFFFFF, 1);
    noOffset.pixelOffset = 0;  // the pixels follow the stated table, which is beyond the file
    BmpFile offsetBeyondTheFile = file(40, 4, 1);
    offsetBeyondTheFile.pixelOffset = 14 + 40 + 8 + 100;
    std::vector<uint8_t> endsInTheTable = file(40, 4, 1).Bytes();
    endsInTheTable.resize(14 + 40 + 6);
    const Case cases[] = {
        {"count far beyond the file", file(40, 0xFFFFFFFF, 1).Bytes(), "0x405060"},
        {"count two past the offset", file(40, 4, 1).Bytes(), "0x405060"},
        {"index 2 would be pixel bytes", file(40, 4, 2).Bytes(), "Bitmap image is not valid"},
        {"index 3 would be trailing bytes", file(40, 4, 3).Bytes(), "Bitmap image is not valid"},
        {"OS/2 2.x, count past the offset", file(64, 4, 1).Bytes(), "0x405060"},
        {"OS/2 2.x, index past the offset", file(64, 4, 2).Bytes(), "Bitmap image is not valid"},
        {"OS/2 2.x cut at 16 bytes", file(16, 0, 1).Bytes(), "0x405060"},
        {"no pixel offset, count beyond the file", noOffset.Bytes(), "Stream read error"},
        {"file ends before the offset", offsetBeyondTheFile.Bytes(), "Stream read error"},
        {"file ends inside the table", endsInTheTable, "Stream read error"},
    };
    for (const Case& c : cases) {
        std::string outcome = LoadFailure(c.bytes);
        if (outcome == "loaded") {
            TBitmap bitmap;
            bitmap.LoadFromBytes(c.bytes);
            char rgb[16];
            std::snprintf(rgb, sizeof rgb, "0x%06X", Pixel(bitmap, 0, 0));
            outcome = rgb;
        }
        EXPECT_EQ(outcome, c.outcome) << c.what;
    }
}

TEST(BmpReaderTest, OversizedColorTableKeepsTheFirstEntries) {
    // A 1-bit image with a 3-entry table: the third entry is read past, never used.
    BmpFile file;
    file.bitCount = 1;
    file.width = 2;
    file.colorsUsed = 3;
    file.table = Table({0x102030, 0x405060, 0x708090});
    file.pixels = {0x40, 0, 0, 0};  // pixels 0 and 1
    TBitmap bitmap;
    bitmap.LoadFromBytes(file.Bytes());
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0x102030u);
    EXPECT_EQ(Pixel(bitmap, 1, 0), 0x405060u);
}

TEST(BmpReaderTest, IndexBeyondAShortColorTableIsInvalid) {
    BmpFile file;
    file.bitCount = 4;
    file.colorsUsed = 2;
    file.table = Table({0x000000, 0xFFFFFF});
    file.pixels = {0x20, 0, 0, 0};  // index 2 of a 2-entry table
    EXPECT_EQ(LoadFailure(file.Bytes()), "Bitmap image is not valid");
}

TEST_F(BmpPixelLimitTest, ShortPlainFileIsAReadErrorEvenWhenTooLarge) {
    // 100000 × 100000 at 24 bits with 4 bytes of pixels: both short and far beyond the limit.
    // Shortness must win, and be found before anything is allocated.
    BmpFile file;
    file.width = 100000;
    file.height = 100000;
    file.pixels = {1, 2, 3, 4};
    EXPECT_EQ(LoadFailure(file.Bytes()), "Stream read error");
    file.width = INT32_MAX;
    file.height = INT32_MAX;
    file.bitCount = 32;
    EXPECT_EQ(LoadFailure(file.Bytes()), "Stream read error");
}

TEST_F(BmpPixelLimitTest, CompleteFileBeyondThePixelLimitIsOutOfMemory) {
    BmpFile file;
    file.width = 1001;
    file.pixels.assign(4 * 1001, 0);
    EXPECT_EQ(LoadFailure(file.Bytes()), kNoMemory);
    file.width = 1000;
    file.pixels.assign(4 * 1000, 0);
    EXPECT_EQ(LoadFailure(file.Bytes()), "loaded");
}

TEST_F(BmpPixelLimitTest, FewRunLengthBytesForAHugePictureAreOutOfMemory) {
    BmpFile file;
    file.bitCount = 8;
    file.compression = 1;
    file.width = 60000;
    file.height = 60000;
    file.colorsUsed = 1;
    file.table = Table({0});
    file.pixels = {0, 1};  // end of bitmap
    EXPECT_EQ(LoadFailure(file.Bytes()), kNoMemory);
}

// RLE8 on a 4 × 3 picture with table entry 0 red, 1 green, 2 blue.
std::vector<uint8_t> Rle8(std::vector<uint8_t> data) {
    BmpFile file;
    file.bitCount = 8;
    file.compression = 1;
    file.width = 4;
    file.height = 3;
    file.colorsUsed = 3;
    file.table = Table({0xFF0000, 0x00FF00, 0x0000FF});
    file.pixels = std::move(data);
    return file.Bytes();
}

TEST(BmpReaderTest, RunLengthSkipsLeaveTableEntryZero) {
    // Bottom row: 2 green, then end of line. Middle row: delta (2, 1) up to the top row at x 2,
    // then 2 blue; end of bitmap. Everything skipped shows entry 0, red.
    TBitmap bitmap;
    bitmap.LoadFromBytes(Rle8({2, 1, 0, 0, 0, 2, 2, 1, 2, 2, 0, 1}));
    const uint32_t want[3][4] = {
        {0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF},
        {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000},
        {0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000},
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(bitmap, x, y), want[y][x]) << x << "," << y;
}

TEST(BmpReaderTest, RunLengthDataThatWouldLeaveThePictureIsInvalid) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        const char* message;
    };
    const Case cases[] = {
        {"run past the row end", {5, 1, 0, 1}, "Bitmap image is not valid"},
        {"absolute run past the row end", {0, 2, 3, 0, 0, 3, 1, 2, 0, 0, 1}, "Bitmap image is not valid"},
        {"absolute run of 5 from x 0", {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}, "Bitmap image is not valid"},
        {"delta above the top", {0, 2, 0, 4}, "Bitmap image is not valid"},
        {"pixels after the last row", {0, 0, 0, 0, 0, 0, 1, 1}, "Bitmap image is not valid"},
        {"data ends mid-picture", {2, 1, 0, 0}, "Stream read error"},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadFailure(Rle8(c.data)), c.message) << c.what;
}

// One row of run-length data, 2 pixels high, entries 0 red, 1 green, 2 blue; the top row is
// left to entry 0 by the end-of-bitmap marker.
std::vector<uint8_t> RunLengthRow(uint16_t bitCount, int32_t width, std::vector<uint8_t> row) {
    BmpFile file;
    file.bitCount = bitCount;
    file.compression = bitCount == 8 ? 1 : 2;
    file.width = width;
    file.height = 2;
    file.colorsUsed = 3;
    file.table = Table({0xFF0000, 0x00FF00, 0x0000FF});
    file.pixels = std::move(row);
    file.pixels.insert(file.pixels.end(), {0, 0, 0, 1});  // end of line, end of bitmap
    return file.Bytes();
}

TEST(BmpReaderTest, RunIntoTheRowPaddingIsDrawnWithTheOverrunDropped) {
    // ImageMagick codes the padded row whole: a 5-pixel RLE8 row is coded as 8 pixels, a
    // 3-pixel RLE4 row as 8. The bottom row should read green, green, blue, blue, blue.
    struct Case {
        const char* what;
        uint16_t bitCount;
        int32_t width;
        std::vector<uint8_t> row;
    };
    const Case cases[] = {
        {"RLE8 encoded run into the padding", 8, 5, {2, 1, 6, 2}},
        {"RLE8 run wholly in the padding", 8, 5, {2, 1, 3, 2, 3, 0}},
        {"RLE8 absolute run into the padding", 8, 5, {2, 1, 0, 6, 2, 2, 2, 0, 0, 0}},
        {"RLE4 encoded run into the padding", 4, 5, {2, 0x11, 6, 0x22}},
        {"RLE4 absolute run into the padding", 4, 5, {2, 0x11, 0, 6, 0x22, 0x20, 0x00, 0}},
    };
    for (const Case& c : cases) {
        TBitmap bitmap;
        bitmap.LoadFromBytes(RunLengthRow(c.bitCount, c.width, c.row));
        ASSERT_EQ(bitmap.Width(), c.width) << c.what;
        const uint32_t want[] = {0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF};
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(Pixel(bitmap, x, 1), want[x]) << c.what << " " << x;
        for (int x = 0; x < c.width; ++x) EXPECT_EQ(Pixel(bitmap, x, 0), 0xFF0000u) << c.what << " " << x;
    }
}

TEST(BmpReaderTest, RunBeyondTheRowPaddingOrADeltaOutOfTheRowIsInvalid) {
    struct Case {
        const char* what;
        uint16_t bitCount;
        std::vector<uint8_t> row;
    };
    // Width 5: RLE8 rows are padded to 8 pixels, RLE4 rows to 8 as well.
    const Case cases[] = {
        {"RLE8 run of 9", 8, {9, 1}},
        {"RLE8 run of 6 after 3", 8, {3, 1, 6, 1}},
        {"RLE8 absolute run of 9", 8, {0, 9, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        {"RLE4 run of 9", 4, {9, 0x11}},
        {"RLE8 delta past the width", 8, {0, 2, 6, 0}},
        {"RLE8 delta after a run into the padding", 8, {7, 1, 0, 2, 0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadFailure(RunLengthRow(c.bitCount, 5, c.row)), "Bitmap image is not valid") << c.what;
}

TEST(BmpReaderTest, SizeFieldsAreHintsAndOnlyMissingBytesAreAReadError) {
    // A 4 × 4 picture at 8 bits with a two-entry table: 16 pixel bytes.
    auto file = [] {
        BmpFile f;
        f.width = 4;
        f.height = 4;
        f.bitCount = 8;
        f.colorsUsed = 2;
        f.table = Table({0x000000, 0xFFFFFF});
        f.pixels.assign(16, 1);
        return f;
    };
    struct Case {
        const char* what;
        BmpFile file;
        const char* outcome;
    };
    std::vector<Case> cases;
    cases.push_back({"file size two bytes too large", file(), "loaded"});
    cases.back().file.fileSizeExcess = 2;
    cases.push_back({"file size far too large", file(), "loaded"});
    cases.back().file.fileSizeExcess = 0x7FFFFFFF;
    cases.push_back({"image size too large", file(), "loaded"});
    cases.back().file.imageSize = 1000;
    cases.push_back({"image size too small", file(), "loaded"});
    cases.back().file.imageSize = 4;
    cases.push_back({"a pixel byte missing", file(), "Stream read error"});
    cases.back().file.pixels.pop_back();
    cases.push_back({"a colour entry missing, no pixels", file(), "Stream read error"});
    cases.back().file.pixels.clear();
    cases.back().file.table.resize(4);
    cases.push_back({"RLE8 with a large image size", file(), "loaded"});
    cases.back().file.compression = 1;
    cases.back().file.imageSize = 1000;
    cases.back().file.pixels = {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1};
    cases.push_back({"RLE8 with a small image size", file(), "loaded"});
    cases.back().file.compression = 1;
    cases.back().file.imageSize = 2;
    cases.back().file.pixels = {4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 0, 4, 1, 0, 1};
    cases.push_back({"RLE8 ending before its last row", file(), "Stream read error"});
    cases.back().file.compression = 1;
    cases.back().file.imageSize = 1000;
    cases.back().file.pixels = {4, 1, 0, 0, 4, 1, 0, 0};
    for (const Case& c : cases) {
        EXPECT_EQ(LoadFailure(c.file.Bytes()), c.outcome) << c.what;
        if (std::string(c.outcome) != "loaded") continue;
        TBitmap bitmap;
        bitmap.LoadFromBytes(c.file.Bytes());
        EXPECT_EQ(Pixel(bitmap, 3, 3), 0xFFFFFFu) << c.what;
    }
}

TEST(BmpReaderTest, BitFieldMasksScaleEveryWidthToFullRange) {
    // 16-bit pixels with red in 1 bit, green in 3 and blue in 12.
    BmpFile file;
    file.bitCount = 16;
    file.compression = 3;
    file.width = 2;
    Put32(file.table, 0x8000);
    Put32(file.table, 0x7000);
    Put32(file.table, 0x0FFF);
    Put16(file.pixels, 0xFFFF);           // every channel full
    Put16(file.pixels, 0x2000 | 0x0800);  // green 2 of 7, blue 2048 of 4095
    TBitmap bitmap;
    bitmap.LoadFromBytes(file.Bytes());
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bitmap, 1, 0), 0x004980u);  // 2 × 255 / 7 = 72.9, 2048 × 255 / 4095 = 127.5
}

TEST(BmpReaderTest, MasksThatCannotDescribeColorsAreInvalid) {
    struct Case {
        const char* what;
        uint32_t red, green, blue;
    };
    const Case cases[] = {
        {"no blue", 0xF800, 0x07E0, 0},
        {"red not contiguous", 0xA000, 0x07E0, 0x001F},
        {"red and green overlap", 0xFC00, 0x07E0, 0x001F},
        {"blue beyond 16 bits", 0xF800, 0x07E0, 0x10000},
    };
    for (const Case& c : cases) {
        BmpFile file;
        file.bitCount = 16;
        file.compression = 3;
        Put32(file.table, c.red);
        Put32(file.table, c.green);
        Put32(file.table, c.blue);
        file.pixels = {0, 0, 0, 0};
        EXPECT_EQ(LoadFailure(file.Bytes()), "Bitmap image is not valid") << c.what;
    }
}

}  // namespace
