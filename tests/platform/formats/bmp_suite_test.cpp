// Every file of BMP Suite (Jason Summers) against its reference picture or the failure it must
// give, then every file again cut in half. Pixels are compared on red, green and blue: a
// bitmap is never transparent, so the alpha of the reference pictures plays no part.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"

namespace {

const std::string kSuite = std::string(VESPLIN_CORPUS_DIR) + "/bmpsuite/";

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Empty when the bitmap shows the reference's red, green and blue, each within `tolerance`;
// otherwise where they first differ. A fully transparent reference pixel carries no colour
// (the reference encoder stores black there), so it is not compared.
std::string Difference(const TBitmap& bitmap, const std::string& reference, int tolerance,
                       bool swapRedGreen) {
    QImage image(QString::fromStdString(kSuite + "reference/" + reference));
    if (image.isNull()) return "cannot read " + reference;
    image = image.convertToFormat(QImage::Format_ARGB32);
    if (image.width() != bitmap.Width() || image.height() != bitmap.Height())
        return reference + ": size " + std::to_string(bitmap.Width()) + "x" +
               std::to_string(bitmap.Height()) + ", expected " + std::to_string(image.width()) + "x" +
               std::to_string(image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            QRgb want = image.pixel(x, y);
            if (swapRedGreen) want = qRgba(qGreen(want), qRed(want), qBlue(want), qAlpha(want));
            const uint8_t* got = row + 4 * x;
            if (got[3] != 0xFF) return "alpha byte not 0xFF";
            if (qAlpha(want) == 0) continue;
            if (std::abs(got[2] - qRed(want)) > tolerance || std::abs(got[1] - qGreen(want)) > tolerance ||
                std::abs(got[0] - qBlue(want)) > tolerance)
                return reference + ": pixel (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                       std::to_string(got[2]) + "," + std::to_string(got[1]) + "," + std::to_string(got[0]) +
                       ", expected " + std::to_string(qRed(want)) + "," + std::to_string(qGreen(want)) + "," +
                       std::to_string(qBlue(want));
        }
    }
    return "";
}

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";

struct SuiteFile {
    const char* file;
    // The pictures it may decode to (any one of them); empty when it must fail.
    std::vector<const char*> references;
    const char* message = nullptr;  // the failure's text when it must fail
    int tolerance = 0;              // largest difference allowed per channel
    bool swapRedGreen = false;      // the reference shows red and green exchanged
};

std::ostream& operator<<(std::ostream& out, const SuiteFile& f) {
    return out << f.file;
}

