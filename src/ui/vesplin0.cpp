/*
 * Builds the main window and turns its menu and button events into work on one shared picture, the
 * one in Image1. Load replaces that picture, one button rewrites it in gray, and the other plots
 * its colour counts on Image2. Each action starts from whatever the previous one left, so a
 * histogram taken after graying describes the gray pixels.
 */
#include "ui/vesplin0.h"

#include "imageops/convert_to_gray.h"
#include "imageops/draw_histogram.h"
#include "picture/builtin_picture.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/graphics/jpeg.h"
#include "platform/widgets/application.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TApplication* owner) : TForm(owner) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Form1"));
    // Outer position and size; the client area lies below the menu bar.
    SetOuterBounds(183, 133, 697, 495);
    CreateComponents();
}

void TForm1::CreateComponents() {
    // Creation order is stacking order: Image1, then Image2 over it; the buttons above both.
    Image1 = CreateImage("Image1", 5, 5, 199, 278);
    Image1->SetAutoSize(true);
    Image1->Picture().SetGraphic(MakeBuiltinPicture());

    // Columns 0 to 255 stand for the channel values; rows run from 0 for the highest peak to 256
    // for a zero count.
    Image2 = CreateImage("Image2", 240, 16, 257, 257);

    Button1 = CreateButton("Button1", "to Gray", 560, 272, 81, 41);
    Button1->OnClick = [this](TObject* sender) { Button1Click(sender); };
    Button2 = CreateButton("Button2", "RGB Histogram", 560, 328, 81, 33);
    Button2->OnClick = [this](TObject* sender) { Button2Click(sender); };
    SetTabOrder({Button1, Button2});

    openDialog_ = std::make_unique<TOpenDialog>(this);
    // Borrowed pointer: openDialog_ keeps ownership.
    OpenDialog1 = openDialog_.get();

    mainMenu_ = std::make_unique<TMainMenu>();
    MainMenu1 = mainMenu_.get();
    File1 = MainMenu1->Add(std::make_unique<TMenuItem>("File1", "File"));
    Load1 = File1->Add(std::make_unique<TMenuItem>("Load1", "Load"));
    Load1->OnClick = [this](TObject* sender) { Load1Click(sender); };
    Load1->ShowsDialog = true;
    N1 = File1->Add(std::make_unique<TMenuItem>("N1", "-"));
    Exit1 = File1->Add(std::make_unique<TMenuItem>("Exit1", "Exit"));
    Exit1->OnClick = [this](TObject* sender) { Exit1Click(sender); };
    SetMenu(*MainMenu1);

    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TForm1::FormCreate(TObject* /*Sender*/) {
    // Goes through the global, so Form1 must be set before OnCreate fires.
    Form1->SetDoubleBuffered(true);
}

void TForm1::Exit1Click(TObject* /*Sender*/) {
    Close();
}

void TForm1::Load1Click(TObject* /*Sender*/) {
    // Cancelling leaves the current picture and its position untouched.
    if (!OpenDialog1->Execute()) return;
    // The dialog has returned: from here on the work may take a while.
    TWaitCursor busy;
    const std::string name = OpenDialog1->FileName;
    Image1->Picture().LoadFromFile(name);
    Image1->SetTop(1);
    Image1->SetLeft(1);
    PictureToBitmap(*Image1);
}

void TForm1::Button1Click(TObject* /*Sender*/) {
    // The picture may still be the built-in JPEG, while the conversion works on bitmap rows.
    PictureToBitmap(*Image1);
    // Repeated presses darken: white goes 255, 254, 253, because the weighted sum is cut toward
    // zero.
    ConvertToGray(*Image1);
}

void TForm1::Button2Click(TObject* /*Sender*/) {
    PictureToBitmap(*Image1);
    TCanvas& canvas = Image2->Canvas();
    // Nothing clears Image2 first, so new curves lie over earlier ones; a picture without pixels
    // raises EZeroDivide before anything is drawn.
    DrawHistogram(*Image1, canvas);
}
