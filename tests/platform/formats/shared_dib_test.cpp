// A .bmp file and a bitmap inside a metafile record go through one decoder: the same bytes give
// the same pixels and the same refusals, each in its kind's words, except where the metafile
// policy says otherwise.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/metafile/dib.h"
#include "support/le_bytes.h"

namespace {

// A BITMAPINFOHEADER and colour table (entries 0 red, 1 green, 2 blue, 3 white), as a metafile
// record holds it.
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                          uint32_t colours = 4) {
    std::vector<uint8_t> info;
    Put32(info, 40);
    Put32(info, uint32_t(width));
    Put32(info, uint32_t(height));
    Put16(info, 1);
    Put16(info, bits);
    Put32(info, compression);
    Put32(info, 0);  // image size
    Put32(info, 0);
    Put32(info, 0);
    Put32(info, colours);
    Put32(info, 0);
    for (uint32_t rgb : {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu}) {
        if (colours-- == 0) break;
        Put32(info, rgb);
    }
    return info;
}

// The same bitmap as a .bmp file.
std::vector<uint8_t> File(const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits) {
    std::vector<uint8_t> file = {'B', 'M'};
    Put32(file, uint32_t(14 + info.size() + bits.size()));
    Put32(file, 0);
    Put32(file, uint32_t(14 + info.size()));
    file.insert(file.end(), info.begin(), info.end());
    file.insert(file.end(), bits.begin(), bits.end());
    return file;
}

// Each row of the picture as 0xRRGGBB values, top first, or the failure's text.
using Rows = std::vector<std::vector<uint32_t>>;

std::string AsBmp(const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits, Rows& rows) {
    TBitmap bitmap;
    try {
        bitmap.LoadFromBytes(File(info, bits));
    } catch (const Exception& e) {
        return e.Message();
    }
    for (int y = 0; y < bitmap.Height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
            rows.back().push_back(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
        }
    }
    return "";
}

std::string InMetafile(const std::vector<uint8_t>& info, const std::vector<uint8_t>& bits, Rows& rows) {
    QImage image;
    try {
        image = metafile::DecodeDib(info, bits);
    } catch (const Exception& e) {
        return e.Message();
    }
    for (int y = 0; y < image.height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < image.width(); ++x) rows.back().push_back(image.pixel(x, y) & 0xFFFFFF);
    }
    return "";
}

TEST(SharedDibTest, FileAndMetafileReadTheSameBytesAlike) {
    struct Case {
        const char* what;
        std::vector<uint8_t> info, bits;
        Rows want;  // empty: both refuse, each with its kind's text
    };
    const Case cases[] = {
        // 5 wide: a row is padded to 8 pixels, and ImageMagick codes all 8.
        {"RLE8 run into the row padding",
         Info(5, 1, 8, 1),
         {2, 1, 6, 2, 0, 1},
         {{0x00FF00, 0x00FF00, 0x0000FF, 0x0000FF, 0x0000FF}}},
        {"RLE4 run into the row padding",
         Info(5, 1, 4, 2),
         {3, 0x12, 5, 0x33, 0, 1},
         {{0x00FF00, 0x0000FF, 0x00FF00, 0xFFFFFF, 0xFFFFFF}}},
        {"RLE8 run beyond the row padding", Info(5, 1, 8, 1), {9, 1, 0, 1}, {}},
        {"RLE8 delta out of the picture", Info(5, 2, 8, 1), {0, 2, 0, 3, 1, 1, 0, 1}, {}},
        {"RLE8 delta past the width", Info(5, 2, 8, 1), {0, 2, 6, 0, 0, 1}, {}},
        // 2 bits per pixel (Windows CE): four pixels a byte, high bits first.
        {"2-bit pixels", Info(4, 1, 2, 0), {0x1B, 0, 0, 0}, {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}}},
        {"3 bits per pixel", Info(4, 1, 3, 0), {0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        Rows file, inMetafile;
        const std::string fileFailure = AsBmp(c.info, c.bits, file);
        const std::string metafileFailure = InMetafile(c.info, c.bits, inMetafile);
        if (c.want.empty()) {
            EXPECT_EQ(fileFailure, kBitmapNotValid) << c.what;
            EXPECT_EQ(metafileFailure, kMetafileNotValid) << c.what;
        } else {
            EXPECT_EQ(fileFailure, "") << c.what;
            EXPECT_EQ(metafileFailure, "") << c.what;
            EXPECT_EQ(file, c.want) << c.what;
            EXPECT_EQ(inMetafile, c.want) << c.what;
        }
    }
}

TEST(SharedDibTest, OnlyTheMetafilePolicyReadsShortColorTables) {
    // Four entries stated, two stored; the pixels use entries 1 and 3. Metafile producers store
    // only the colours they think are used: what is missing is black there, while a .bmp file
    // keeps the two entries before its pixels and refuses an index past them.
    std::vector<uint8_t> info = Info(2, 1, 8, 0, 4);
    info.resize(40 + 2 * 4);
    const std::vector<uint8_t> bits = {1, 3, 0, 0};
    Rows file, inMetafile;
    EXPECT_EQ(AsBmp(info, bits, file), kBitmapNotValid);
    EXPECT_EQ(InMetafile(info, bits, inMetafile), "");
    EXPECT_EQ(inMetafile, (Rows{{0x00FF00, 0x000000}}));
}

}  // namespace
