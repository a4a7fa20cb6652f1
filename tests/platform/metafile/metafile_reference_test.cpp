// Every metafile of the real-world corpus against its stored reference rendering (mostly the
// system's own player, run under Wine): it plays without failure, is not blank where the
// reference draws, and differs from the reference by no more than the difference recorded for
// it plus 0.5, both over the whole picture and over the pixels that are not white. A change that
// makes any file worse fails here. The files, references and recorded differences are listed
// in tests/data/corpus/metafiles/references.tsv (tests/data/corpus/README.md).
#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "metafile_render/picture_difference.h"
#include "platform/metafile/metafile_reader.h"
#include "platform/metafile/support/recording_canvas.h"
#include "platform/metafile/support/render.h"

namespace {

constexpr double kSlack = 0.5;  // over the recorded difference
constexpr double kBlank = 0.001, kDrawn = 0.01;

struct ReferencedFile {
    std::string path;       // under tests/data
    std::string reference;  // "gdi", "lo" or "none"
    double whole = 0, ink = 0;
};

std::string DataDir() {
    return VESPLIN_TESTDATA_DIR;
}

// references.tsv: path, producer, reference, whole, ink, note; '#' starts a comment line.
std::vector<ReferencedFile> LoadManifest() {
    std::vector<ReferencedFile> files;
    std::ifstream in(DataDir() + "/corpus/metafiles/references.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        std::stringstream fields(line);
        for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
        if (cells.size() < 5) continue;
        ReferencedFile f{cells[0], cells[2]};
        if (f.reference != "none") {
            f.whole = std::stod(cells[3]);
            f.ink = std::stod(cells[4]);
        }
        files.push_back(f);
    }
    return files;
}

// Test names and failures show the file.
void PrintTo(const ReferencedFile& f, std::ostream* os) {
    *os << f.path;
}

const std::vector<ReferencedFile>& Manifest() {
    static const std::vector<ReferencedFile> files = LoadManifest();
    return files;
}

std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// reference/NAME_EXT.WHO.png beside the metafile.
std::string ReferencePath(const ReferencedFile& f) {
    const size_t slash = f.path.rfind('/'), dot = f.path.rfind('.');
    return DataDir() + "/" + f.path.substr(0, slash) + "/reference/" +
           f.path.substr(slash + 1, dot - slash - 1) + "_" + f.path.substr(dot + 1) + "." + f.reference +
           ".png";
}

class MetafileReference : public ::testing::TestWithParam<ReferencedFile> {};

TEST(MetafileReferenceList, NamesFilesThatExist) {
    ASSERT_FALSE(Manifest().empty()) << "references.tsv not read";
    for (const ReferencedFile& f : Manifest()) {
        EXPECT_FALSE(ReadAll(DataDir() + "/" + f.path).empty()) << f.path;
        if (f.reference != "none") {
            EXPECT_FALSE(QImage(QString::fromStdString(ReferencePath(f))).isNull()) << f.path;
        }
    }
}

// Every record of a real file plays: none is taken for damaged, no limit is reached.
TEST_P(MetafileReference, PlaysWithoutFailure) {
    const ReferencedFile& f = GetParam();
    const std::vector<uint8_t> bytes = ReadAll(DataDir() + "/" + f.path);
    metafile::MetafileInfo info;
    ASSERT_NO_THROW(info = metafile::ReadMetafileHeader(bytes));
    mftest::RecordingCanvas recorder;
    const QRectF target(0, 0, info.width, info.height);
    EXPECT_TRUE(metafile::PlayMetafile(bytes, info, recorder, target, target));
}

#ifndef VESPLIN_SANITIZED_TESTS
// The comparison plays each file whole at its size; the sanitized build, ten times slower, keeps
// to the playing above.
TEST_P(MetafileReference, StaysWithinItsDifferenceToTheReference) {
    const ReferencedFile& f = GetParam();
    if (f.reference == "none") GTEST_SKIP() << "no reference: see references.tsv";
    QImage ours;
    ASSERT_NO_THROW(ours = mftest::RenderImage(ReadAll(DataDir() + "/" + f.path)));
    const QImage reference(QString::fromStdString(ReferencePath(f)));
    ASSERT_FALSE(reference.isNull()) << ReferencePath(f);
    if (f.reference == "gdi") {
        // The system's player was given the picture's size from the same header fields.
        EXPECT_EQ(ours.size(), reference.size());
    }
    const metafile_compare::Difference d = metafile_compare::Compare(ours, reference);
    RecordProperty("whole", std::to_string(d.whole));
    RecordProperty("ink", std::to_string(d.ink));
    std::printf("%s: whole %.2f (recorded %.2f), ink %.2f (recorded %.2f), non-white %.4f (reference %.4f)\n",
                f.path.c_str(), d.whole, f.whole, d.ink, f.ink, d.oursInk, d.referenceInk);
    if (d.referenceInk >= kDrawn) {
        EXPECT_GE(d.oursInk, kBlank) << "blank where the reference draws";
    }
    EXPECT_LE(d.whole, f.whole + kSlack);
    EXPECT_LE(d.ink, f.ink + kSlack);
}
#endif

#ifndef VESPLIN_SANITIZED_TESTS
// Frames of 400 × 300 pixels at the origin, 50 pixels from it and 4 m from it, on two screens
// whose millimetres are their micrometres rounded up one way and down the other
// (tests/data/metafile_gdi/README.md). Squares of 16 device pixels in two colours cover each,
// so the column where the colour changes along the middle row, and the row along the middle
// column, show where the frame's device pixels landed: each must be where the system's player
// put it, and the whole picture within 1 of its rendering.
class MetafileFrame : public ::testing::TestWithParam<const char*> {};

std::vector<int> ColourChanges(const QImage& image, bool alongRow) {
    std::vector<int> at;
    const int n = alongRow ? image.width() : image.height();
    auto pixel = [&](int i) {
        return alongRow ? image.pixel(i, image.height() / 2) : image.pixel(image.width() / 2, i);
    };
    for (int i = 1; i < n; ++i)
        if (pixel(i) != pixel(i - 1)) at.push_back(i);
    return at;
}

TEST_P(MetafileFrame, LandsWhereTheSystemsPlayerPutsIt) {
    const std::string name = GetParam();
    QImage ours;
    ASSERT_NO_THROW(ours = mftest::RenderImage(ReadAll(DataDir() + "/metafile_gdi/" + name + ".emf")));
    const QImage reference(
        QString::fromStdString(DataDir() + "/metafile_gdi/reference/" + name + "_emf.gdi.png"));
    ASSERT_FALSE(reference.isNull()) << name;
    ASSERT_EQ(ours.size(), reference.size());
    const QImage gdi = reference.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(ColourChanges(ours, true), ColourChanges(gdi, true)) << "columns";
    EXPECT_EQ(ColourChanges(ours, false), ColourChanges(gdi, false)) << "rows";
    EXPECT_LE(metafile_compare::Compare(ours, gdi).whole, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Crafted, MetafileFrame,
                         ::testing::Values("frame_origin_wide", "frame_origin_full_hd", "frame_50px_wide",
                                           "frame_50px_full_hd", "frame_4m_wide", "frame_4m_full_hd"),
                         [](const auto& info) { return std::string(info.param); });
#endif

std::string TestName(const ::testing::TestParamInfo<ReferencedFile>& info) {
    std::string n = info.param.path.substr(info.param.path.rfind('/') + 1);
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Corpus, MetafileReference, ::testing::ValuesIn(Manifest()), TestName);

}  // namespace
