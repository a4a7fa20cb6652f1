// Test entry: Qt on its offscreen platform, so that tests which draw text or widgets need no
// display. Only the window's tests get Qt Widgets.
#include <gtest/gtest.h>

#ifdef VESPLIN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The offscreen platform, with the options a test asks for (a screen of a given size).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TestApplication app(qtArgc, argv);
    return RUN_ALL_TESTS();
}
