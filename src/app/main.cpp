// The entry point: prepares the application object, creates the main window, runs the event
// loop. A failure that escapes start-up or the run is shown in the failure box, and the program
// then ends with a non-zero status so that a caller does not take it for success.
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdlib>
#include <iostream>
#include <string>

#include "picture/picture_kinds.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/widgets/application.h"
#include "ui/vesplin0.h"

namespace {

// The variable's value; empty when it is not set.
std::string Get(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

bool Set(const char* variable) {
    return !Get(variable).empty();
}

bool XDisplayAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

// The platform Qt starts on, or why there is none. Qt aborts inside its own start-up when it
// finds no display, so this looks first.
struct DisplayChoice {
    std::string platform;  // empty: the one Qt was told to use
    std::string failure;   // why no display can be reached; empty when one can
};

DisplayChoice ChooseDisplay() {
    const std::string asked = Get("QT_QPA_PLATFORM");
    if (!asked.empty()) {
        // Told which platform to use: only check that its display can be reached.
        if (asked.rfind("wayland", 0) == 0 && !Set("WAYLAND_DISPLAY"))
            return {"", "no Wayland display (WAYLAND_DISPLAY is not set)"};
        if (asked.rfind("xcb", 0) == 0 && !(Set("DISPLAY") && XDisplayAnswers()))
            return {"", std::string("cannot connect to the X display ") +
                            (Set("DISPLAY") ? Get("DISPLAY") : "(DISPLAY is not set)")};
        return {"", ""};
    }
    // X first, XWayland included: there the window takes its place on the screen and its outer
    // size with the window manager's frame. A Wayland window can do neither (the compositor
    // places it, and it draws its frame itself), so Wayland is used only when no X display
    // answers.
    if (Set("DISPLAY") && XDisplayAnswers()) return {"xcb", ""};
    if (Set("WAYLAND_DISPLAY")) return {"wayland", ""};
    if (Set("DISPLAY")) return {"", "cannot connect to the X display " + Get("DISPLAY")};
    return {"", "no display to connect to (neither DISPLAY nor WAYLAND_DISPLAY is set)"};
}

}  // namespace

int main() {
    static DisplayChoice display = ChooseDisplay();
    if (!display.failure.empty()) {
        std::cerr << "vesplin: " << display.failure << '\n';
        return kStartupFailureStatus;
    }

    // Before Qt allocates anything: a program kept open all day must not fragment its heap.
    MapLargeBlocksDirectly();

    // The command line is ignored, and Qt must not read options from it either: it is handed
    // the program's name alone, and the platform when the program chose one.
    const std::string programPath = ProgramFilePath();
    static std::string programName =
        programPath.empty() ? "vesplin" : programPath.substr(programPath.rfind('/') + 1);
    static std::string platformOption = "-platform";
    static char* qtArgv[] = {programName.data(), nullptr, nullptr, nullptr};
    static int qtArgc = 1;
    if (!display.platform.empty()) {
        qtArgv[qtArgc++] = platformOption.data();
        qtArgv[qtArgc++] = display.platform.data();
    }
    // Other screen densities scale by whole factors only, so pictures stay pixel for pixel.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication qt(qtArgc, qtArgv);

    TApplication application(TitleFromProgramPath(programPath.empty() ? "vesplin" : programPath));
    RegisterPictureKinds();
    return application.RunProtected([] {
        Application->Initialize();
        Application->CreateForm(Form1);
        Application->Run();
    });
}
