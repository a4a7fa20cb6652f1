// Test entry: Qt on its offscreen platform, so that tests which draw text or widgets need no
// display. Only the window's tests get Qt Widgets. Qt's own texts (the open dialog's) are in
// the language `--language=LANG` names, as if LANG were the user's, and in English without it,
// whatever the caller's environment says.
#include <gtest/gtest.h>

#include <string_view>

#ifdef VESPLIN_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt takes the user's language from these variables itself (LANGUAGE first, then LC_ALL,
    // LC_MESSAGES, LANG), not from the C library's locale: no locale has to be generated.
    QByteArray language = "C.UTF-8";
    constexpr std::string_view kLanguageOption = "--language=";
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with(kLanguageOption))
            language = argv[i] + kLanguageOption.size();
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) qunsetenv(variable);
    qputenv("LANG", language);
    // The offscreen platform, with the options a test asks for (a screen of a given size).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TestApplication app(qtArgc, argv);
    return RUN_ALL_TESTS();
}
