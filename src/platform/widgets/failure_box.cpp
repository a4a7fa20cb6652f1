#include "platform/widgets/failure_box.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Window managers draw captions in a font of about 11 points, often bold: 15 pixels at 96 dots
// per inch, a little more than the window's own text.
constexpr int kTitleFontPixels = 15;
// Room beside the caption: the window icon and the close button (about 24 pixels each, with
// one more button's width to spare for themes that draw wider ones) and the frame's edges.
constexpr int kTitleBarButtonRoom = 3 * 24;
constexpr int kTitleBarEdges = 2 * 16;

// The widest line of the failure's text; a longer text wraps.
constexpr int kWrapWidth = 400;

// The failure's text, shown in place of the message box's own label. It wraps at word
// boundaries where it can and anywhere inside a word too long for its line (a long file name
// has no other place to break), so the box never needs to be wider than the screen and the
// end of the name shows. The text itself is not changed: the box's text, what it copies and
// what it tells assistive technology stay the failure's.
class WrappedText : public QWidget {
public:
    WrappedText(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("vesplin_failure_text"));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAccessibleName(text);
    }

    QSize sizeHint() const override {
        const int width = std::min(NaturalWidth(), kWrapWidth);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(Lay(width, nullptr))); }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        Lay(width(), &painter);
    }

private:
    // The text's lines as written ("\r\n" and "\n" end a line).
    QStringList Paragraphs() const {
        QString text = text_;
        text.remove(QLatin1Char('\r'));
        return text.split(QLatin1Char('\n'));
    }

    int NaturalWidth() const {
        const QFontMetrics metrics(font());
        int widest = 0;
        for (const QString& line : Paragraphs()) widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest + 1;
    }

    // Lays the text out in lines of `width` pixels, draws it when given a painter, and returns
    // its height.
    qreal Lay(int width, QPainter* painter) const {
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        qreal y = 0;
        for (const QString& paragraph : Paragraphs()) {
            QTextLayout layout(paragraph, font());
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(std::max(width, 1));
                line.setPosition(QPointF(0, y));
                y += line.height();
            }
            layout.endLayout();
            if (painter) layout.draw(painter, QPointF(0, 0));
        }
        return y;
    }

    QString text_;
};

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
    if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        auto* wrapped = new WrappedText(text, this);
        if (QLayoutItem* replaced = layout()->replaceWidget(label, wrapped)) {
            delete replaced;
            label->hide();
        } else {
            delete wrapped;
        }
    }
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
    // Either way the box stays within the screen, less a window frame's edges; the text wraps
    // to the width it gets.
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest) {
        const int screenWidth = screen() ? screen()->availableGeometry().width() - kTitleBarEdges
                                         : std::numeric_limits<int>::max();
        const int width = std::min(std::max(this->width(), WidthForCaption(windowTitle())), screenWidth);
        if (this->width() != width) {
            setFixedSize(width,
                         layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : height());
            // As QMessageBox does after fixing its size: the request this posts is answered.
            QCoreApplication::removePostedEvents(this, QEvent::LayoutRequest);
        }
    }
    return handled;
}
