#include "platform/widgets/look.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QIcon>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Fusion everywhere, with Alt alone reaching the menu bar as it does on Windows.
class WindowStyle : public QProxyStyle {
public:
    WindowStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        // Fusion highlights a menu bar item only while its menu is open, so the bar entered from
        // the keyboard (Alt or F10) would show no sign of it: the current item is highlighted
        // as an open one is.
        if (element == CE_MenuBarItem && option && (option->state & State_Selected) &&
            !(option->state & State_Sunken)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem current = *item;
                current.state |= State_Sunken;
                QProxyStyle::drawControl(element, &current, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_MenuBar_AltKeyNavigation) return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QPalette ButtonFacePalette() {
    QPalette palette = QApplication::style()->standardPalette();
    const QColor face(kButtonFaceGray, kButtonFaceGray, kButtonFaceGray);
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

void ApplyApplicationLook() {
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
}