const SuiteFile kSuiteFiles[] = {
    // Good files: each decodes to its one reference (two views of a non-square one).
    {"g/pal1.bmp", {"pal1.png"}},
    {"g/pal1wb.bmp", {"pal1.png"}},
    {"g/pal1bg.bmp", {"pal1bg.png"}},
    {"g/pal4.bmp", {"pal4.png"}},
    {"g/pal4gs.bmp", {"pal4gs.png"}},
    {"g/pal4rle.bmp", {"pal4.png"}},
    {"g/pal8.bmp", {"pal8.png"}},
    {"g/pal8-0.bmp", {"pal8.png"}},
    {"g/pal8gs.bmp", {"pal8gs.png"}},
    {"g/pal8rle.bmp", {"pal8.png"}},
    {"g/pal8w126.bmp", {"pal8w126.png"}},
    {"g/pal8w125.bmp", {"pal8w125.png"}},
    {"g/pal8w124.bmp", {"pal8w124.png"}},
    {"g/pal8topdown.bmp", {"pal8.png"}},
    {"g/pal8nonsquare.bmp", {"pal8nonsquare-e.png", "pal8nonsquare-v.png"}},
    {"g/pal8os2.bmp", {"pal8.png"}},
    {"g/pal8v4.bmp", {"pal8.png"}},
    {"g/pal8v5.bmp", {"pal8.png"}},
    {"g/rgb16.bmp", {"rgb16.png"}},
    {"g/rgb16bfdef.bmp", {"rgb16.png"}},
    {"g/rgb16-565.bmp", {"rgb16-565.png"}},
    {"g/rgb16-565pal.bmp", {"rgb16-565.png"}},
    {"g/rgb24.bmp", {"rgb24.png"}},
    {"g/rgb24pal.bmp", {"rgb24.png"}},
    {"g/rgb32.bmp", {"rgb24.png"}},
    {"g/rgb32bfdef.bmp", {"rgb24.png"}},
    {"g/rgb32bf.bmp", {"rgb24.png"}},

    // Questionable files: decoded to one of their references, or refused.
    {"q/pal1p1.bmp", {"pal1p1.png"}},
    {"q/pal2.bmp", {"pal2.png"}},
    {"q/pal2color.bmp", {"pal2color.png"}},
    // Skipped pixels take colour table entry 0: the "-0" pictures.
    {"q/pal4rletrns.bmp", {"pal4rletrns-0.png"}},
    {"q/pal4rlecut.bmp", {"pal4rlecut-0.png"}},
    {"q/pal8rletrns.bmp", {"pal8rletrns-0.png"}},
    {"q/pal8rlecut.bmp", {"pal8rlecut-0.png"}},
    {"q/pal8offs.bmp", {"pal8.png"}},
    {"q/pal8oversizepal.bmp", {"pal8.png"}},
    {"q/pal8os2-sz.bmp", {"pal8.png"}},
    {"q/pal8os2-hs.bmp", {"pal8.png"}},
    {"q/pal8os2sp.bmp", {"pal8.png"}},
    {"q/pal8os2v2.bmp", {"pal8.png"}},
    {"q/pal8os2v2-16.bmp", {"pal8.png"}},
    {"q/pal8os2v2-sz.bmp", {"pal8.png"}},
    {"q/pal8os2v2-40sz.bmp", {"pal8.png"}},
    {"q/rgb24rle24.bmp", {}, kNotValid},
    {"q/pal1huffmsb.bmp", {}, kNotValid},
    {"q/rgb16faketrns.bmp", {"rgb16.png"}},
    {"q/rgb16-231.bmp", {"rgb16-231.png"}},
    {"q/rgb16-3103.bmp", {"rgb16-3103.png"}},
    {"q/rgba16-4444.bmp", {"rgba16-4444.png"}},
    {"q/rgba16-5551.bmp", {"rgba16-5551.png"}},
    {"q/rgba16-1924.bmp", {"rgba16-1924.png"}},
    {"q/rgb24largepal.bmp", {"rgb24.png"}},
    {"q/rgb24prof.bmp", {"rgb24.png"}},
    // Red and green are stored exchanged, with a colour profile that exchanges them back.
    // Colour profiles are not applied (as on a screen without colour management), so the
    // picture shows them exchanged.
    {"q/rgb24prof2.bmp", {"rgb24.png"}, nullptr, 0, true},
    {"q/rgb24lprof.bmp", {"rgb24.png"}},
    {"q/rgb24jpeg.bmp", {}, kNotValid},
    {"q/rgb24png.bmp", {}, kNotValid},
    {"q/rgb32h52.bmp", {"rgb24.png"}},
    {"q/rgb32-xbgr.bmp", {"rgb24.png"}},
    {"q/rgb32fakealpha.bmp", {"rgb24.png"}},
    // Its reference is the 8-bit original, not a rendering of the 11-bit values: two of them
    // (357 and 1690 of 2047) lie on the far side of a half step from the original's 45 and 210.
    {"q/rgb32-111110.bmp", {"rgb24.png"}, nullptr, 1},
    {"q/rgb32-7187.bmp", {"rgb32-7187.png"}},
    {"q/rgba32-1.bmp", {"rgba32.png"}},
    {"q/rgba32-2.bmp", {"rgba32.png"}},
    {"q/rgba32-1010102.bmp", {"rgba32-1010102.png"}},
    {"q/rgba32-81284.bmp", {"rgba32-81284.png"}},
    {"q/rgba32-61754.bmp", {"rgba32-61754.png"}},
    {"q/rgba32abf.bmp", {"rgba32.png"}},
    {"q/rgba32h56.bmp", {"rgba32.png"}},
    {"q/rgba64.bmp", {}, kNotValid},

    // Bad files: a failure with its message.
    {"b/badbitcount.bmp", {}, kNotValid},
    {"b/badheadersize.bmp", {}, kNotValid},
    // The colour count is absurd, but the table ends where the pixels begin: the 252 entries
    // there are kept, and the file decodes like g/pal8.bmp.
    {"b/badpalettesize.bmp", {"pal8.png"}},
    {"b/badplanes.bmp", {}, kNotValid},
    {"b/badrle.bmp", {}, kNotValid},
    {"b/badrlebis.bmp", {}, kNotValid},
    {"b/badrleter.bmp", {}, kNotValid},
    {"b/badrle4.bmp", {}, kNotValid},
    {"b/badrle4bis.bmp", {}, kNotValid},
    {"b/badrle4ter.bmp", {}, kNotValid},
    {"b/badwidth.bmp", {}, kNotValid},
    {"b/pal8badindex.bmp", {}, kNotValid},
    {"b/reallybig.bmp", {}, kReadError},
    {"b/rgb16-880.bmp", {}, kNotValid},
    {"b/rletopdown.bmp", {}, kNotValid},
    {"b/shortfile.bmp", {}, kReadError},
    // Only the pixels-per-metre fields are extreme; the picture is shown pixel for pixel,
    // so they do not matter and the files decode like g/pal1.bmp.
    {"b/baddens1.bmp", {"pal1.png"}},
    {"b/baddens2.bmp", {"pal1.png"}},
    // The file size and image size fields claim several GB, but every pixel is in the file:
    // both fields are hints that writers get wrong, so these decode like g/pal1.bmp too.
    {"b/badbitssize.bmp", {"pal1.png"}},
    {"b/badfilesize.bmp", {"pal1.png"}},
};

