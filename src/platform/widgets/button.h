// TButton: a push button on a form.
#pragma once

#include <QPushButton>
#include <string>

#include "platform/widgets/object.h"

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
