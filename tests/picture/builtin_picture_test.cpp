#include "picture/builtin_picture.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/formats/byte_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

uint16_t BigEndian16(ByteReader& in) {
    const uint16_t high = in.U8();
    return uint16_t(high << 8 | in.U8());
}

// The frame header of a JPEG file, found by walking its marker segments from the start.
struct Frame {
    uint8_t marker = 0;  // 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
    int precision = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> sampling;  // per component: horizontal << 4 | vertical
};

Frame ReadFrame(std::span<const uint8_t> jpeg) {
    ByteReader in(jpeg);
    EXPECT_EQ(BigEndian16(in), 0xFFD8) << "no SOI";
    for (;;) {
        EXPECT_EQ(in.U8(), 0xFF);
        const uint8_t marker = in.U8();
        const uint16_t length = BigEndian16(in);  // counts itself
        ByteReader segment = in.Sub(length - 2u);
        // SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            Frame frame;
            frame.marker = marker;
            frame.precision = segment.U8();
            frame.height = BigEndian16(segment);
            frame.width = BigEndian16(segment);
            const int components = segment.U8();
            for (int i = 0; i < components; ++i) {
                segment.U8();  // component id
                frame.sampling.push_back(segment.U8());
                segment.U8();  // quantisation table
            }
            return frame;
        }
    }
}

TEST(BuiltinPictureTest, IsABaseline420ColorJpegOf199By278) {
    const Frame frame = ReadFrame(BuiltinPictureJpeg());
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.precision, 8);
    EXPECT_EQ(frame.width, 199);
    EXPECT_EQ(frame.height, 278);
    EXPECT_EQ(frame.sampling, (std::vector<uint8_t>{0x22, 0x11, 0x11}));
    EXPECT_GT(BuiltinPictureJpeg().size(), 15000u);
    EXPECT_LT(BuiltinPictureJpeg().size(), 25000u);
}

TEST(BuiltinPictureTest, LoadsWithItsSizeAndDecodesToAColorfulPicture) {
    const auto picture = MakeBuiltinPicture();
    ASSERT_EQ(picture->Width(), 199);
    ASSERT_EQ(picture->Height(), 278);
    TBitmap bitmap;
    bitmap.SetSize(picture->Width(), picture->Height());
    bitmap.Canvas().Draw(0, 0, picture.get());
    // Its histogram is the point of it: every channel spread over much of its range.
    std::set<uint8_t> values[3];
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            for (int c = 0; c < 3; ++c) values[c].insert(bitmap.ScanLine(y)[4 * x + c]);
    for (int c = 0; c < 3; ++c) EXPECT_GT(values[c].size(), 160u) << "channel " << c;
}

}  // namespace
