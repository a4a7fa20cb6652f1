#include "platform/widgets/form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>

#include "platform/controls/image.h"
#include "platform/widgets/application.h"
#include "platform/widgets/frame_geometry.h"
#include "platform/widgets/image_area.h"
#include "platform/widgets/window_frame.h"

namespace {

// How long the window manager may take to announce the frame before the window is mapped. One
// that does not answer in time only delays the fit until its frame shows up.
constexpr std::chrono::milliseconds kFrameAnswerWait{1000};

}  // namespace

TForm::TForm(TApplication* owner) : QMainWindow(nullptr), owner_(owner) {
    setFocusPolicy(Qt::NoFocus);
    // The window's font at its design size in pixels, so that the captions fit their buttons
    // the same way at every screen density.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);
    // The application's icon on the window itself: Qt hands a window without one of its own
    // nothing for the title bar and the task switcher.
    setWindowIcon(QApplication::windowIcon());

    // Always in the window, never moved to a desktop-wide menu bar: the client area's place
    // depends on it.
    menuBar()->setNativeMenuBar(false);

    scroller_ = new QScrollArea(this);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setFocusPolicy(Qt::NoFocus);
    scroller_->horizontalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scroller_->verticalScrollBar()->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidgetResizable(false);
    client_ = new QWidget;
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setFocusPolicy(Qt::NoFocus);
    scroller_->setWidget(client_);  // fills its background with the palette's button face
    client_->setAutoFillBackground(true);
    scroller_->viewport()->setAutoFillBackground(true);
    scroller_->viewport()->installEventFilter(this);
    setCentralWidget(scroller_);

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (auto* button = qobject_cast<TButton*>(now); button && button->window() == this)
            lastFocusedButton_ = button;
    });

    // F10 reaches the menu bar, as Alt does.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(f10, &QShortcut::activated, this,
            [this] { Application->Dispatch([this] { EnterMenuBar(); }, TApplication::Busy::No); });
}

TForm::~TForm() {
    // The image areas go with their widgets; none must call back into a half-destroyed form.
    for (TImageArea* area : imageAreas_) area->OnBoundsChanged = nullptr;
}

void TForm::SetOuterBounds(int left, int top, int width, int height) {
    outer_ = QRect(left, top, width, height);
    outerByHand_.reset();
    // Without a frame (no window manager) the outer size is the window's size; with one, the
    // frame's share is taken off once it is known (FitOuterSize).
    move(left, top);
    fitting_ = true;
    resize(width, height);
    fitting_ = false;
}

std::optional<QMargins> TForm::KnownFrame() const {
    if (OnX11()) {
        // Only what the window manager announces: the window tree around the window may hold
        // more than the frame the user sees (a compositor's shadow, say).
        if (const auto extents = ReadFrameExtents(internalWinId())) return extents;
        return announcedFrame_;
    }
    // Elsewhere the platform knows the frame, in logical pixels.
    if (const QWindow* window = windowHandle(); window && !window->frameMargins().isNull())
        return ToDevicePixels(window->frameMargins(), devicePixelRatio());
    return std::nullopt;
}

QSize TForm::OuterDeviceSize() const {
    return outerByHand_ ? *outerByHand_ : ToDevicePixels(outer_.size(), devicePixelRatio());
}

QSize TForm::ClientDeviceSize() const {
    if (const std::optional<QSize> onServer = ClientSizeOnServer(internalWinId())) return *onServer;
    return ToDevicePixels(size(), devicePixelRatio());
}

void TForm::PlaceClient(const std::optional<QPoint>& position, const QSize& size) {
    requestedClient_ = size;
    if (PlaceClientOnServer(internalWinId(), position, size)) return;
    const qreal ratio = devicePixelRatio();
    fitting_ = true;
    if (position) move(ToLogicalPixels(*position, ratio));
    resize(ToLogicalPixels(size, ratio));
    fitting_ = false;
}

void TForm::FitOuterSize() {
    if (outer_.isEmpty() || windowState() != Qt::WindowNoState) return;
    const std::optional<QMargins> frame = KnownFrame();
    if (!frame) return;
    const QSize client = OuterDeviceSize().shrunkBy(*frame);
    if (ClientDeviceSize() == client) {
        if (mapped_) sizeSettled_ = true;
        return;
    }
    PlaceClient(std::nullopt, client);
}

void TForm::FitOuterSizeLater() {
    QTimer::singleShot(0, this,
                       [this] { Application->Dispatch([this] { FitOuterSize(); }, TApplication::Busy::No); });
}

QWidget* TForm::ClientViewport() const {
    return scroller_->viewport();
}

TImage* TForm::CreateImage(const std::string& name, int left, int top, int width, int height) {
    auto* area = new TImageArea(client_, name);
    imageAreas_.push_back(area);
    area->Image().SetBounds(left, top, width, height);
    area->OnBoundsChanged = [this] { UpdateScrollRange(); };
    // Buttons lie above every image area, whatever the order of creation.
    for (QObject* child : client_->children())
        if (auto* button = qobject_cast<TButton*>(child)) button->raise();
    UpdateScrollRange();
    return &area->Image();
}

TImageArea* TForm::ImageAreaOf(const TImage& image) const {
    for (TImageArea* area : imageAreas_)
        if (&area->Image() == &image) return area;
    return nullptr;
}

