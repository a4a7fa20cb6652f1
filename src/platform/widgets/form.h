// TForm: a main window whose client area, below the menu bar, scrolls automatically: the
// scrolling range is the largest right and bottom edge over the visible controls, and all
// controls move together. Positions given to controls are client coordinates at scroll 0.
// The controls placed on it come with it: TButton, the main menu and the open-file dialog.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/widgets/application.h"
#include "platform/widgets/button.h"
#include "platform/widgets/menu.h"
#include "platform/widgets/object.h"
#include "platform/widgets/open_dialog.h"

class QScrollArea;
class TImage;
class TImageArea;

class TForm : public QMainWindow, public TObject {
    Q_OBJECT

public:
    explicit TForm(TApplication* owner);
    ~TForm() override;

    // The window's outer rectangle, frame included where a window manager adds one. The place
    // and the outer size hold from the first showing on: the frame is asked for before the
    // window is mapped where the window manager tells it, and the client size follows every later change of
    // the frame. A size the user gives the window by hand becomes the outer size kept from then on.
    void SetOuterBounds(int left, int top, int width, int height);

    // The widget that holds the controls; it is the scrolled content of the client area.
    QWidget* ClientArea() const { return client_; }
    // The visible part of the client area.
    QWidget* ClientViewport() const;
    QScrollArea* Scroller() const { return scroller_; }

    // Adds an image area as the next control in stacking order.
    TImage* CreateImage(const std::string& name, int left, int top, int width, int height);
    TImageArea* ImageAreaOf(const TImage& image) const;
    TButton* CreateButton(const std::string& name, const std::string& caption, int left, int top, int width,
                          int height);
    // The buttons in tab order; the first one receives the focus when the window is shown.
    void SetTabOrder(const std::vector<TButton*>& order);
    // Builds the menu bar from the menu tree and wires its items.
    void SetMenu(TMainMenu& menu);

    // The horizontal and vertical scrolling ranges: the largest right and bottom edges over the
    // visible controls.
    QSize ScrollRange() const;

    // Qt composes every window in a back buffer, so painting never flickers; the flag is kept
    // for the window's own code to set and read.
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }

    // Closes the window; closing the main window ends the program.
    void Close() { close(); }

    // Runs once after construction, inside the dispatch boundary.
    TNotifyEvent OnCreate;
    void DoCreate();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateScrollRange();
    // The frame around the window in device pixels as far as it is known: announced by the
    // window manager, or none when no window manager runs, or as the platform reports it.
    std::optional<QMargins> KnownFrame() const;
    // The outer size to keep, in device pixels: the design's, scaled, or the one given by hand.
    QSize OuterDeviceSize() const;
    // The client area's size in device pixels, as the window system has it.
    QSize ClientDeviceSize() const;
    // Gives the client area this size, and this place when one is given, in device pixels.
    void PlaceClient(const std::optional<QPoint>& position, const QSize& size);
    // Gives the client the outer size less the frame, once the frame is known.
    void FitOuterSize();
    void FitOuterSizeLater();
    void EnterMenuBar();

    TApplication* owner_;
    QScrollArea* scroller_;
    QWidget* client_;
    std::vector<TImageArea*> imageAreas_;
    TButton* firstInTabOrder_ = nullptr;
    // The button that had the keyboard last, given it back when the window is active again.
    QPointer<TButton> lastFocusedButton_;
    // The outer rectangle in logical pixels, as the window was given it.
    QRect outer_;
    // The outer size in device pixels once the user has given the window a size by hand.
    std::optional<QSize> outerByHand_;
    // The client size last asked for, in device pixels.
    std::optional<QSize> requestedClient_;
    // The frame announced before the window was first mapped (none without a window manager).
    std::optional<QMargins> announcedFrame_;
    // The window manager was asked for the frame (only once: one that stays silent stays so).
    bool frameAsked_ = false;
    // The window has been mapped; then it has had its outer size on screen: from then on a size
    // the window system gives is one the user gave.
    bool mapped_ = false;
    bool sizeSettled_ = false;
    bool fitting_ = false;
    bool doubleBuffered_ = false;
};

// The application makes its windows here, where TForm is complete.
template <typename Form>
void TApplication::CreateForm(Form*& reference) {
    static_assert(std::is_base_of_v<TForm, Form>);
    // The memory is taken first and `reference` pointed at it before the constructor runs, as
    // the class library's CreateForm does, so that any code the constructor runs already finds
    // the form through its global variable (Form1); a constructor that fails leaves it null.
    void* memory = ::operator new(sizeof(Form));
    reference = static_cast<Form*>(memory);
    try {
        new (memory) Form(this);
    } catch (...) {
        reference = nullptr;
        ::operator delete(memory);
        throw;
    }
    Form* form = reference;
    Adopt(form, form);
    form->DoCreate();
}
