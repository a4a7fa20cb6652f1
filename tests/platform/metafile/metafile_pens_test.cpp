// Dashed one-pixel pens and box outlines against the reference player's own renderings of the
// same hand-made files (tests/data/metafile_pens: make_files.py writes them, README.md says how
// the renderings were made), pixel for pixel.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/metafile/support/render.h"

namespace {

const std::string kDir = std::string(VESPLIN_TESTDATA_DIR) + "/metafile_pens/";
constexpr QRgb kWhite = 0xFFFFFFFF;

QImage Play(const std::string& name) {
    std::ifstream in(kDir + name, std::ios::binary);
    return mftest::RenderImage(std::vector<uint8_t>{std::istreambuf_iterator<char>(in), {}});
}

// reference/NAME_EXT.gdi.png
QImage Reference(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string png =
        kDir + "reference/" + name.substr(0, dot) + "_" + name.substr(dot + 1) + ".gdi.png";
    return QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
}

// The pixels of `area` where the two pictures differ, listed for the failure message.
std::string Differences(const QImage& ours, const QImage& reference, const QRect& area) {
    std::string list;
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (ours.pixel(x, y) == reference.pixel(x, y)) continue;
            if (++count <= 12) list += " " + std::to_string(x) + "," + std::to_string(y);
        }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + list;
}

std::vector<QPoint> Inked(const QImage& image, const QRect& area) {
    std::vector<QPoint> inked;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != kWhite) inked.emplace_back(x, y);
    return inked;
}

// ---- Dashed one-pixel pens ----

// Every file draws the same shapes (make_files.py, dashed_shapes): separate line records
// continuing one another, lines in each direction, a polyline, two figures of one record, a
// polyline from the current position, boxes given from either corner, ellipses, round boxes and,
// in the enhanced format, two curves. The pen is a plain pen of width 0 or 1, or an extended
// cosmetic pen; a plain pen given PS_ALTERNATE draws solid.
const char* const kDashedFiles[] = {
    "dash_dash_pen0.emf",          "dash_dash_pen1.emf",        "dash_dash_cosmetic.emf",
    "dash_dash_pen0.wmf",          "dash_dot_pen0.emf",         "dash_dot_pen1.emf",
    "dash_dot_cosmetic.emf",       "dash_dot_pen0.wmf",         "dash_dashdot_pen0.emf",
    "dash_dashdot_pen1.emf",       "dash_dashdot_cosmetic.emf", "dash_dashdot_pen0.wmf",
    "dash_dashdotdot_pen0.emf",    "dash_dashdotdot_pen1.emf",  "dash_dashdotdot_cosmetic.emf",
    "dash_dashdotdot_pen0.wmf",    "dash_alternate_pen0.emf",   "dash_alternate_pen1.emf",
    "dash_alternate_cosmetic.emf", "dash_alternate_pen0.wmf",
};

// Each arc of make_files.py (ARCS: boxes of even and odd sides, radials in every quarter) drawn as
// an arc, a chord and a pie, filled green, under a one-pixel solid or dashed pen. A Windows
// metafile's (the compatible graphics mode) lose their box's last column and row. Angle arcs
// (ANGLE_ARCS: sweeps of part of a turn either way, of one turn and of two) are ArcTo's. Drawn
// upside down in a Windows metafile, the arcs keep their direction on the output and their box
// loses the row at its logical bottom, now the top.
const char* const kArcFiles[] = {"arcs_thin.emf",   "arcs_thin.wmf",       "arcs_dash.emf",
                                 "arcs_dash.wmf",   "angle_arcs_thin.emf", "angle_arcs_dash.emf",
                                 "arcs_flipped.wmf"};

class OnePixelPen : public ::testing::TestWithParam<const char*> {};

// The curves are flattened into polylines as the player flattens them, in logical units, and
// then dashed as any polyline; arcs are the polylines through the ellipse's pixels.
TEST_P(OnePixelPen, DrawsTheReferencePlayersPixels) {
    const std::string name = GetParam();
    const QImage ours = Play(name), reference = Reference(name);
    ASSERT_FALSE(reference.isNull()) << name;
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_EQ(Differences(ours, reference, ours.rect()), "");
}

INSTANTIATE_TEST_SUITE_P(Dashes, OnePixelPen, ::testing::ValuesIn(kDashedFiles));
INSTANTIATE_TEST_SUITE_P(Arcs, OnePixelPen, ::testing::ValuesIn(kArcFiles));

// ---- Box outlines ----

// Rectangles and round boxes given from either corner (make_files.py, box_shapes), in rows by
// pen: one pixel, three pixels, one-pixel dashes, none; hollow on the left, filled on the right.
// An enhanced metafile's outlines keep the box's right and bottom edges, a Windows metafile's
// (the compatible graphics mode) lose them, and with them a column and a row of the fill.
class BoxEdges : public ::testing::TestWithParam<const char*> {};

TEST_P(BoxEdges, AreWhereTheReferencePlayerPutsThem) {
    const std::string name = GetParam();
    const QImage ours = Play(name), reference = Reference(name);
    ASSERT_FALSE(reference.isNull()) << name;
    ASSERT_EQ(ours.size(), reference.size());
    // The one-pixel, dashed and pen-less rows pixel for pixel (the dashes' gaps in the opaque
    // background mode show the background over the fill).
    for (const int top : {0, 44, 66})
        EXPECT_EQ(Differences(ours, reference, QRect(0, top, ours.width(), 22)), "") << "row at " << top;
    // The three-pixel outlines' joins are the pen's shape; their extent and the fill's inside
    // them are the edges'.
    const struct {
        int left, right;  // of the box, from its column's start
    } kBoxes[] = {{0, 20}, {27, 47}, {54, 78}, {84, 108}};
    for (const int column : {4, 124})
        for (const auto& box : kBoxes) {
            const QRect cell(QPoint(column + box.left - 2, 22), QPoint(column + box.right + 2, 43));
            const int x = cell.x();
            for (const QRgb colour : {qRgb(0, 0, 255), qRgb(0, 128, 0)}) {
                const auto bounds = [&](const QImage& image) {
                    QRect b;
                    for (const QPoint& p : Inked(image, cell))
                        if (image.pixel(p) == colour) b |= QRect(p, QSize(1, 1));
                    return b;
                };
                EXPECT_EQ(bounds(ours), bounds(reference))
                    << "cell at " << x << ", colour " << std::hex << colour;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Files, BoxEdges, ::testing::Values("box.emf", "box.wmf"));

}  // namespace
