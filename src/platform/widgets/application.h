// TApplication: the one application object. It owns the main window, runs the event loop and
// reports every failure that escapes a handler in the failure box.
//
// Exceptions must never unwind through Qt's own frames (Qt is not exception-safe there), so
// every slot we connect to a button, a menu item or a window event goes through Dispatch, the
// boundary that catches, reports and returns normally to Qt.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failures/failures.h"
#include "platform/widgets/application_texts.h"
#include "platform/widgets/object.h"

class QObject;
class QTranslator;
class QWidget;
class TForm;

// The busy cursor while a handler works. Setting and restoring it processes no events, so
// nothing repaints or takes input in between.
class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

// Exit status of a program whose start-up failed.
inline constexpr int kStartupFailureStatus = 1;

class TApplication {
public:
    // Needs a QApplication. Applies the look every window of the program shares (look.h) so
    // that no desktop theme changes it, and installs Qt's own translations for the user's
    // language (the toolkit's texts only: the program's own texts are not translated).
    explicit TApplication(QString title);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const QString& Title() const { return title_; }
    TForm* MainForm() const { return mainForm_; }
    bool Terminated() const { return terminated_; }

    // Prepares the object; there is no start-up hook to run.
    void Initialize() {}

    // Allocates the window, stores it in `reference` before its constructor runs (so code run
    // during construction already finds it there), then constructs it. On a failure the
    // reference is null again and the failure passes on. Then the window's OnCreate handler runs
    // inside the dispatch boundary, and its system window is created at once.
    // (Defined in form.h, beside the window it makes.)
    template <typename Form>
    void CreateForm(Form*& reference);

    // Shows the main window in the normal state and runs the event loop until Terminate.
    void Run();

    // Asks the event loop to end: posts a quit request behind the events already queued.
    void Terminate();

    // The loop's failure handling for the exception in flight: ends a mouse capture, drops
    // EAbort silently, shows everything else. Never throws.
    void HandleException(std::exception_ptr failure) noexcept;

    // Shows the failure box: the message under the full-stop rule, the title as caption, the
    // stop icon, one OK button; returns when it is closed. A presenter, when set, receives the
    // caption and text instead (tests read them without a modal loop).
    void ShowException(const Exception& failure);
    using FailurePresenter = std::function<void(const QString& caption, const QString& text)>;
    void SetFailurePresenter(FailurePresenter presenter) { presenter_ = std::move(presenter); }

    enum class Busy { Yes, No };
    // The dispatch boundary: runs `handler`, with the busy cursor unless told otherwise, and
    // hands any failure to HandleException. The cursor is restored before the failure box.
    template <typename Handler>
    void Dispatch(Handler&& handler, Busy busy = Busy::Yes) noexcept {
        try {
            std::optional<TWaitCursor> wait;
            if (busy == Busy::Yes) wait.emplace();
            handler();
        } catch (...) {
            HandleException(std::current_exception());
        }
    }

    // The entry point's protected region around start-up and run: a failure that leaves
    // `startAndRun` is shown (a failure of another kind than Exception with an empty text) and
    // gives kStartupFailureStatus; a normal return gives 0. Never throws.
    int RunProtected(const std::function<void()>& startAndRun) noexcept;

private:
    // Takes ownership of a constructed window (`form` seen as the widget it is); the first one
    // becomes the main window. The application knows its windows as widgets only.
    void Adopt(QWidget* window, TForm* form);

    QString title_;
    std::vector<std::unique_ptr<QWidget>> windows_;
    TForm* mainForm_ = nullptr;
    QWidget* mainWindow_ = nullptr;
    bool terminated_ = false;
    FailurePresenter presenter_;
    // Gives the keyboard to the program's windows where no window manager does.
    std::unique_ptr<QObject> keyboard_;
    // Qt's catalogue for the user's language; empty when none is installed for it.
    std::unique_ptr<QTranslator> toolkitTexts_;
};

// The application object; set while one exists.
extern TApplication* Application;
