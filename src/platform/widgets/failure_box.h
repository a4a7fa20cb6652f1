// TFailureBox: the modal box that shows a failure: stop icon, the message, one OK button, the
// application's title as caption. A fixed-size dialog: its title bar has a close button but no
// minimise or maximise button, and it is wide enough that a window manager's title bar shows
// the whole caption, but never wider than the screen: the text wraps, a long file name anywhere
// inside it.
#pragma once

#include <QMessageBox>

class TFailureBox : public QMessageBox {
    Q_OBJECT

public:
    TFailureBox(const QString& caption, const QString& text, QWidget* owner);

    // The narrowest width at which a title bar shows `caption` whole, beside its icon and its
    // buttons, in a title font a little larger and bolder than the window's text.
    static int WidthForCaption(const QString& caption);

protected:
    bool event(QEvent* event) override;
};