TButton* TForm::CreateButton(const std::string& name, const std::string& caption, int left, int top,
                             int width, int height) {
    auto* button = new TButton(client_, name);
    button->SetCaption(caption);
    button->SetBounds(left, top, width, height);
    button->raise();
    UpdateScrollRange();
    return button;
}

void TForm::SetTabOrder(const std::vector<TButton*>& order) {
    for (size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    firstInTabOrder_ = order.empty() ? nullptr : order.front();
    if (firstInTabOrder_) firstInTabOrder_->setFocus(Qt::OtherFocusReason);
}

void TForm::SetMenu(TMainMenu& menu) {
    BuildMenuBar(menuBar(), menu);
}

void TForm::EnterMenuBar() {
    // The menu bar enters keyboard navigation on a lone Alt press and release; F10 plays that.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : this;
    QKeyEvent over(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(target, &over);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

QSize TForm::ScrollRange() const {
    int right = 0, bottom = 0;
    for (QObject* child : client_->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isHidden()) continue;
        const QRect g = widget->geometry();
        right = std::max(right, g.x() + g.width());
        bottom = std::max(bottom, g.y() + g.height());
    }
    return {right, bottom};
}

void TForm::UpdateScrollRange() {
    // The content is exactly as large as the range, or as the visible part when that is larger:
    // the scroll bars then show only when a control reaches beyond the client area.
    const QSize range = ScrollRange();
    const QSize visible = scroller_->viewport()->size();
    const QSize content(std::max(range.width(), visible.width()), std::max(range.height(), visible.height()));
    if (client_->size() != content) client_->resize(content);
}

void TForm::DoCreate() {
    Application->Dispatch(
        [this] {
            if (OnCreate) OnCreate(this);
        },
        TApplication::Busy::No);
    // The system window exists from here on, before the window is first shown.
    winId();
}

void TForm::closeEvent(QCloseEvent* event) {
    event->accept();
    Application->Dispatch(
        [this] {
            if (Application->MainForm() == this) Application->Terminate();
        },
        TApplication::Busy::No);
}

void TForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (firstInTabOrder_ && !QApplication::focusWidget()) firstInTabOrder_->setFocus(Qt::OtherFocusReason);
    // The show event comes before the window is mapped: the frame asked for now gives the first
    // frame on screen its place and outer size already. A window manager that did not answer
    // is not asked again: it would only make every later showing (a restore) wait as long.
    if (!OnX11()) mapped_ = true;  // no map notices to wait for
    if (!frameAsked_) {
        frameAsked_ = true;
        announcedFrame_ = RequestFrameExtents(internalWinId(), kFrameAnswerWait);
        // On X11 the window asks for north-west gravity: it was placed before it was created, so
        // Qt takes its place as the frame's. The window manager then puts the frame's top-left
        // corner where the client is placed, and the client inside it. Placed in device pixels,
        // the outer rectangle is exact at every scale.
        if (OnX11() && !outer_.isEmpty()) {
            const QRect outer = ToDevicePixels(outer_, devicePixelRatio());
            PlaceClient(outer.topLeft(),
                        announcedFrame_ ? outer.size().shrunkBy(*announcedFrame_) : outer.size());
        }
    }
    FitOuterSize();
    // Platforms that learn the frame only once the window is mapped get it on the next round.
    FitOuterSizeLater();
}

void TForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // A size given by hand (the window manager's resizing) is the outer size from now on.
    if (fitting_ || !event->spontaneous() || windowState() != Qt::WindowNoState || !isVisible()) return;
    // Until the window has its outer size on screen, sizes come from the window system.
    if (!sizeSettled_) return;
    const std::optional<QMargins> frame = KnownFrame();
    if (!frame) return;
    // The size asked for in device pixels arrives here too, rounded to logical pixels.
    const QSize client = ClientDeviceSize();
    if (requestedClient_ && client == *requestedClient_) return;
    outerByHand_ = client.grownBy(*frame);
}

void TForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Back to the normal state after being minimised or maximised: the frame may have changed.
    if (event->type() == QEvent::WindowStateChange && windowState() == Qt::WindowNoState) FitOuterSizeLater();
    // Active again (after a dialog or a box, say): the keyboard goes back to the button that had
    // it. The menu bar keeps it after a menu item has opened a dialog, and would swallow Tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        TButton* button = lastFocusedButton_ ? lastFocusedButton_.data() : firstInTabOrder_;
        if (button && !qobject_cast<TButton*>(QApplication::focusWidget()))
            button->setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool TForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (IsFrameExtentsChange(eventType, message, internalWinId())) FitOuterSizeLater();
    // A window manager may bend the size asked for when it takes the window on (to Qt's resize
    // steps, say): the fit after mapping asks again.
    if (IsMapped(eventType, message, internalWinId())) {
        mapped_ = true;
        FitOuterSizeLater();
    }
    return QMainWindow::nativeEvent(eventType, message, result);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scroller_->viewport() && event->type() == QEvent::Resize) {
        Application->Dispatch([this] { UpdateScrollRange(); }, TApplication::Busy::No);
    }
    return QMainWindow::eventFilter(watched, event);
}
