#include "platform/widgets/failure_box.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <algorithm>

namespace {

// Window managers draw captions in a font of about 11 points, often bold: 15 pixels at 96 dots
// per inch, a little more than the window's own text.
constexpr int kTitleFontPixels = 15;
// Room beside the caption: the window icon and the close button (about 24 pixels each, with
// one more button's width to spare for themes that draw wider ones) and the frame's edges.
constexpr int kTitleBarButtonRoom = 3 * 24;
constexpr int kTitleBarEdges = 2 * 16;

}  // namespace

TFailureBox::TFailureBox(const QString& caption, const QString& text, QWidget* owner)
    : QMessageBox(QMessageBox::Critical, caption, text, QMessageBox::Ok, owner) {
    setTextFormat(Qt::PlainText);  // a file name in the text is shown as written
    // Every window of the program waits while it is open. (Set before the flags: setting the
    // modality gives the box the flags of a plain dialog again.)
    setWindowModality(Qt::ApplicationModal);
    // A title bar with the caption and a close button, nothing to minimise or maximise it with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setAccessibleName(caption);
    setAccessibleDescription(text);
}

int TFailureBox::WidthForCaption(const QString& caption) {
    QFont font = QApplication::font();
    font.setPixelSize(kTitleFontPixels);
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarButtonRoom + kTitleBarEdges;
}

bool TFailureBox::event(QEvent* event) {
    // QMessageBox fixes its size to its text when it is shown and again on every layout request;
    // the caption may need more, given here after each of them.
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        const int width = WidthForCaption(windowTitle());
        if (this->width() < width) {
            setFixedSize(width, height());
            // As QMessageBox does after fixing its size: the request this posts is answered.
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        }
    }
    return handled;
}
