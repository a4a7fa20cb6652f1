// The application object: failure reporting in and around the event loop, window creation.
#include "platform/widgets/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <stdexcept>

#include "platform/widgets/form.h"

namespace {

// Checks what TApplication does with failures, in handlers, at start-up and while a window is
// created, and what its real failure box looks like. Tests on this fixture swap the box for a
// presenter that records caption and text in `shown`, so nothing modal opens. The FailureBoxTest
// tests set no presenter: ShowException opens a real QMessageBox and blocks, so a timer started
// beforehand inspects the box and clicks OK. ProbeForm talks to its tests through static members,
// which outlive a test, so `reference` and `fail` are set before each creation.
class ApplicationTest : public ::testing::Test {
protected:
    ApplicationTest() : app(QStringLiteral("Vesplin")) {
        app.SetFailurePresenter([this](const QString& caption, const QString& text) {
            shown.push_back({caption, text});
            busyAtBox = QApplication::overrideCursor() != nullptr;
        });
    }
    TApplication app;
    std::vector<std::pair<QString, QString>> shown;
    // Starts true, so the check for a restored cursor cannot pass unless the presenter ran and
    // cleared it.
    bool busyAtBox = true;
};

TEST_F(ApplicationTest, DispatchReportsEachKindOfFailureAndReturns) {
    struct Case {
        std::function<void()> handler;
        std::optional<QString> text;  // none: nothing shown
    };
    // The two types foreign to the library are reported by type name, not by content:
    // runtime_error("boom") gives "External exception std::runtime_error." and "boom" appears
    // nowhere.
    const Case cases[] = {
        {[] { throw EReadError(); }, "Stream read error."},
        {[] { throw EZeroDivide(); }, "Floating point division by zero."},
        {[] { throw EAbort(); }, std::nullopt},
        {[] { throw std::runtime_error("boom"); }, "External exception std::runtime_error."},
        {[] { throw 42; }, "External exception int."},
        {[] {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that a size of 1 means one box from this handler alone.
        shown.clear();
        app.Dispatch(c.handler);
        if (!c.text) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].first, "Vesplin");
        EXPECT_EQ(shown[0].second, *c.text);
        EXPECT_FALSE(busyAtBox) << "the busy cursor must be gone before the box";
    }
    // Four of the handlers above left by an exception that is reported and one by EAbort; a cursor
    // not restored on such a path would still be set here.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ApplicationTest, BusyCursorOnlyWhileTheHandlerRuns) {
    bool busyInside = false;
    app.Dispatch([&] { busyInside = QApplication::overrideCursor() != nullptr; });
    EXPECT_TRUE(busyInside);
    // `busyInside` is still true from the first run, so a handler that was not called would fail
    // the next check too.
    app.Dispatch([&] { busyInside = QApplication::overrideCursor() != nullptr; }, TApplication::Busy::No);
    EXPECT_FALSE(busyInside);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ApplicationTest, StartUpFailuresAreShownAndEndWithAFailureStatus) {
    EXPECT_EQ(app.RunProtected([] {}), 0);
    EXPECT_TRUE(shown.empty());

    EXPECT_NE(app.RunProtected([] { throw EOutOfMemory(); }), 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "Out of memory.");

    // Any other kind: a box with an empty text.
    EXPECT_NE(app.RunProtected([] { throw std::logic_error("x"); }), 0);
    // The count includes the box from EOutOfMemory above, as `shown` is not cleared in between.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].second, "");
    EXPECT_EQ(shown[1].first, "Vesplin");
}

// A window whose construction sees whether it is already reachable, and can fail.
class ProbeForm : public TForm {
public:
    // Points to the caller's form variable. The constructor dereferences it, so it must be set
    // before any ProbeForm is created.
    static inline ProbeForm** reference = nullptr;
    static inline bool fail = false;
    static inline bool storedBeforeConstruction = false;
    explicit ProbeForm(TApplication* owner) : TForm(owner) {
        // True only if CreateForm wrote the new object's address into the caller's variable before
        // running this constructor.
        storedBeforeConstruction = *reference == this;
        OnCreate = [](TObject*) { throw EInvalidOperation("create failed"); };
        // Thrown last, so that `storedBeforeConstruction` is recorded for a failing construction
        // as well.
        if (fail) throw EOutOfResources();
    }
};

TEST_F(ApplicationTest, CreateFormStoresTheReferenceFirstAndClearsItOnFailure) {
    ProbeForm* form = nullptr;
    ProbeForm::reference = &form;

    ProbeForm::fail = true;
    // Unlike a failing OnCreate, a failing constructor is not turned into a box: its exception
    // reaches the caller of CreateForm.
    EXPECT_THROW(app.CreateForm(form), EOutOfResources);
    EXPECT_TRUE(ProbeForm::storedBeforeConstruction);
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(app.MainForm(), nullptr);

    // A failing OnCreate is reported like a handler's failure, and creation goes on.
    ProbeForm::fail = false;
    ProbeForm::storedBeforeConstruction = false;
    app.CreateForm(form);
    EXPECT_TRUE(ProbeForm::storedBeforeConstruction);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(app.MainForm(), form);
    // One box for both attempts: the failed construction above showed none.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, "create failed.");
}

TEST_F(ApplicationTest, ClosingTheMainWindowTerminates) {
    ProbeForm* form = nullptr;
    ProbeForm::reference = &form;
    ProbeForm::fail = false;
    // ProbeForm's OnCreate throws here too; the box it causes lands in `shown`, which this test
    // does not look at.
    app.CreateForm(form);
    EXPECT_FALSE(app.Terminated());
    form->show();
    form->Close();
    // No event loop runs in this test, so Close must have set the flag by the time it returns.
    EXPECT_TRUE(app.Terminated());
}

// The box that is shown: text, caption, icon, button, modality, and a fixed-size dialog's title
// bar wide enough for the whole caption, whatever the program file is called.
TEST(FailureBoxTest, RealBoxIsAFixedModalDialogWideEnoughForItsCaption) {
    for (const QString& title :
         {QStringLiteral("vesplin"), QStringLiteral("Averyveryverylongprogramfilename")}) {
        TApplication app(title);
        bool seen = false;
        // Must be started before ShowException, which returns only once the box is closed; the
        // timer fires inside the box's own event loop.
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda. `seen` then stays false, which the check
            // after ShowException reports.
            ASSERT_NE(box, nullptr);
            seen = true;
            EXPECT_EQ(box->windowTitle(), title);
            EXPECT_EQ(box->text(), "<b>not bold</b>.");
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), QMessageBox::Critical);
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);

            const Qt::WindowFlags flags = box->windowFlags();
            // Qt::Dialog contains the Qt::Window bit, so the type bits are masked out and compared
            // whole; a plain bit test would also accept an ordinary window.
            EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
            EXPECT_TRUE(flags & Qt::CustomizeWindowHint)
                << "the title bar's buttons chosen, not the defaults";
            EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
            EXPECT_EQ(box->minimumSize(), box->maximumSize()) << "fixed size";
            EXPECT_EQ(box->size(), box->minimumSize());

            // Room for the caption in a bold 15-pixel title font, beside the title bar's icon
            // and buttons.
            QFont titleFont = QApplication::font();
            titleFont.setPixelSize(15);
            titleFont.setBold(true);
            EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(title) + 72)
                << title.toStdString();
            // Ends the modal loop; without it ShowException would not return.
            box->button(QMessageBox::Ok)->click();
        });
        app.ShowException(Exception("<b>not bold</b>"));
        EXPECT_TRUE(seen);
    }
}

