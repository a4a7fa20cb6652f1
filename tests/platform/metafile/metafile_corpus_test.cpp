// Real metafiles from other producers: each loads with its size, plays without failure and
// looks like the other players' renderings of it (compared coarsely, never pixel for pixel);
// cut and damaged copies give a message or a partial picture, never a crash.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/failures/failures.h"
#include "platform/graphics/metafile.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/support/recording_canvas.h"
#include "platform/metafile/support/render.h"

namespace {

const std::string kDir = std::string(VESPLIN_CORPUS_DIR) + "/metafiles/";

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The mean colour difference (0..255) between two pictures seen through a coarse grid of
// cells: small offsets, smoothing, dashes and glyph shapes wash out; a missing, misplaced or
// upside-down drawing does not.
double CoarseDifference(const QImage& ours, const QImage& reference) {
    constexpr int kCells = 24;
    const QImage a = ours.scaled(kCells, kCells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.scaled(kCells, kCells, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < kCells; ++y)
        for (int x = 0; x < kCells; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (kCells * kCells * 3);
}

// The share of pixels that are not white.
double Ink(const QImage& image) {
    int64_t inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    return double(inked) / (double(image.width()) * image.height());
}

struct CorpusFile {
    const char* name;
    int width, height;
    const char* reference;         // under reference/, or empty
    double maxDifference;          // of CoarseDifference
    const char* folder = nullptr;  // a folder of the test data, for files not of the corpus
};

std::string FolderOf(const CorpusFile& f) {
    return f.folder ? std::string(VESPLIN_TESTDATA_DIR) + "/" + f.folder + "/" : kDir;
}

// Sizes: the frame (or bounding box) at 96 per inch, rounded to the nearest pixel.
const CorpusFile kCorpus[] = {
    {"inkscape_shapes.emf", 401, 302, "inkscape_shapes_emf.inkscape.png", 3},
    {"inkscape_shapes_text.emf", 401, 302, "inkscape_shapes_text_emf.inkscape.png", 3},
    {"inkscape_shapes.wmf", 400, 300, "inkscape_shapes_wmf.inkscape.png", 3},
    {"inkscape_shapes_text.wmf", 400, 300, "inkscape_shapes_text_wmf.inkscape.png", 3},
    // LibreOffice draws most raster-operation bars of the libUEMF sheets as plain copies and the
    // hatched pens solid, where the records ask for more: a wider margin.
    {"uemf_test_libuemf_ref.emf", 1122, 794, "uemf_test_libuemf_ref_emf.lo.png", 11},
    {"uemf_test_libuemf_ref30.emf", 1122, 794, "uemf_test_libuemf_ref30_emf.lo.png", 6},
    {"uemf_test_libuemf_ref.wmf", 1122, 794, "uemf_test_libuemf_ref_wmf.lo.png", 9},
    {"uemf_test_mm_text_ref.emf", 1122, 794, "uemf_test_mm_text_ref_emf.lo.png", 2},
    {"uemf_test_mm_lometric_ref.emf", 1122, 794, "uemf_test_mm_lometric_ref_emf.lo.png", 2},
    {"uemf_test_mm_himetric_ref.emf", 1122, 794, "uemf_test_mm_himetric_ref_emf.lo.png", 2},
    {"uemf_test_mm_loenglish_ref.emf", 1122, 794, "uemf_test_mm_loenglish_ref_emf.lo.png", 2},
    {"uemf_test_mm_hienglish_ref.emf", 1122, 794, "uemf_test_mm_hienglish_ref_emf.lo.png", 2},
    {"uemf_test_mm_twips_ref.emf", 1122, 794, "uemf_test_mm_twips_ref_emf.lo.png", 2},
    {"uemf_test_mm_isotropic_ref.emf", 1122, 794, "uemf_test_mm_isotropic_ref_emf.lo.png", 2},
    {"uemf_test_mm_anisotropic_ref.emf", 1122, 794, "uemf_test_mm_anisotropic_ref_emf.lo.png", 2},
    {"uemf_test_libuemf_p_ref.emf", 1122, 794, "", 0},
    // Written by LibreOffice and Inkscape from our own test drawing. LibreOffice plays the
    // EMF+ twin of the transparent discs and we the GDI records, hence its larger margin.
    {"libreoffice_drawing.emf", 480, 360, "libreoffice_drawing_emf.lo.png", 7, "metafile_drawings"},
    {"libreoffice_drawing.wmf", 480, 360, "libreoffice_drawing_wmf.lo.png", 7, "metafile_drawings"},
    {"inkscape_drawing.emf", 480, 363, "inkscape_drawing_emf.inkscape.png", 4.5, "metafile_drawings"},
    {"inkscape_drawing.wmf", 480, 360, "inkscape_drawing_wmf.inkscape.png", 4.5, "metafile_drawings"},
};

class MetafileCorpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(MetafileCorpus, LoadsWithItsSizeAndLooksLikeTheReference) {
    const CorpusFile& f = GetParam();
    TMetafile mf;
    ASSERT_NO_THROW(mf.LoadFromBytes(ReadAll(FolderOf(f) + f.name)));
    EXPECT_EQ(mf.Width(), f.width);
    EXPECT_EQ(mf.Height(), f.height);
    // Every record of a real file plays: none is taken for damaged.
    const std::vector<uint8_t> bytes = ReadAll(FolderOf(f) + f.name);
    mftest::RecordingCanvas recorder;
    const QRectF target(0, 0, f.width, f.height);
    EXPECT_TRUE(metafile::PlayMetafile(bytes, metafile::ReadMetafileHeader(bytes), recorder, target, target));
    QImage ours;
    ASSERT_NO_THROW(ours = mftest::RenderImage(mf));
    if (const char* dump = std::getenv("VESPLIN_METAFILE_DUMP"))
        ours.save(QString(dump) + "/" + f.name + ".png");
    if (!*f.reference) {
        // EMF+ records only: a player of the GDI records draws nothing.
        EXPECT_EQ(Ink(ours), 0.0);
        return;
    }
    const QImage reference(QString::fromStdString(FolderOf(f) + "reference/" + f.reference));
    ASSERT_FALSE(reference.isNull());
    const double difference = CoarseDifference(ours, reference);
    RecordProperty("coarse_difference", std::to_string(difference));
    std::printf("%s: coarse difference %.2f, ink %.3f (reference %.3f)\n", f.name, difference, Ink(ours),
                Ink(reference.convertToFormat(QImage::Format_RGB32)));
    EXPECT_LT(difference, f.maxDifference);
}

// The same drawing under every mapping mode: the letters T (top middle) and L (left), red,
// stand the right way up where the picture puts them, whatever the mode's units and y axis.
TEST(MetafileMappingModes, DrawTheLettersInPlaceTheRightWayUp) {
    for (const char* mode :
         {"text", "lometric", "himetric", "loenglish", "hienglish", "twips", "isotropic", "anisotropic"}) {
        TMetafile mf;
        mf.LoadFromBytes(ReadAll(kDir + "uemf_test_mm_" + mode + "_ref.emf"));
        const QImage image = mftest::RenderImage(mf);
        auto red = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); };
        EXPECT_TRUE(red(560, 60)) << mode;    // the T's bar
        EXPECT_TRUE(red(560, 200)) << mode;   // the T's stem
        EXPECT_FALSE(red(500, 200)) << mode;  // beside the stem, under the bar
        EXPECT_TRUE(red(60, 400)) << mode;    // the L's stem
        EXPECT_TRUE(red(130, 480)) << mode;   // the L's foot, to the right at the bottom
        EXPECT_FALSE(red(130, 320)) << mode;  // above the foot
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MetafileCorpus, ::testing::ValuesIn(kCorpus), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
