#include "platform/widgets/application.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmapCache>
#include <QSettings>
#include <QTranslator>
#include <QWidget>
#include <utility>

#include "platform/widgets/failure_box.h"
#include "platform/widgets/look.h"
#include "platform/widgets/window_frame.h"

TApplication* Application = nullptr;

namespace {

// Without a window manager nobody gives a window the keyboard: the user's keys would reach no
// window until a click. So a window of the program that is shown takes the keyboard itself, and
// when a dialog or box closes, the window it belongs to takes it back.
class KeyboardWithoutWindowManager : public QObject {
public:
    explicit KeyboardWithoutWindowManager(QWidget* const& mainWindow) : mainWindow_(mainWindow) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow()) return false;
        if (window->windowType() != Qt::Window && window->windowType() != Qt::Dialog) return false;
        if (WindowManagerRunning()) return false;
        if (event->type() == QEvent::Show) {
            window->activateWindow();
            return false;
        }
        QWidget* back = window->parentWidget() ? window->parentWidget()->window() : mainWindow_;
        if (back && back != window && back->isVisible()) back->activateWindow();
        return false;
    }

private:
    QWidget* const& mainWindow_;
};

}  // namespace

// ---- Busy cursor ----

TWaitCursor::TWaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor() {
    QApplication::restoreOverrideCursor();
}

TApplication::TApplication(QString title) : title_(std::move(title)) {
    // The program keeps no settings. Qt's file dialog writes its history and last folder on
    // its own; pointing the user's settings at a path under which no file can exist makes
    // those writes fail silently and leaves nothing to read back.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));

    // Qt's shared pixmap cache keeps nothing. The style caches what it draws under keys that
    // name the palette's identity, and Qt gives each new dialog's widgets a palette of a new
    // identity: entries of a closed dialog are never used again and stay until the cache's
    // 10 MB are full, and even emptying the cache leaves their keys behind, so each dialog
    // and box shown added a few kilobytes for good. A pixmap the cache refuses is drawn anew,
    // and what this program's windows draw is small and quick to draw.
    QPixmapCache::setCacheLimit(0);

    ApplyApplicationLook();
    // Qt's own texts (the open dialog's buttons, labels and column titles, the boxes' buttons)
    // in the user's language, as the desktop's dialogs show them: the "qtbase" catalogue of
    // Qt's translations folder, for the first of the user's languages (LANGUAGE, LC_ALL,
    // LC_MESSAGES, LANG) that has one. Without a catalogue they stay English.
    toolkitTexts_ = std::make_unique<QTranslator>();
    if (toolkitTexts_->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(toolkitTexts_.get());
    // Closing the main window ends the program through Terminate, not because the last window
    // happened to close.
    QApplication::setQuitOnLastWindowClosed(false);
    // The toolkit's idea of where each window lies must match the screen, or menus and lists
    // open away from what they belong to (window_frame.h).
    FollowWindowPlaces();
    keyboard_ = std::make_unique<KeyboardWithoutWindowManager>(mainWindow_);
    qApp->installEventFilter(keyboard_.get());
    Application = this;
}

TApplication::~TApplication() {
    if (keyboard_) qApp->removeEventFilter(keyboard_.get());
    if (toolkitTexts_) QCoreApplication::removeTranslator(toolkitTexts_.get());
    windows_.clear();
    if (Application == this) Application = nullptr;
}

void TApplication::Adopt(QWidget* window, TForm* form) {
    std::unique_ptr<QWidget> owned(window);
    if (!mainForm_) {
        mainForm_ = form;
        mainWindow_ = window;
    }
    windows_.push_back(std::move(owned));
}

void TApplication::Run() {
    if (!mainWindow_) return;
    // The window starts in the normal state: no show request reaches a program here.
    mainWindow_->showNormal();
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
            std::rethrow_exception(std::move(failure));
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
    if (!owner) owner = mainWindow_;
    TFailureBox box(title_, text, owner);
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
            ShowException(Exception(""));
        }
    } catch (...) {
    }
    return kStartupFailureStatus;
}