// A failure naming a very long file: the box fits the screen, the name wraps inside itself, and
// the whole text, the name's end included, lies inside the box; the box's text and what it
// tells assistive technology are the failure's, unchanged. A short failure keeps one line.
TEST(FailureBoxTest, LongFileNameWrapsWithinTheScreen) {
    // 438 characters, 400 of them one run without a space or hyphen, so wrapping between words
    // alone could not make it fit.
    const QString longName = QStringLiteral("/home/someone/") + QString(400, QLatin1Char('x')) +
                             QStringLiteral("/the-end-of-the-name.bmp");
    for (const QString& message :
         {QStringLiteral("Cannot open file ") + longName, QStringLiteral("Bitmap image is not valid")}) {
        TApplication app(QStringLiteral("vesplin"));
        bool seen = false;
        QTimer::singleShot(20, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = true;
            const QRect screen = box->screen()->availableGeometry();
            // Confirms that the screen has the width the caller asked for; otherwise the
            // comparison below would be against another size.
            if (qEnvironmentVariableIsSet("VESPLIN_SCREEN_WIDTH")) {
                EXPECT_EQ(screen.width(), qEnvironmentVariableIntValue("VESPLIN_SCREEN_WIDTH"));
            }
            EXPECT_LE(box->width(), screen.width());
            EXPECT_EQ(box->text(), message + ".");
            EXPECT_EQ(box->accessibleDescription(), message + ".");

            auto* shown = box->findChild<QWidget*>(QStringLiteral("vesplin_failure_text"));
            ASSERT_NE(shown, nullptr);
            EXPECT_TRUE(shown->isVisible());
            EXPECT_EQ(shown->accessibleName(), message + ".");
            EXPECT_TRUE(box->rect().contains(shown->geometry())) << "text beyond the box's edge";
            // heightForWidth is the height the text needs at its present width; a smaller widget
            // would hide the last lines.
            EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << "lines cut off";
            const int lineHeight = QFontMetrics(shown->font()).height();
            // Tells the two messages apart: the long one has 455 characters, the short one 25.
            if (message.size() > 100) {
                EXPECT_GE(shown->height(), 3 * lineHeight) << "the name did not wrap";
            } else {
                // Below two line heights there is room for one line only, with some slack for
                // margins.
                EXPECT_LT(shown->heightForWidth(shown->width()), 2 * lineHeight) << "a short text wrapped";
            }
            box->button(QMessageBox::Ok)->click();
        });
        app.ShowException(Exception(message.toStdString()));
        EXPECT_TRUE(seen) << message.toStdString();
    }
}

}  // namespace
