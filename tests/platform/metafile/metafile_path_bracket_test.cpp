// The path bracket: which recorded figures go on from where the path ends and which start anew,
// and the path it hands over for stroking and filling.
#include <gtest/gtest.h>

#include <functional>

#include "platform/metafile/dc/path_bracket.h"

namespace {

using metafile::PathBracket;

QPolygonF Line(QPointF from, QPointF to) {
    return QPolygonF{from, to};
}

// A curve from `from` (the current position) to `to`.
QPainterPath Curve(QPointF from, QPointF to) {
    QPainterPath p(from);
    p.cubicTo(from + QPointF(0, 4), to + QPointF(0, 4), to);
    return p;
}

QPainterPath Box() {
    QPainterPath p;
    p.addRect(20, 20, 8, 8);
    return p;
}

// After a line from (0, 0) to (8, 0), the next record starts at the current position (30, 30),
// which the path does not pass through: a figure that goes on leaves it out and draws from (8, 0).
struct Case {
    const char* name;
    std::function<void(PathBracket&)> between;  // after the first line, before the next record
    std::function<void(PathBracket&)> next;
    int figures;
    QPointF nextStart;  // where the last figure starts
};

const Case kCases[] = {
    {"LineFromTheCurrentPositionGoesOn",
     [](PathBracket&) {},
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), true);
     },
     1,
     {0, 0}},
    {"CurveFromTheCurrentPositionGoesOn",
     [](PathBracket&) {},
     [](PathBracket& p) {
         p.RecordCurves(Curve({30, 30}, {8, 8}), true);
     },
     1,
     {0, 0}},
    {"LineOfItsOwnStartsAnew",
     [](PathBracket&) {},
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), false);
     },
     2,
     {30, 30}},
    {"CurveOfItsOwnStartsAnew",
     [](PathBracket&) {},
     [](PathBracket& p) {
         p.RecordCurves(Curve({30, 30}, {8, 8}), false);
     },
     2,
     {30, 30}},
    {"AfterAMoveStartsAnew",
     [](PathBracket& p) { p.MoveTo(); },
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), true);
     },
     2,
     {30, 30}},
    {"AfterAClosedFigureStartsAnew",
     [](PathBracket& p) { p.CloseFigure(); },
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), true);
     },
     2,
     {30, 30}},
    {"AfterAClosedShapeStartsAnew",
     [](PathBracket& p) { p.Record(Box(), true); },
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), true);
     },
     3,
     {30, 30}},
    {"AfterAnOpenShapeGoesOnFromItsEnd",
     [](PathBracket& p) {
         QPainterPath arc(QPointF(20, 0));
         arc.lineTo(20, 10);
         p.Record(arc, false);
     },
     [](PathBracket& p) {
         p.RecordLines(Line({30, 30}, {8, 8}), true);
     },
     2,
     {20, 0}},
};

class PathBracketFigures : public testing::TestWithParam<Case> {};

TEST_P(PathBracketFigures, StartAnewOrGoOnFromWhereThePathEnds) {
    const Case& c = GetParam();
    PathBracket path;
    path.Begin();
    path.RecordLines(Line({0, 0}, {8, 0}), true);
    c.between(path);
    c.next(path);
    path.End();
    const QList<QPolygonF> figures = path.TakeStroke().toSubpathPolygons();
    ASSERT_EQ(figures.size(), c.figures);
    EXPECT_EQ(figures.back().front(), c.nextStart);
    EXPECT_EQ(figures.back().back(), QPointF(8, 8));
}

INSTANTIATE_TEST_SUITE_P(, PathBracketFigures, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bracket hands its path over once: taken, it is empty. A widened path fills by the
// winding rule whatever rule is asked for, once; Abort drops the path.
TEST(PathBracket, HandsItsPathOverOnceAndFillsAWidenedOneByWinding) {
    PathBracket path;
    path.Begin();
    EXPECT_TRUE(path.IsOpen());
    path.Record(Box(), true);
    path.End();
    EXPECT_FALSE(path.IsOpen());
    metafile::OutputPen pen;
    pen.width = 3;
    path.Widen(pen);
    const QPainterPath widened = path.TakeFill(Qt::OddEvenFill);
    EXPECT_EQ(widened.fillRule(), Qt::WindingFill);
    EXPECT_TRUE(widened.boundingRect().contains(QRectF(20, 20, 8, 8)));
    EXPECT_TRUE(path.TakeStroke().isEmpty());

    path.Begin();
    path.Record(Box(), true);
    path.End();
    EXPECT_EQ(path.TakeFill(Qt::OddEvenFill).fillRule(), Qt::OddEvenFill);

    path.Begin();
    path.Record(Box(), true);
    path.Abort();
    EXPECT_FALSE(path.IsOpen());
    EXPECT_TRUE(path.TakeFill(Qt::WindingFill).isEmpty());
}

}  // namespace
