// Module Vesplin0: the main window TForm1, its layout and its five handlers.
#pragma once

#include "platform/widgets/form.h"

class TImage;

class TForm1 : public TForm {
    Q_OBJECT

public:
    // Creates the components in the layout's order and wires their events.
    explicit TForm1(TApplication* owner);

    // The components, bound before FormCreate runs.
    TImage* Image1 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TMainMenu* MainMenu1 = nullptr;
    TMenuItem* File1 = nullptr;
    TMenuItem* Load1 = nullptr;
    TMenuItem* N1 = nullptr;
    TMenuItem* Exit1 = nullptr;
    TButton* Button1 = nullptr;
    TButton* Button2 = nullptr;
    TImage* Image2 = nullptr;

    void FormCreate(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void Load1Click(TObject* Sender);
    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);

private:
    void CreateComponents();

    // The non-visual components, owned by the window.
    std::unique_ptr<TOpenDialog> openDialog_;
    std::unique_ptr<TMainMenu> mainMenu_;
};

// The main window; stored by CreateForm before its constructor runs.
extern TForm1* Form1;
