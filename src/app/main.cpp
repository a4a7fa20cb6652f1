// The entry point: prepares the application object, creates the main window, runs the event
// loop. A failure that escapes start-up or the run is shown in the failure box, and the program
// then ends with a non-zero status so that a caller does not take it for success.
#include <xcb/xcb.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "picture/picture_kinds.h"
#include "platform/graphics/pixel_memory.h"
#include "platform/widgets/application.h"
#include "ui/vesplin0.h"

namespace {

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// Qt aborts inside its own start-up when it finds no display, so look first. The reason there
// is none, or nothing when one can be reached (or when a platform without a display server,
// such as offscreen, was chosen).
std::optional<std::string> NoDisplayReason() {
    const std::string platform = Set("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
    const bool wantsX = platform.empty() || platform.rfind("xcb", 0) == 0;
    const bool wantsWayland = platform.rfind("wayland", 0) == 0;
    if (!platform.empty() && !wantsX && !wantsWayland) return std::nullopt;
    if (Set("WAYLAND_DISPLAY") && !wantsX) return std::nullopt;
    if (wantsWayland) return "no Wayland display (WAYLAND_DISPLAY is not set)";
    if (!Set("DISPLAY")) {
        if (Set("WAYLAND_DISPLAY")) return std::nullopt;
        return "no display to connect to (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    xcb_disconnect(connection);
    if (failed) return std::string("cannot connect to the X display ") + std::getenv("DISPLAY");
    return std::nullopt;
}

}  // namespace

int main(int, char**) {
    if (const auto reason = NoDisplayReason()) {
        std::fprintf(stderr, "vesplin: %s\n", reason->c_str());
        return kStartupFailureStatus;
    }

    // Before Qt allocates anything: a program kept open all day must not fragment its heap.
    MapLargeBlocksDirectly();

    // The command line is ignored, and Qt must not read options from it either: it is handed
    // the program's name alone.
    const std::string programPath = ProgramFilePath();
    static std::string programName =
        programPath.empty() ? "vesplin" : programPath.substr(programPath.rfind('/') + 1);
    static char* qtArgv[] = {programName.data(), nullptr};
    static int qtArgc = 1;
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
