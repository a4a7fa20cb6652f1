#include <gtest/gtest.h>
#include <malloc.h>

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <QCryptographicHash>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/formats/jpeg_reader.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/pixel_memory.h"
#include "support/jpeg_encode.h"

namespace {

const std::string kCorpus = std::string(VESPLIN_CORPUS_DIR) + "/libjpeg-turbo/";
const std::string kData = std::string(VESPLIN_TESTDATA_DIR) + "/jpeg/";

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot read " << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// name (or name@cut) -> SHA-256 of djpeg's pixels, as tests/data/jpeg/make_data.sh writes them.
std::map<std::string, std::string> ExpectedChecksums() {
    std::map<std::string, std::string> sums;
    std::ifstream in(kData + "djpeg_float_rgb.sha256");
    std::string sum, name;
    while (in >> sum >> name) sums[name] = sum;
    return sums;
}

std::unique_ptr<TJPEGImage> Load(std::vector<uint8_t> bytes) {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromBytes(std::move(bytes));
    return jpeg;
}

// A bitmap of the picture's size, the picture drawn on it at (0, 0). Every byte is zeroed
// first, so a pad byte the decoder leaves alone shows.
std::unique_ptr<TBitmap> Decode(TJPEGImage& jpeg, TPixelFormat format = pf32bit) {
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(format);
    bitmap->SetSize(jpeg.Width(), jpeg.Height());
    for (int y = 0; y < bitmap->Height(); ++y) std::fill_n(bitmap->ScanLine(y), bitmap->BytesPerLine(), 0);
    bitmap->Canvas().Draw(0, 0, &jpeg);
    return bitmap;
}

// A 32-bit bitmap keeps its unused fourth byte at 0xFF.
void ExpectPadBytesSet(const TBitmap& bitmap) {
    if (bitmap.PixelFormat() != pf32bit) return;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x)
            ASSERT_EQ(bitmap.ScanLine(y)[4 * x + 3], 0xFF) << x << "," << y;
}

// R, G, B of every pixel, rows top first: the layout djpeg writes.
std::vector<uint8_t> Rgb(const TBitmap& bitmap) {
    std::vector<uint8_t> rgb;
    const int bpp = TBitmap::BytesPerPixel(bitmap.PixelFormat());
    for (int y = 0; y < bitmap.Height(); ++y) {
        const uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, p += bpp) rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
    return rgb;
}

