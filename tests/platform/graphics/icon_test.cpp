// TIcon: the header checks at load, the choice of image and how it is drawn on the white
// bitmap that a conversion draws it on. Icon files are built here, image by image.
#include "platform/graphics/icon.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "support/le_bytes.h"

namespace {

using ColorAt = std::function<uint32_t(int x, int y)>;  // 0xAARRGGBB, or an index
using MaskAt = std::function<bool(int x, int y)>;       // true: transparent

// An icon image as a bitmap without file header: 40-byte header (height doubled), colour
// table for indexed depths, colour rows and AND mask rows, both bottom up.
std::vector<uint8_t> DibImage(int w, int h, int bits, const ColorAt& color, const MaskAt& mask,
                              const std::vector<uint32_t>& table = {}) {
    std::vector<uint8_t> out;
    Put32(out, 40);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(2 * h));
    Put16(out, 1);
    Put16(out, uint16_t(bits));
    for (int i = 0; i < 6; ++i) Put32(out, 0);  // plain rows, sizes and counts left 0
    if (bits <= 8) {
        for (int i = 0; i < (1 << bits); ++i) Put32(out, i < int(table.size()) ? table[i] : 0);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row;
        uint8_t nibbles = 0;
        for (int x = 0; x < w; ++x) {
            const uint32_t c = color(x, y);
            if (bits == 32) Put32(row, c);
            if (bits == 24) row.insert(row.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
            if (bits == 8) row.push_back(uint8_t(c));
            if (bits == 4) {
                nibbles = uint8_t(nibbles << 4 | (c & 0x0F));
                if (x % 2 == 1 || x == w - 1) row.push_back(x % 2 ? nibbles : uint8_t(nibbles << 4));
            }
        }
        row.resize((row.size() + 3) / 4 * 4);
        out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        std::vector<uint8_t> row((size_t(w) + 31) / 32 * 4);
        for (int x = 0; x < w; ++x)
            if (mask(x, y)) row[x / 8] |= uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

std::vector<uint8_t> PngImage(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

struct Entry {
    std::vector<uint8_t> data;
    // Directory fields that a damaged file gets wrong; by default the true ones.
    int64_t offset = -1;
    int64_t size = -1;
};

// Header, directory, images in order.
std::vector<uint8_t> IconFile(const std::vector<Entry>& entries, uint16_t count = 0xFFFF) {
    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, count == 0xFFFF ? uint16_t(entries.size()) : count);
    uint32_t at = uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        out.insert(out.end(), {0, 0, 0, 0});  // width, height, colours, reserved: untrusted
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, uint32_t(e.size >= 0 ? e.size : int64_t(e.data.size())));
        Put32(out, uint32_t(e.offset >= 0 ? e.offset : at));
        at += uint32_t(e.data.size());
    }
    for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

// A solid opaque image of one colour, w × h, at 24 bits.
std::vector<uint8_t> Solid(int w, int h, uint32_t rgb, int bits = 24) {
    return DibImage(
        w, h, bits, [rgb](int, int) { return rgb | 0xFF000000; }, [](int, int) { return false; });
}

uint32_t Pixel(const std::unique_ptr<TBitmap>& bitmap, int x, int y) {
    const uint8_t* p = bitmap->ScanLine(y) + 4 * x;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// What a conversion does: a white bitmap of the icon's size with the icon drawn at (0, 0).
std::unique_ptr<TBitmap> Drawn(const std::vector<uint8_t>& file) {
    TIcon icon;
    icon.LoadFromBytes(file);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetSize(icon.Width(), icon.Height());
    bitmap->Canvas().Draw(0, 0, &icon);
    return bitmap;
}

std::string Failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "none";
}

TEST(IconTest, LoadTestsOnlyTheSixByteHeader) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* failure;
    };
    const Case cases[] = {
        {{0, 0, 1, 0, 1}, "Stream read error"},
        {{}, "Stream read error"},
        {{0, 0, 2, 0, 1, 0}, "Icon image is not valid"},  // a cursor
        {{0, 0, 0xFF, 0xFF, 1, 0}, "Icon image is not valid"},
        {{0, 0, 1, 0, 0, 0}, "none"},  // no images: fails only when drawn
        {{9, 9, 0, 0, 9, 9}, "none"},  // type 0; nothing else is looked at
    };
    for (const Case& c : cases) {
        TIcon icon;
        EXPECT_EQ(Failure([&] { icon.LoadFromBytes(c.bytes); }), c.failure) << int(c.bytes.size());
    }
}

