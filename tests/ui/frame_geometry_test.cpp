// The window's outer rectangle in device pixels at each scale, and the client size that a
// window manager's frame, given in device pixels, leaves inside it.
#include "platform/widgets/frame_geometry.h"

#include <gtest/gtest.h>

namespace {

const QRect kDesignOuter(183, 133, 697, 495);

struct ScaleCase {
    qreal ratio;
    QMargins frame;  // left, top, right, bottom as a window manager announces them
    QRect outer;     // device pixels
    QSize client;    // device pixels
};

class FrameAtScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(FrameAtScaleTest, OuterRectangleIsTheDesignOneScaledAndTheFrameComesOffInDevicePixels) {
    const ScaleCase& c = GetParam();
    const QRect outer = ToDevicePixels(kDesignOuter, c.ratio);
    EXPECT_EQ(outer, c.outer);
    EXPECT_EQ(outer.size().shrunkBy(c.frame), c.client);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, FrameAtScaleTest,
    ::testing::Values(
        // openbox's frame at 1x and at 2x: an odd share of the outer size at 2x, which logical
        // pixels (two device pixels each) could not give.
        ScaleCase{1, QMargins(1, 20, 1, 5), QRect(183, 133, 697, 495), QSize(695, 470)},
        ScaleCase{2, QMargins(1, 20, 1, 5), QRect(366, 266, 1394, 990), QSize(1392, 965)},
        // icewm's
        ScaleCase{2, QMargins(5, 24, 5, 5), QRect(366, 266, 1394, 990), QSize(1384, 961)},
        // A fractional scale rounds each of place and size to the nearest pixel.
        ScaleCase{1.5, QMargins(1, 20, 1, 5), QRect(275, 200, 1046, 743), QSize(1044, 718)},
        // No window manager: no frame.
        ScaleCase{3, QMargins(), QRect(549, 399, 2091, 1485), QSize(2091, 1485)}));

TEST(FrameGeometryTest, LogicalFrameMarginsAndBackToLogicalPixels) {
    EXPECT_EQ(ToDevicePixels(QMargins(3, 27, 3, 6), 2), QMargins(6, 54, 6, 12));
    EXPECT_EQ(ToLogicalPixels(QSize(1392, 965), 2), QSize(696, 483));
    EXPECT_EQ(ToLogicalPixels(QPoint(367, 286), 2), QPoint(184, 143));
    EXPECT_EQ(ToLogicalPixels(QSize(697, 495), 1), QSize(697, 495));
}

}  // namespace