std::string Sha256(const std::vector<uint8_t>& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// ---------------------------------------------------------------------------------------------
// Pixels: the same as djpeg -dct float (with its default block smoothing) gives.

struct DjpegCase {
    const char* path;  // under the corpus or the test data
    bool corpus;
    size_t cut;  // 0: the whole file
};

class JpegMatchesDjpeg : public ::testing::TestWithParam<DjpegCase> {};

TEST_P(JpegMatchesDjpeg, InBothPixelFormats) {
    const DjpegCase& c = GetParam();
    std::vector<uint8_t> bytes = ReadBytes((c.corpus ? kCorpus : kData) + c.path);
    std::string name = c.path;
    if (c.cut) {
        ASSERT_LT(c.cut, bytes.size());
        bytes.resize(c.cut);
        name += "@" + std::to_string(c.cut);
    }
    const auto sums = ExpectedChecksums();
    ASSERT_TRUE(sums.count(name)) << name << " missing from the checksum file";
    auto jpeg = Load(bytes);
    EXPECT_EQ(jpeg->Width(), 227);
    EXPECT_EQ(jpeg->Height(), 149);
    for (TPixelFormat format : {pf32bit, pf24bit}) {
        SCOPED_TRACE(format == pf32bit ? "pf32bit" : "pf24bit");
        const auto bitmap = Decode(*jpeg, format);
        EXPECT_EQ(Sha256(Rgb(*bitmap)), sums.at(name));
        ExpectPadBytesSet(*bitmap);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, JpegMatchesDjpeg,
                         ::testing::Values(DjpegCase{"testorig.jpg", true, 0},
                                           DjpegCase{"testimgint.jpg", true, 0},
                                           DjpegCase{"testimgari.jpg", true, 0},
                                           DjpegCase{"testorig_progressive.jpg", false, 0},
                                           // Missing its last scans: libjpeg warns, fills in,
                                           // and block smoothing shows.
                                           DjpegCase{"testorig_progressive.jpg", false, 2500}));

TEST(JpegImageTest, GrayFileComesThroughTheQuantiserAsAtMost236Levels) {
    auto jpeg = Load(ReadBytes(kData + "testorig_grey.jpg"));
    const auto decoded = Decode(*jpeg);
    const TBitmap& bitmap = *decoded;
    std::vector<uint8_t> levels;
    std::set<uint8_t> distinct;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
            ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel " << x << "," << y << " is not grey";
            levels.push_back(p[0]);
            distinct.insert(p[0]);
        }
    EXPECT_LE(distinct.size(), 236u);
    EXPECT_GT(distinct.size(), 100u);  // a real photograph, not a few flat levels
    EXPECT_EQ(Sha256(levels), ExpectedChecksums().at("testorig_grey.jpg"));
    ExpectPadBytesSet(bitmap);
}

// ---------------------------------------------------------------------------------------------
// Placement: the picture lands at the rectangle's corner, clipped to the bitmap, and nothing
// around it changes.

TEST(JpegImageTest, DrawsAtItsCornerClippedToTheBitmap) {
    auto jpeg = Load(ReadBytes(kCorpus + "testorig.jpg"));
    const auto decoded = Decode(*jpeg);
    const TBitmap& full = *decoded;
    struct Placement {
        int left, top, width, height;
    };
    for (const Placement& at :
         {Placement{0, 0, 100, 60}, Placement{-5, -3, 120, 200}, Placement{10, 7, 300, 100},
          Placement{-300, 0, 50, 50}, Placement{200, 140, 64, 64},
          // one column short of the whole row: must not spill into the next
          Placement{1, 0, 227, 149}}) {
        for (TPixelFormat format : {pf32bit, pf24bit}) {
            SCOPED_TRACE(testing::Message() << "at " << at.left << "," << at.top << " in " << at.width << "x"
                                            << at.height << (format == pf32bit ? " pf32bit" : " pf24bit"));
            TBitmap bitmap;
            bitmap.SetPixelFormat(format);
            bitmap.SetSize(at.width, at.height);
            bitmap.Canvas().Draw(at.left, at.top, jpeg.get());
            const int bpp = TBitmap::BytesPerPixel(format);
            for (int y = 0; y < at.height; ++y)
                for (int x = 0; x < at.width; ++x) {
                    const int sx = x - at.left, sy = y - at.top;
                    const bool inside = sx >= 0 && sy >= 0 && sx < full.Width() && sy < full.Height();
                    const uint8_t* got = bitmap.ScanLine(y) + x * bpp;
                    const uint8_t white[3] = {0xFF, 0xFF, 0xFF};
                    const uint8_t* want = inside ? full.ScanLine(sy) + 4 * sx : white;
                    ASSERT_TRUE(got[0] == want[0] && got[1] == want[1] && got[2] == want[2])
                        << "pixel " << x << "," << y;
                }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Four-component files are turned into RGB.

// Encodes 16×16 flat patches of the given CMYK values side by side, at full quality.
std::vector<uint8_t> EncodeCmyk(const std::vector<std::array<uint8_t, 4>>& patches, bool adobeMarker) {
    std::vector<uint8_t> row;
    for (const auto& p : patches)
        for (int x = 0; x < 16; ++x) row.insert(row.end(), p.begin(), p.end());
    JpegEncoding encoding{.width = int(16 * patches.size()),
                          .height = 16,
                          .components = 4,
                          .colorSpace = JCS_CMYK,
                          .quality = 100};
    encoding.adjust = [&](jpeg_compress_struct& cinfo) {
        jpeg_set_colorspace(&cinfo, JCS_CMYK);  // stored as given, no YCCK transform
        cinfo.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
    };
    return EncodeJpeg(encoding, [&](int) { return row.data(); });
}

TEST(JpegImageTest, CmykFilesBecomeRgbInvertedWhenAdobeMarked) {
    struct Patch {
        std::array<uint8_t, 4> ink;  // C, M, Y, K: 0 none, 255 full
        std::array<uint8_t, 3> rgb;
    };
    const std::vector<Patch> patches = {
        {{0, 0, 0, 0}, {255, 255, 255}},    {{0, 255, 255, 0}, {255, 0, 0}},
        {{255, 0, 255, 0}, {0, 255, 0}},    {{255, 255, 0, 0}, {0, 0, 255}},
        {{0, 0, 0, 255}, {0, 0, 0}},        {{0, 0, 0, 128}, {127, 127, 127}},
        {{128, 0, 0, 128}, {64, 127, 127}},
    };
    for (bool adobe : {true, false}) {
        SCOPED_TRACE(adobe ? "Adobe (inverted)" : "plain");
        std::vector<std::array<uint8_t, 4>> stored;
        for (const Patch& p : patches) {
            auto v = p.ink;
            if (adobe)
                for (auto& c : v) c = uint8_t(255 - c);
            stored.push_back(v);
        }
        auto jpeg = Load(EncodeCmyk(stored, adobe));
        const auto bitmap = Decode(*jpeg);
        for (size_t i = 0; i < patches.size(); ++i) {
            const uint8_t* p = bitmap->ScanLine(8) + 4 * (16 * i + 8);
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(p[2 - ch], patches[i].rgb[ch], 3) << "patch " << i << " channel " << ch;
        }
        ExpectPadBytesSet(*bitmap);
    }
}

// ---------------------------------------------------------------------------------------------
// Failures.

TEST(JpegImageTest, HeaderFailuresCarryLibjpegsCode) {
    const std::vector<uint8_t> bmp = ReadBytes(std::string(VESPLIN_CORPUS_DIR) + "/bmpsuite/g/pal8.bmp");
    std::vector<uint8_t> headerOnly = ReadBytes(kCorpus + "testorig.jpg");
    headerOnly.resize(100);  // inside the quantisation tables, before any scan
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int code;
    };
    for (const Case& c : {Case{"a bitmap", bmp, JERR_NO_SOI},
                          Case{"a 12-bit file", ReadBytes(kCorpus + "monkey12.jpg"), JERR_BAD_PRECISION},
                          Case{"a file cut before its first scan", headerOnly, JERR_NO_IMAGE}}) {
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.what << " loaded";
        } catch (const EJPEG& e) {
            EXPECT_EQ(e.MessageCode(), c.code) << c.what;
            EXPECT_EQ(e.Message(), "JPEG error #" + std::to_string(c.code));
        }
    }
}

TEST(JpegImageTest, EmptyFileLoadsWithNoSizeAndFailsWhenDrawn) {
    TJPEGImage jpeg;
    int changes = 0;
    jpeg.OnChange = [&] { ++changes; };
    jpeg.LoadFromBytes({});
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(jpeg.Width(), 0);
    EXPECT_EQ(jpeg.Height(), 0);
    EXPECT_FALSE(jpeg.Empty());  // so the canvas does draw it
    TBitmap bitmap;
    try {
        bitmap.Canvas().Draw(0, 0, &jpeg);
        ADD_FAILURE() << "an empty JPEG drew";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.MessageCode(), JERR_INPUT_EMPTY);
    }
}

// Offsets of the SOS markers (FF DA) of a file; entropy-coded data never holds FF DA, since an
// FF byte in it is always followed by 00 or a restart marker.
std::vector<size_t> ScanStarts(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) starts.push_back(i);
    return starts;
}