TEST(IconTest, ReportsTheStandardSizeBeforeAndAfterDrawing) {
    TIcon icon;
    icon.LoadFromBytes(IconFile({{Solid(16, 16, 0xFF0000)}}));
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
    TBitmap bitmap;
    bitmap.SetSize(32, 32);
    bitmap.Canvas().Draw(0, 0, &icon);
    EXPECT_EQ(icon.Width(), 32);
    EXPECT_EQ(icon.Height(), 32);
}

TEST(IconTest, SmallImageLeavesWhiteToItsRightAndBelow) {
    const auto bitmap = Drawn(IconFile({{Solid(16, 16, 0xFF0000)}}));
    ASSERT_EQ(bitmap->Width(), 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Pixel(bitmap, x, y), x < 16 && y < 16 ? 0xFF0000u : 0xFFFFFFu) << x << "," << y;
}

TEST(IconTest, LargeImageIsCutOffAtTheRightAndBottom) {
    // 48 × 48, left half green, right half blue: the 32 × 32 area shows its top-left corner.
    const auto image = DibImage(
        48, 48, 24, [](int x, int) { return x < 24 ? 0x00FF00u : 0x0000FFu; },
        [](int, int) { return false; });
    const auto bitmap = Drawn(IconFile({{image}}));
    EXPECT_EQ(Pixel(bitmap, 23, 31), 0x00FF00u);
    EXPECT_EQ(Pixel(bitmap, 24, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(bitmap, 31, 31), 0x0000FFu);
}

TEST(IconTest, MaskedPixelsComeOutWhite) {
    // 8-bit 32 × 32: a red square inside a transparent border (mask set, colour black).
    const auto inside = [](int x, int y) { return x >= 8 && x < 24 && y >= 8 && y < 24; };
    const auto image = DibImage(
        32, 32, 8, [&](int x, int y) { return inside(x, y) ? 1u : 0u; },
        [&](int x, int y) { return !inside(x, y); }, {0x000000, 0xFF0000});
    const auto bitmap = Drawn(IconFile({{image}}));
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bitmap, 7, 20), 0xFFFFFFu);
    EXPECT_EQ(Pixel(bitmap, 8, 8), 0xFF0000u);
    EXPECT_EQ(Pixel(bitmap, 23, 23), 0xFF0000u);
    EXPECT_EQ(Pixel(bitmap, 31, 31), 0xFFFFFFu);
}

TEST(IconTest, AlphaImageIsBlendedOntoWhite) {
    // 32-bit: opaque blue at the left, half-transparent red in the middle, fully transparent
    // at the right, whose colour (green) must not show; the mask is ignored once alpha is used.
    const auto image = DibImage(
        32, 32, 32, [](int x, int) { return x < 10   ? 0xFF0000FFu
                                            : x < 20 ? 0x80FF0000u
                                                     : 0x0000FF00u; },
        [](int, int) { return true; });
    const auto bitmap = Drawn(IconFile({{image}}));
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0x0000FFu);
    EXPECT_EQ(Pixel(bitmap, 15, 5), 0xFF7F7Fu);  // 255 × 128/255 + 255 × 127/255, 255 × 127/255
    EXPECT_EQ(Pixel(bitmap, 25, 31), 0xFFFFFFu);
}

