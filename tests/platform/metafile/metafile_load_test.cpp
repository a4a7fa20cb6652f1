// Loading metafiles: the content decides the format, the size follows one rounding rule, and
// every failure gives its message with the old picture kept.
#include <gtest/gtest.h>

#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/metafile.h"
#include "platform/graphics/picture.h"
#include "support/metafile_builder.h"

namespace {

using namespace mftest;

const std::string kData = std::string(VESPLIN_TESTDATA_DIR) + "/metafile/";

struct BrokenFile {
    const char* name;
    const char* message;  // empty: loads
};

const BrokenFile kFiles[] = {
    {"emf_named_wmf.wmf", ""},
    {"emf_length_past_end.emf", "Stream read error"},
    {"emf_length_below_header.emf", "Metafile is not valid"},
    {"emf_too_short.emf", "Metafile is not valid"},
    {"wmf_bad_checksum.wmf", "Metafile is not valid"},
    {"wmf_no_placeable_key.wmf", "Metafile is not valid"},
    {"wmf_zero_units_per_inch.wmf", "Metafile is not valid"},
    {"empty.wmf", "Metafile is not valid"},
};

class MetafileFile : public ::testing::TestWithParam<BrokenFile> {};

// Through the picture, as File > Load reads: a failure leaves the picture's graphic as it was.
TEST_P(MetafileFile, LoadsOrFailsWithItsMessageKeepingTheOldPicture) {
    // This program has no registry of its own; the metafile kinds are registered as the
    // program registers them, unless something already did.
    for (auto [ext, description] : {std::pair{"wmf", "Metafiles"}, std::pair{"emf", "Enhanced Metafiles"}})
        if (!FindFileFormat(ext))
            RegisterFileFormat(
                {ext, description, [] { return std::unique_ptr<TGraphic>(std::make_unique<TMetafile>()); }});
    TPicture picture;
    picture.LoadFromFile(kData + "emf_named_wmf.wmf");
    const TGraphic* before = picture.Graphic();
    ASSERT_NE(before, nullptr);
    const BrokenFile& f = GetParam();
    if (!*f.message) {
        picture.LoadFromFile(kData + f.name);
        EXPECT_EQ(picture.Width(), 48);
        EXPECT_EQ(picture.Height(), 48);
        return;
    }
    try {
        picture.LoadFromFile(kData + f.name);
        FAIL() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), f.message);
    }
    EXPECT_EQ(picture.Graphic(), before);
    EXPECT_EQ(picture.Width(), 48);
}

INSTANTIATE_TEST_SUITE_P(Data, MetafileFile, ::testing::ValuesIn(kFiles), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The failure types, not only their texts, since callers may tell them apart.
TEST(MetafileLoad, EndingBeforeTheLengthIsAReadErrorAndBadDataAnInvalidGraphic) {
    auto bytes = EmfBuilder().Build();
    TMetafile mf;
    EXPECT_THROW(mf.LoadFromBytes(std::vector<uint8_t>(bytes.begin(), bytes.end() - 4)), EReadError);
    EXPECT_THROW(mf.LoadFromBytes(WmfBuilder().Build(false)), EInvalidGraphic);
    EXPECT_TRUE(mf.Empty());
}

// Sizes are the extent at 96 per inch rounded to the nearest pixel, halves away from zero.
struct SizeCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int width, height;
};

std::vector<SizeCase> SizeCases() {
    return {
        // EMF frames in 0.01 mm: 1283 is 48.49 pixels, 1284 is 48.53.
        {"EmfFrameRoundsDown", EmfBuilder().Frame(1283, 2540).Build(), 48, 96},
        {"EmfFrameRoundsUp", EmfBuilder().Frame(1284, 2540).Build(), 49, 96},
        // An empty frame: the bounds (inclusive pixels 0..47) decide.
        {"EmfEmptyFrameTakesBounds", EmfBuilder().Frame(-1, -1).Build(), 48, 48},
        // WMF at 192 units per inch: 1 unit is half a pixel, 5 are two and a half.
        {"WmfHalfRoundsAwayFromZero", WmfBuilder(1, 5, 192).Build(), 1, 3},
        {"WmfAt1200PerInch", WmfBuilder(4999, 3749, 1200).Build(), 400, 300},
    };
}

TEST(MetafileSize, RoundsToTheNearestPixelHalvesAwayFromZero) {
    for (const SizeCase& c : SizeCases()) {
        TMetafile mf;
        mf.LoadFromBytes(c.bytes);
        EXPECT_EQ(mf.Width(), c.width) << c.name;
        EXPECT_EQ(mf.Height(), c.height) << c.name;
    }
}

// The picture is played scaled to the whole rectangle it is drawn into, white elsewhere.
TEST(MetafileDraw, ScalesToTheTargetAndLeavesTheRestWhite) {
    auto bytes = EmfBuilder()
                     .Brush(1, 0, 0xFF0000)
                     .Select(1)
                     .Pen(2, 5, 0, 0)
                     .Select(2)
                     .Rectangle(24, 24, 48, 48)
                     .Build();
    TMetafile mf;
    mf.LoadFromBytes(bytes);
    TBitmap bitmap;
    bitmap.SetSize(96, 96);
    mf.Draw(bitmap.Canvas(), TRect{0, 0, 96, 96});
    auto at = [&](int x, int y) {
        const uint8_t* p = bitmap.ScanLine(y) + 4 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(at(47, 47), 0xFFFFFFu);
    EXPECT_EQ(at(48, 48), 0x0000FFu);
    EXPECT_EQ(at(95, 95), 0x0000FFu);
    EXPECT_EQ(at(95, 40), 0xFFFFFFu);
    EXPECT_EQ(bitmap.ScanLine(50)[4 * 50 + 3], 0xFF);  // the unused byte stays 0xFF
}

}  // namespace