TEST(JpegImageTest, DamageAfterTheHeaderFailsAtDrawAndLeavesTheBitmapUsable) {
    std::vector<uint8_t> bytes = ReadBytes(kData + "testorig_progressive.jpg");
    const std::vector<size_t> scans = ScanStarts(bytes);
    ASSERT_GE(scans.size(), 2u);
    // Second scan: FF DA, length (2), component count Ns (1), Ns selectors (2 each), Ss, Se.
    const size_t ss = scans[1] + 5 + 2 * size_t(bytes[scans[1] + 4]);
    bytes[ss] = 63;  // Ss past Se: a spectral band libjpeg refuses
    bytes[ss + 1] = 1;
    auto jpeg = Load(bytes);  // the header ends at the first scan, so this still loads
    TBitmap bitmap;
    bitmap.SetSize(jpeg->Width(), jpeg->Height());
    try {
        bitmap.Canvas().Draw(0, 0, jpeg.get());
        ADD_FAILURE() << "a damaged progression decoded";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.MessageCode(), JERR_BAD_PROGRESSION);
    }
    for (int y = 0; y < bitmap.Height(); ++y)
        for (size_t i = 0; i < bitmap.BytesPerLine(); ++i)
            ASSERT_EQ(bitmap.ScanLine(y)[i], 0xFF) << "row " << y;
    // The same image decodes again to the same failure: nothing of the first attempt lingers.
    EXPECT_THROW(bitmap.Canvas().Draw(0, 0, jpeg.get()), EJPEG);
}