TEST(IconTest, ZeroAlphaThroughoutFallsBackToTheMask) {
    // Old 32-bit icons leave alpha 0 everywhere and rely on the mask.
    const auto image = DibImage(
        32, 32, 32, [](int, int) { return 0x00FF0000u; }, [](int x, int) { return x >= 16; });
    const auto bitmap = Drawn(IconFile({{image}}));
    EXPECT_EQ(Pixel(bitmap, 0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(bitmap, 20, 0), 0x00FFFFu);  // set mask, non-black colour: white XOR red
}

TEST(IconTest, PngImageIsDecodedAndBlended) {
    QImage png(32, 32, QImage::Format_ARGB32);
    png.fill(qRgba(0, 255, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) png.setPixel(x, y, qRgba(0, 0, 255, 255));
    png.setPixel(10, 10, qRgba(255, 0, 0, 128));
    const auto bitmap = Drawn(IconFile({{PngImage(png)}}));
    EXPECT_EQ(Pixel(bitmap, 3, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(bitmap, 10, 10), 0xFF7F7Fu);
    EXPECT_EQ(Pixel(bitmap, 20, 20), 0xFFFFFFu);
}

TEST(IconTest, ChoosesExact32WithMostColorsThenNearestSize) {
    struct Case {
        const char* what;
        std::vector<Entry> entries;
        uint32_t color;  // of the image that must be drawn
    };
    const Case cases[] = {
        {"exact size, most bits",
         {{Solid(16, 16, 0x000001)},
          {Solid(32, 32, 0x000002, 24)},
          {Solid(32, 32, 0x000003, 32)},
          {Solid(48, 48, 0x000004, 32)}},
         0x000003},
        {"exact size before more bits",
         {{Solid(48, 48, 0x000001, 32)}, {Solid(32, 32, 0x000002, 24)}},
         0x000002},
        {"nearest size", {{Solid(16, 16, 0x000001, 32)}, {Solid(40, 40, 0x000002, 24)}}, 0x000002},
        {"equal distance: directory order", {{Solid(24, 24, 0x000001)}, {Solid(40, 40, 0x000002)}}, 0x000001},
    };
    for (const Case& c : cases) {
        const auto bitmap = Drawn(IconFile(c.entries));
        EXPECT_EQ(Pixel(bitmap, 0, 0), c.color) << c.what;
    }
}

TEST(IconTest, DamagedEntriesAreSkipped) {
    const auto good = Solid(32, 32, 0x00FF00);
    QImage red(32, 32, QImage::Format_ARGB32);
    red.fill(qRgba(255, 0, 0, 255));
    std::vector<uint8_t> cutPng = PngImage(red);
    cutPng.resize(cutPng.size() - 20);  // its header intact, its data and end chunk gone
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"offset + size wraps past 2^32", {{Solid(32, 32, 0xFF0000), 0xFFFFFFF0, 0x20}, {good}}},
        {"size beyond the file", {{Solid(32, 32, 0xFF0000), -1, 0x7FFFFFFF}, {good}}},
        {"image inside the directory", {{Solid(32, 32, 0xFF0000), 2}, {good}}},
        {"image that does not decode", {{std::vector<uint8_t>(100, 0xEE)}, {good}}},
        {"bitmap cut short", {{std::vector<uint8_t>(good.begin(), good.begin() + 200)}, {good}}},
        {"PNG cut short", {{cutPng}, {good}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<TBitmap> bitmap;
        EXPECT_EQ(Failure([&] { bitmap = Drawn(IconFile(c.entries)); }), "none") << c.what;
        if (bitmap) {
            EXPECT_EQ(Pixel(bitmap, 0, 0), 0x00FF00u) << c.what;
        }
    }
}

TEST(IconTest, IconWithoutUsableImageFailsWhenDrawn) {
    const auto image = Solid(32, 32, 0xFF0000);
    std::vector<uint8_t> truncated = IconFile({{image}});
    truncated.resize(truncated.size() / 2);
    std::vector<uint8_t> countBeyondDirectory = IconFile({}, 40000);
    const std::vector<uint8_t> files[] = {
        truncated, countBeyondDirectory, IconFile({}),
        IconFile({{Solid(2000, 1, 0xFF0000)}}),  // beyond the largest icon image drawn
    };
    for (const auto& file : files) {
        TIcon icon;
        icon.LoadFromBytes(file);
        TBitmap bitmap;
        bitmap.SetSize(32, 32);
        EXPECT_EQ(Failure([&] { bitmap.Canvas().Draw(0, 0, &icon); }), "Out of system resources");
    }
}

TEST(IconTest, FilesInTestDataDrawAsTheirReadmeSays) {
    struct Probe {
        int x, y;
        uint32_t rgb;
    };
    struct Case {
        const char* file;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"mask16x16x4.ico", {{7, 7, 0xFF0000}, {0, 0, 0xFFFFFF}, {15, 8, 0xFFFFFF}, {20, 20, 0xFFFFFF}}},
        {"alpha32x32x32.ico", {{0, 5, 0x0000FF}, {31, 0, 0xF8F8FF}}},
        {"three32chosen.ico", {{0, 0, 0x00FF00}, {31, 31, 0x00FF00}}},
        {"png32x32.ico", {{0, 0, 0xFFFF00}, {7, 7, 0xFFFF00}, {8, 8, 0xFFFFFF}, {31, 31, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        std::ifstream in(std::string(VESPLIN_TESTDATA_DIR) + "/ico/" + c.file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        ASSERT_FALSE(bytes.empty()) << c.file;
        const auto bitmap = Drawn(bytes);
        for (const Probe& p : c.probes)
            EXPECT_EQ(Pixel(bitmap, p.x, p.y), p.rgb) << c.file << " " << p.x << "," << p.y;
    }
}

}  // namespace
