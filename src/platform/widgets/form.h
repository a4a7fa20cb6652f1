// TForm and the standard controls placed on it: TButton, the main menu (TMainMenu, TMenuItem)
// and the open-file dialog (TOpenDialog).
//
// A form is a main window whose client area, below the menu bar, scrolls automatically: the
// scrolling range is the largest right and bottom edge over the visible controls, and all
// controls move together. Positions given to controls are client coordinates at scroll 0.
#pragma once

#include <QMainWindow>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "platform/widgets/object.h"

class QAction;
class QScrollArea;
class TApplication;
class TImage;
class TImageArea;

// clBtnFace as current Windows versions paint it: RGB 240, 240, 240.
inline constexpr int kButtonFaceGrey = 240;

class TButton : public QPushButton, public TObject {
    Q_OBJECT

public:
    TButton(QWidget* parent, const std::string& name);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    // The caption as shown; it carries no access-key mark.
    void SetCaption(const std::string& caption);

    // Runs inside the dispatch boundary when the button is pressed (mouse, Enter or Space).
    TNotifyEvent OnClick;
};

class TMenuItem : public TObject {
public:
    TMenuItem(std::string name, std::string caption) : name_(std::move(name)), caption_(std::move(caption)) {}

    const std::string& Name() const { return name_; }
    const std::string& Caption() const { return caption_; }
    bool IsSeparator() const { return caption_ == "-"; }

    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }

    // The Qt action that shows this item, once the menu is built.
    QAction* Action() const { return action_; }
    void SetAction(QAction* action) { action_ = action; }

    // Runs inside the dispatch boundary when the item is chosen.
    TNotifyEvent OnClick;
    // A handler that opens a dialog first shows the busy cursor itself, once the dialog has
    // returned; the boundary then leaves the cursor alone.
    bool ShowsDialog = false;

private:
    std::string name_;
    std::string caption_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
    QAction* action_ = nullptr;
};

class TMainMenu : public TObject {
public:
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    const std::vector<std::unique_ptr<TMenuItem>>& Items() const { return items_; }

private:
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// The captions of one menu level as Qt texts with their access keys: each caption gets the
// first of its characters that is a digit or a letter A..Z (compared in upper case) and not yet
// taken by an earlier caption of the level; separators ("-") take none. A literal "&" is
// doubled so that it shows as itself.
std::vector<QString> MenuLevelTexts(const std::vector<std::string>& captions);

class TOpenDialog : public TObject {
public:
    explicit TOpenDialog(QWidget* owner) : owner_(owner) {}

    // Shows Qt's own file dialog modally: no filter (all files listed), one file, no test that
    // it exists, the last confirmed name offered again. True when a name was confirmed; it is
    // then the full name in FileName. Cancelling leaves FileName as it was.
    bool Execute();

    // The full name last confirmed, in the file system's encoding; empty at start.
    std::string FileName;

private:
    QWidget* owner_;
};

class TForm : public QMainWindow, public TObject {
    Q_OBJECT

public:
    explicit TForm(TApplication* owner);
    ~TForm() override;

    // The window's outer rectangle, frame included where a window manager adds one.
    void SetOuterBounds(int left, int top, int width, int height);
    QSize OuterSize() const { return outerSize_; }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateScrollRange();
    void FitOuterSize();
    void EnterMenuBar();

    TApplication* owner_;
    QScrollArea* scroller_;
    QWidget* client_;
    std::vector<TImageArea*> imageAreas_;
    TButton* firstInTabOrder_ = nullptr;
    QSize outerSize_;
    bool outerSizeFitted_ = false;
    bool doubleBuffered_ = false;
};