class JpegLimitsTest : public ::testing::Test {
protected:
    void TearDown() override { SetMaxPicturePixels(0); }
};

TEST_F(JpegLimitsTest, PictureBeyondTheLimitIsRefusedBeforeDecoding) {
    auto jpeg = Load(ReadBytes(kCorpus + "testorig.jpg"));
    SetMaxPicturePixels(227 * 149 - 1);
    TBitmap small;
    small.SetSize(10, 10);
    EXPECT_THROW(small.Canvas().Draw(0, 0, jpeg.get()), EOutOfResources);
    SetMaxPicturePixels(227 * 149);
    EXPECT_NO_THROW(small.Canvas().Draw(0, 0, jpeg.get()));
}

// testorig.jpg with the frame header's height and width set to `side`.
std::vector<uint8_t> WithFrameSide(uint16_t side) {
    std::vector<uint8_t> bytes = ReadBytes(kCorpus + "testorig.jpg");
    for (size_t i = 0; i + 9 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // FF C0, length (2), precision (1), height (2, big-endian), width (2).
            bytes[i + 5] = bytes[i + 7] = uint8_t(side >> 8);
            bytes[i + 6] = bytes[i + 8] = uint8_t(side);
            break;
        }
    return bytes;
}

TEST_F(JpegLimitsTest, HugeFrameLoadsButIsNeverDecoded) {
    // 65,500 is libjpeg's largest side; beyond it libjpeg refuses the header itself.
    auto jpeg = Load(WithFrameSide(65500));
    EXPECT_EQ(jpeg->Width(), 65500);
    EXPECT_EQ(jpeg->Height(), 65500);
    TBitmap small;
    small.SetSize(8, 8);
    EXPECT_THROW(small.Canvas().Draw(0, 0, jpeg.get()), EOutOfResources);
    try {
        Load(WithFrameSide(65501));
        ADD_FAILURE() << "a 65501-pixel side loaded";
    } catch (const EJPEG& e) {
        EXPECT_EQ(e.MessageCode(), JERR_IMAGE_TOO_BIG);
    }
}

