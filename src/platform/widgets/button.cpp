#include "platform/widgets/button.h"

#include "platform/widgets/application.h"

TButton::TButton(QWidget* parent, const std::string& name) : QPushButton(parent) {
    setObjectName(QString::fromStdString(name));
    // The focused button is the one Enter presses, and it shows the default-button border
    // while it has the focus: auto-default gives both outside a dialog too.
    setAutoDefault(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPushButton::clicked, this, [this] {
        Application->Dispatch([this] {
            if (OnClick) OnClick(this);
        });
    });
}

void TButton::SetCaption(const std::string& caption) {
    QString text = QString::fromStdString(caption);
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(text);
}
