#include "platform/widgets/application.h"

#include <cxxabi.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QPalette>
#include <QProxyStyle>
#include <QSettings>
#include <QStyleFactory>
#include <QWidget>
#include <cstdlib>
#include <typeinfo>

TApplication* Application = nullptr;

// ---- Busy cursor ----

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}

// ---- Texts ----

std::string FailureBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
        return message + '.';
    return message;
}

QString TitleFromProgramPath(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    name = name.substr(0, name.find('.'));
    const QString decoded = QFile::decodeName(QByteArray::fromStdString(name));
    if (decoded.isEmpty()) return decoded;
    // The first character (a surrogate pair counts as one) stays as it is.
    const qsizetype first = decoded[0].isHighSurrogate() && decoded.size() > 1 ? 2 : 1;
    return decoded.left(first) + decoded.mid(first).toLower();
}

std::string ProgramFilePath() {
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) return {};
    path.resize(size_t(n));
    return path;
}

std::string ExternalExceptionText() {
    // The kind of a failure that is not one of ours is the only thing that identifies it.
    std::string kind = "unknown";
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
        kind = status == 0 && demangled ? demangled : type->name();
        std::free(demangled);
    }
    return "External exception " + kind;
}

// ---- Look ----

namespace {

// Fusion everywhere, with Alt alone reaching the menu bar as it does on Windows.
class WindowStyle : public QProxyStyle {
public:
    WindowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPalette ButtonFacePalette() {
    QPalette palette = QApplication::style()->standardPalette();
    const QColor face(kButtonFaceGrey, kButtonFaceGrey, kButtonFaceGrey);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, face);
        palette.setColor(group, QPalette::Button, face);
    }
    palette.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::black);
    return palette;
}

}  // namespace

TApplication::TApplication(QString title) : title_(std::move(title)) {
    // The program keeps no settings. Qt's file dialog writes its history and last folder on
    // its own; pointing the user's settings at a path under which no file can exist makes
    // those writes fail silently and leaves nothing to read back.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));

    QApplication::setStyle(new WindowStyle);
    QApplication::setPalette(ButtonFacePalette());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
    // The program's "MAINICON" resource, when it is linked in.
    QIcon icon;
    for (const char* size : {"48", "128"}) {
        const QString file = QStringLiteral(":/vesplin/MAINICON-%1.png").arg(QLatin1String(size));
        if (QFile::exists(file)) icon.addFile(file);
    }
    QApplication::setWindowIcon(icon);
    // Closing the main window ends the program through Terminate, not because the last window
    // happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    Application = this;
}

TApplication::~TApplication() {
    forms_.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::Adopt(std::unique_ptr<TForm> form) {
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run() {
    if (!mainForm_) return;
    // The window starts in the normal state: no show request reaches a program here.
    mainForm_->showNormal();
    if (terminated_) return;
    QApplication::exec();
}

void TApplication::Terminate() {
    terminated_ = true;
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TApplication::HandleException(std::exception_ptr failure) noexcept {
    try {
        if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
        try {
            std::rethrow_exception(failure);
        } catch (const EAbort&) {
        } catch (const Exception& e) {
            ShowException(e);
        } catch (...) {
            ShowException(Exception(ExternalExceptionText()));
        }
    } catch (...) {
        // Showing the box itself failed (no memory, say): nothing more can be reported.
    }
}

void TApplication::ShowException(const Exception& failure) {
    const QString text = QString::fromUtf8(FailureBoxText(failure.Message()));
    if (presenter_) {
        presenter_(title_, text);
        return;
    }
    QWidget* owner = QApplication::activeWindow();
    if (!owner) owner = mainForm_;
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // a file name in the text is shown as written
    box.setWindowModality(Qt::ApplicationModal);
    box.setAccessibleName(title_);
    box.setAccessibleDescription(text);
    box.exec();
}

int TApplication::RunProtected(const std::function<void()>& startAndRun) noexcept {
    try {
        try {
            startAndRun();
            return 0;
        } catch (const Exception& e) {
            ShowException(e);
        } catch (...) {
            // A failure of any other kind is reported with an empty text.
            try {
                throw Exception("");
            } catch (const Exception& e) {
                ShowException(e);
            }
        }
    } catch (...) {
    }
    return kStartupFailureStatus;
}