// The progressive file with its last scan repeated until it has `total` scans. libjpeg only
// warns about a refinement scan that repeats an earlier one.
std::vector<uint8_t> WithScans(size_t total) {
    const std::vector<uint8_t> bytes = ReadBytes(kData + "testorig_progressive.jpg");
    const std::vector<size_t> scans = ScanStarts(bytes);
    EXPECT_TRUE(bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9);
    const std::vector<uint8_t> last(bytes.begin() + long(scans.back()), bytes.end() - 2);
    std::vector<uint8_t> out(bytes.begin(), bytes.end() - 2);
    for (size_t n = scans.size(); n < total; ++n) out.insert(out.end(), last.begin(), last.end());
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST_F(JpegLimitsTest, ProgressiveScansAreBounded) {
    TBitmap bitmap;
    bitmap.SetSize(227, 149);
    auto atLimit = Load(WithScans(kMaxProgressiveScans));
    EXPECT_NO_THROW(bitmap.Canvas().Draw(0, 0, atLimit.get()));
    auto beyond = Load(WithScans(kMaxProgressiveScans + 1));
    EXPECT_THROW(bitmap.Canvas().Draw(0, 0, beyond.get()), EInvalidGraphic);
}

// Bytes the heap holds for the program (0 under AddressSanitizer, whose leak check at exit
// does this test's part there).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// libjpeg's state lives in the caller's frame of the functions that call setjmp, so after a
// jump back from any depth the outcome, libjpeg's code and its memory (released through that
// state) are all as they were left: each failure repeated many times gives its own failure
// every time and keeps no memory.
TEST(JpegImageTest, EveryJumpBackReportsItsFailureAndReleasesLibjpegsMemory) {
    std::vector<uint8_t> badProgression = ReadBytes(kData + "testorig_progressive.jpg");
    const std::vector<size_t> scans = ScanStarts(badProgression);
    ASSERT_GE(scans.size(), 2u);
    badProgression[scans[1] + 5 + 2 * size_t(badProgression[scans[1] + 4])] = 63;
    const std::vector<uint8_t> bmp = ReadBytes(std::string(VESPLIN_CORPUS_DIR) + "/bmpsuite/g/pal8.bmp");
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string failure;
    };
    auto header = [](std::vector<uint8_t> bytes) { return [bytes] { ReadJpegHeader(bytes); }; };
    auto decode = [](std::vector<uint8_t> bytes) {
        return [bytes] {
            TBitmap bitmap;
            bitmap.SetPixelFormat(pf32bit);
            bitmap.SetSize(227, 149);
            DecodeJpeg(bytes, RowTarget{bitmap.ScanLine(0), bitmap.BytesPerLine(), 227, 149, 4, 0, 0});
        };
    };
    // A file whose reading fails once libjpeg asks for more than its first 4 KiB, inside an APP1
    // segment: the failure leaves libjpeg from its source manager.
    std::vector<uint8_t> withAppSegment = {0xFF, 0xD8, 0xFF, 0xE1, 0xF0, 0x00};
    withAppSegment.resize(100000, 0x20);
    auto fromFile = [](std::vector<uint8_t> bytes) {
        return [bytes] {
            ReadJpegHeader([&bytes](size_t count) {
                if (count > 4096) throw EReadError();
                return std::span<const uint8_t>(bytes).first(std::min(count, bytes.size()));
            });
        };
    };
    const Case cases[] = {
        {"header of a bitmap", header(bmp), "JPEG error #" + std::to_string(JERR_NO_SOI)},
        {"empty data to the decoder", decode({}), "JPEG error #" + std::to_string(JERR_INPUT_EMPTY)},
        {"bad progression, mid-decode", decode(badProgression),
         "JPEG error #" + std::to_string(JERR_BAD_PROGRESSION)},
        {"too many scans, from the progress monitor", decode(WithScans(kMaxProgressiveScans + 1)),
         "JPEG image has more than " + std::to_string(kMaxProgressiveScans) + " scans"},
        {"the file's own failure, from the source", fromFile(withAppSegment), "Stream read error"},
    };
    for (const Case& c : cases) {
        auto failure = [&] {
            try {
                c.run();
            } catch (const Exception& e) {
                return e.Message();
            }
            return std::string("no failure");
        };
        EXPECT_EQ(failure(), c.failure) << c.what;  // the first run warms up what stays
        const size_t before = HeapInUse();
        for (int i = 0; i < 50; ++i) ASSERT_EQ(failure(), c.failure) << c.what << ", run " << i;
        EXPECT_LE(HeapInUse(), before + (size_t{64} << 10)) << c.what;
    }
}

}  // namespace