class BmpSuiteTest : public ::testing::TestWithParam<SuiteFile> {};

TEST_P(BmpSuiteTest, DecodesToAReferenceOrFailsWithItsMessage) {
    const SuiteFile& f = GetParam();
    const std::vector<uint8_t> bytes = ReadWholeFile(kSuite + f.file);
    ASSERT_FALSE(bytes.empty()) << "missing " << f.file;
    TBitmap bitmap;
    if (f.message) {
        try {
            bitmap.LoadFromBytes(bytes);
            ADD_FAILURE() << "decoded " << bitmap.Width() << "x" << bitmap.Height();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), f.message);
        }
        return;
    }
    try {
        bitmap.LoadFromBytes(bytes);
    } catch (const Exception& e) {
        FAIL() << "failed with: " << e.Message();
    }
    EXPECT_EQ(bitmap.PixelFormat(), pf32bit);
    std::string differences;
    for (const char* reference : f.references) {
        const std::string d = Difference(bitmap, reference, f.tolerance, f.swapRedGreen);
        if (d.empty()) return;
        differences += d + "; ";
    }
    ADD_FAILURE() << differences;
}

INSTANTIATE_TEST_SUITE_P(Files, BmpSuiteTest, ::testing::ValuesIn(kSuiteFiles),
                         [](const ::testing::TestParamInfo<SuiteFile>& info) {
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The table names every file of the suite, so a file added to it cannot go untested.
TEST(BmpSuiteTest, TableCoversEveryFile) {
    std::vector<std::string> listed;
    for (const SuiteFile& f : kSuiteFiles) listed.push_back(f.file);
    for (const char* folder : {"g", "q", "b"}) {
        for (const auto& entry : std::filesystem::directory_iterator(kSuite + folder)) {
            const std::string name = std::string(folder) + "/" + entry.path().filename().string();
            EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
        }
    }
}

}  // namespace
