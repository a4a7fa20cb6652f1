// The main window on Qt's offscreen platform, at scale 1: layout, keyboard, handlers, loading
// and failure reporting, through the real widgets and the real file dialog.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPixmapCache>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>
#include <set>

#include "picture/picture_kinds.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg.h"
#include "platform/widgets/application.h"
#include "platform/widgets/image_area.h"
#include "ui/vesplin0.h"

// Readable failure output.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kFace{240, 240, 240};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kBlue{0, 0, 255};

Rgb BitmapPixel(const TBitmap& bitmap, int x, int y) {
    const uint8_t* p = bitmap.ScanLine(y) + x * TBitmap::BytesPerPixel(bitmap.PixelFormat());
    return {p[2], p[1], p[0]};
}

Rgb ImagePixel(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return {qRed(c), qGreen(c), qBlue(c)};
}

// A 24-bit bottom-up Windows bitmap file of w × h pixels coloured by `colour(x, y)`.
std::string BmpBytes(int w, int h, const std::function<Rgb(int, int)>& color) {
    const int stride = (w * 3 + 3) & ~3;
    const uint32_t pixels = uint32_t(stride * h), size = 54 + pixels;
    std::string b(size, '\0');
    auto put16 = [&](size_t at, uint16_t v) { b[at] = char(v), b[at + 1] = char(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { put16(at, uint16_t(v)), put16(at + 2, uint16_t(v >> 16)); };
    b[0] = 'B', b[1] = 'M';
    put32(2, size);  // file size
    put32(10, 54);   // offset of the pixels
    put32(14, 40);   // BITMAPINFOHEADER
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));  // positive: bottom row first
    put16(26, 1);            // planes
    put16(28, 24);           // bits per pixel
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = color(x, y);
            const size_t at = 54 + size_t(h - 1 - y) * size_t(stride) + size_t(x) * 3;
            b[at] = char(c.b), b[at + 1] = char(c.g), b[at + 2] = char(c.r);
        }
    return b;
}

Rgb Pattern(int x, int y) {
    return {(x * 7) & 255, (y * 5) & 255, (x + y) & 255};
}

// The exact curve of one channel: y(i) = trunc(256 - count(i) * scale), scale = float(256 / max)
// divided in the extended format.
std::array<int, 256> CurveOf(const std::array<int64_t, 256>& counts) {
    const int64_t maximum = *std::max_element(counts.begin(), counts.end());
    const float scale = float(256.0L / (long double)maximum);
    std::array<int, 256> y{};
    for (int i = 0; i < 256; ++i)
        y[i] = int(std::trunc(256.0L - (long double)counts[i] * (long double)scale));
    return y;
}

class Form1Test : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterPictureKinds();
        app = std::make_unique<TApplication>(QStringLiteral("vesplin"));
        app->SetFailurePresenter([this](const QString& caption, const QString& text) {
            captions.push_back(caption);
            boxes.push_back(text);
            // The box is shown with the normal cursor: the busy one is restored before it.
            cursorAtBox.push_back(QApplication::overrideCursor() != nullptr);
        });
        app->CreateForm(Form1);
        ASSERT_NE(Form1, nullptr);
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        app.reset();
        Form1 = nullptr;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "busy cursor left behind";
    }

    void ShowActive() {
        Form1->show();
        QApplication::setActiveWindow(Form1);
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form1));
    }

    QString Write(const QString& name, const std::string& bytes) {
        const QString path = dir.filePath(name);
        std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
        return path;
    }

    // Runs File > Load; the dialog that opens is answered with `path` (typed as a name), or
    // cancelled when there is none. What the dialog offered when it opened is kept.
    void Load(const std::optional<QString>& path) {
        offered.clear();
        auto* poll = new QTimer;
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [this, poll, path] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll->stop();
            poll->deleteLater();
            offered = dialog->selectedFiles().value(0);
            if (path) {
                dialog->selectFile(*path);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        poll->start();
        Form1->Load1->Action()->trigger();
    }

    QImage Client() { return Form1->ClientArea()->grab().toImage(); }

    struct PictureState {
        TGraphic* graphic;
        TRect bounds;
    };
    PictureState StateOfImage1() { return {Form1->Image1->Picture().Graphic(), Form1->Image1->BoundsRect()}; }

    std::unique_ptr<TApplication> app;
    std::vector<QString> captions, boxes;
    std::vector<bool> cursorAtBox;
    QString offered;
    QTemporaryDir dir;
};

TEST_F(Form1Test, LayoutMatchesTheDesign) {
    ShowActive();
    EXPECT_EQ(Form1->windowTitle(), "Form1");
    // The outer rectangle, frame included (the offscreen platform draws a thin one).
    EXPECT_EQ(Form1->frameGeometry(), QRect(183, 133, 697, 495));

    // The client area starts right below the menu bar.
    QMenuBar* bar = Form1->menuBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(Form1->ClientViewport()->mapTo(Form1, QPoint(0, 0)), QPoint(0, bar->geometry().bottom() + 1));
    EXPECT_EQ(Form1->ClientViewport()->width(), Form1->width());

    auto areaOf = [](TImage* image) { return Form1->ImageAreaOf(*image)->geometry(); };
    EXPECT_EQ(areaOf(Form1->Image1), QRect(5, 5, 199, 278));
    EXPECT_EQ(areaOf(Form1->Image2), QRect(240, 16, 257, 257));
    EXPECT_EQ(Form1->Button1->geometry(), QRect(560, 272, 81, 41));
    EXPECT_EQ(Form1->Button2->geometry(), QRect(560, 328, 81, 33));
    EXPECT_EQ(Form1->Button1->text(), "to Gray");
    EXPECT_EQ(Form1->Button2->text(), "RGB Histogram");
    // Both captions fit their buttons in the window's font.
    for (TButton* b : {Form1->Button1, Form1->Button2})
        EXPECT_LE(b->fontMetrics().horizontalAdvance(b->text()), b->width() - 4) << b->text().toStdString();
    EXPECT_EQ(Form1->font().pixelSize(), 11);

    EXPECT_EQ(Form1->ScrollRange(), QSize(641, 361));
    EXPECT_FALSE(Form1->Scroller()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(Form1->Scroller()->verticalScrollBar()->isVisible());
    EXPECT_TRUE(Form1->DoubleBuffered());  // FormCreate ran
    EXPECT_EQ(app->MainForm(), Form1);
}

TEST_F(Form1Test, StartsWithTheBuiltInPictureAndAnEmptyHistogramArea) {
    ShowActive();
    auto* jpeg = dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->Width(), 199);
    EXPECT_EQ(jpeg->Height(), 278);

    // The JPEG as the conversion would render it, against what the window shows.
    TBitmap rendered;
    rendered.SetSize(199, 278);
    rendered.Canvas().Draw(0, 0, jpeg);
    const QImage client = Client();
    for (auto [x, y] : {std::pair{0, 0}, {198, 0}, {0, 277}, {198, 277}, {100, 140}, {37, 211}})
        EXPECT_EQ(ImagePixel(client, 5 + x, 5 + y), BitmapPixel(rendered, x, y)) << x << "," << y;
    // The button face around the picture and through the empty histogram area.
    for (auto [x, y] : {std::pair{4, 4}, {204, 100}, {5, 283}, {240, 16}, {368, 144}, {496, 272}})
        EXPECT_EQ(ImagePixel(client, x, y), kFace) << x << "," << y;
}

TEST_F(Form1Test, KeyboardReachesOnlyTheButtonsInTabOrder) {
    ShowActive();
    EXPECT_EQ(QApplication::focusWidget(), Form1->Button1);
    EXPECT_TRUE(Form1->Button1->isDefault());  // the focused button shows the default border
    const std::vector<std::pair<Qt::KeyboardModifiers, QWidget*>> steps = {
        {Qt::NoModifier, Form1->Button2},
        {Qt::NoModifier, Form1->Button1},  // wraps around
        {Qt::ShiftModifier, Form1->Button2},
        {Qt::ShiftModifier, Form1->Button1},
    };
    for (const auto& [modifiers, expected] : steps) {
        QTest::keyClick(QApplication::focusWidget(),
                        modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_TRUE(static_cast<QPushButton*>(expected)->isDefault());
    }
    EXPECT_FALSE(Form1->Button2->isDefault());
}

TEST_F(Form1Test, EnterAndSpacePressTheFocusedButton) {
    ShowActive();
    // Enter on "to Gray": the picture becomes a grey 24-bit bitmap.
    ASSERT_EQ(QApplication::focusWidget(), Form1->Button1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto* bitmap = dynamic_cast<TBitmap*>(Form1->Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    const Rgb p = BitmapPixel(*bitmap, 100, 100);
    EXPECT_TRUE(p.r == p.g && p.g == p.b) << p;

    // Space on "RGB Histogram": Image2 gets its bitmap.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form1->Button2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_NE(dynamic_cast<TBitmap*>(Form1->Image2->Picture().Graphic()), nullptr);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Form1Test, AccessKeysOpenFileAndChooseExit) {
    ShowActive();
    EXPECT_EQ(Form1->File1->Action()->text(), "&File");
    EXPECT_EQ(Form1->Load1->Action()->text(), "&Load");
    EXPECT_EQ(Form1->Exit1->Action()->text(), "&Exit");
    EXPECT_TRUE(Form1->N1->Action()->isSeparator());

    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->menuAction(), Form1->File1->Action());
    QTest::keyClick(popup, Qt::Key_E);
    EXPECT_TRUE(app->Terminated());
    EXPECT_FALSE(Form1->isVisible());
}

TEST_F(Form1Test, F10ReachesTheMenuBar) {
    ShowActive();
    QTest::keyClick(Form1->Button1, Qt::Key_F10);
    EXPECT_EQ(Form1->menuBar()->activeAction(), Form1->File1->Action());
    QTest::keyClick(Form1->menuBar(), Qt::Key_Escape);
}

TEST_F(Form1Test, AltFLOpensTheFileDialog) {
    ShowActive();
    QTest::keyClick(Form1, Qt::Key_F, Qt::AltModifier);
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(popup, nullptr);
    bool dialogSeen = false;
    QTimer::singleShot(50, [&] {
        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            dialogSeen = true;
            EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(d->fileMode(), QFileDialog::AnyFile);
            EXPECT_EQ(d->nameFilters(), QStringList{"All Files (*)"});
            d->reject();
        }
    });
    QTest::keyClick(popup, Qt::Key_L);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(Form1->OpenDialog1->FileName.empty());
    // That the dialog keeps no history or last folder is checked end to end (tests/e2e), where
    // the program runs under empty home and XDG folders that must stay empty.
}

// The curves of a grey picture are one curve, drawn red, green, then blue: blue wins every pixel.
TEST_F(Form1Test, ToGrayThenHistogramDrawsTheExactCurves) {
    ShowActive();
    Form1->Button1->click();
    Form1->Button2->click();
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();

    auto& source = dynamic_cast<TBitmap&>(*Form1->Image1->Picture().Graphic());
    std::array<int64_t, 256> counts{};
    for (int y = 0; y < source.Height(); ++y)
        for (int x = 0; x < source.Width(); ++x) {
            const Rgb p = BitmapPixel(source, x, y);
            ASSERT_TRUE(p.r == p.g && p.g == p.b);
            ++counts[p.r];
        }
    const std::array<int, 256> curve = CurveOf(counts);

    auto& histogram = dynamic_cast<TBitmap&>(*Form1->Image2->Picture().Graphic());
    ASSERT_EQ(histogram.Width(), 257);
    ASSERT_EQ(histogram.Height(), 257);
    // Each segment starts on its point: every point but the last is set, in blue.
    for (int i = 0; i < 255; ++i) EXPECT_EQ(BitmapPixel(histogram, i, curve[i]), kBlue) << i;
    std::set<std::pair<int, int>> colors;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) {
            const Rgb p = BitmapPixel(histogram, x, y);
            EXPECT_TRUE(p == kWhite || p == kBlue) << x << "," << y << " " << p;
        }
    // Nothing lies right of the last point.
    for (int y = 0; y < 257; ++y) EXPECT_EQ(BitmapPixel(histogram, 256, y), kWhite);

    // And the window shows Image2's bitmap as it is.
    const QImage client = Client();
    for (int i = 0; i < 255; i += 17) EXPECT_EQ(ImagePixel(client, 240 + i, 16 + curve[i]), kBlue) << i;
    EXPECT_EQ(ImagePixel(client, 240 + 256, 16 + 256), kWhite);
}

TEST_F(Form1Test, SecondPressDrawsOverTheFirst) {
    ShowActive();
    Form1->Button2->click();  // colour curves
    auto& histogram = dynamic_cast<TBitmap&>(*Form1->Image2->Picture().Graphic());
    std::set<std::pair<int, int>> red, green;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) {
            if (BitmapPixel(histogram, x, y) == kRed) red.insert({x, y});
            if (BitmapPixel(histogram, x, y) == kGreen) green.insert({x, y});
        }
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(green.empty());

    Form1->Button1->click();
    Form1->Button2->click();  // grey curves: blue only, over the old ones
    EXPECT_EQ(Form1->Image2->Picture().Graphic(), &histogram) << "the same bitmap stays";
    size_t redLeft = 0, blueNow = 0;
    for (int y = 0; y < 257; ++y)
        for (int x = 0; x < 257; ++x) {
            const Rgb p = BitmapPixel(histogram, x, y);
            if (p == kRed) {
                ++redLeft;
                EXPECT_TRUE(red.count({x, y}));
            }
            if (p == kBlue) ++blueNow;
        }
    EXPECT_GT(redLeft, 0u) << "the first curves were cleared";
    EXPECT_GT(blueNow, 0u);
    EXPECT_TRUE(boxes.empty());
}

struct LoadFailure {
    const char* file;  // written in the temporary folder unless `missing`
    std::string content;
    bool missing;
    const char* message;  // as shown; "%s" stands for the full name
};
void PrintTo(const LoadFailure& c, std::ostream* os) {
    *os << c.file;
}

// The style caches what it draws under keys of each dialog's own palette: kept, those entries
// (and, once dropped, their keys) would pile up with every dialog shown. Nothing may stay in
// Qt's shared pixmap cache, before or after a dialog.
TEST_F(Form1Test, NoPixmapStaysInTheSharedCacheAroundTheOpenDialog) {
    ShowActive();
    QPixmap marker(64, 64);
    marker.fill(Qt::red);
    QPixmap found;
    EXPECT_FALSE(QPixmapCache::insert("marker", marker) && QPixmapCache::find("marker", &found));
    Load(std::nullopt);
    EXPECT_FALSE(QPixmapCache::insert("marker", marker) && QPixmapCache::find("marker", &found));
}

class LoadFailureTest : public Form1Test, public ::testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadFailureTest, ShowsTheMessageAndChangesNothing) {
    const LoadFailure& c = GetParam();
    ShowActive();
    const QString path = c.missing ? dir.filePath(c.file) : Write(c.file, c.content);
    const PictureState before = StateOfImage1();

    Load(path);
    ASSERT_EQ(boxes.size(), 1u);
    QString expected = QString::fromUtf8(c.message);
    expected.replace("%s", path);
    if (expected.contains('#'))
        EXPECT_TRUE(QRegularExpression("^JPEG error #\\d+\\.$").match(boxes[0]).hasMatch())
            << boxes[0].toStdString();
    else
        EXPECT_EQ(boxes[0].toStdString(), expected.toStdString());
    EXPECT_EQ(captions[0], "vesplin");
    EXPECT_FALSE(cursorAtBox[0]);

    const PictureState after = StateOfImage1();
    EXPECT_EQ(after.graphic, before.graphic);
    EXPECT_EQ(after.bounds, before.bounds);
    // The name stays chosen: the next Load offers it again.
    EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(Form1->OpenDialog1->FileName)), path);
    Load(std::nullopt);
    EXPECT_EQ(offered, path);
    EXPECT_EQ(boxes.size(), 1u);
}

const std::string kJpegBytes = [] {
    QFile f(QStringLiteral(VESPLIN_CORPUS_DIR "/libjpeg-turbo/testorig.jpg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}();

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailureTest,
    ::testing::Values(
        LoadFailure{"picture.png", "x", false, "Unknown picture file extension (.png)"},
        LoadFailure{"noextension", "x", false, "Unknown picture file extension (.)"},
        LoadFailure{"gone.bmp", "", true, "Cannot open file %s."},
        LoadFailure{"jpeg-inside.bmp", kJpegBytes, false, "Bitmap image is not valid."},
        LoadFailure{"bitmap-inside.jpg", BmpBytes(4, 4, Pattern), false, "JPEG error #N."},
        LoadFailure{"short.bmp", BmpBytes(40, 40, Pattern).substr(0, 300), false, "Stream read error."},
        LoadFailure{"Gr\xc3\xbc\xc3\x9f\xc3\xa9 a long name with spaces and more spaces to go past the usual "
                    "width of the name field in the dialog.tiff",
                    "x", false, "Unknown picture file extension (.tiff)"}));

TEST_F(Form1Test, LoadsABitmapMovesToOneOneAndConverts) {
    ShowActive();
    const QString path = Write("pattern.BMP", BmpBytes(30, 20, Pattern));
    Load(path);
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(Form1->Image1->BoundsRect(), (TRect{1, 1, 31, 21}));
    EXPECT_EQ(Form1->ImageAreaOf(*Form1->Image1)->geometry(), QRect(1, 1, 30, 20));
    auto* bitmap = dynamic_cast<TBitmap*>(Form1->Image1->Picture().Graphic());
    ASSERT_NE(bitmap, nullptr);
    const QImage client = Client();
    for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {13, 7}}) {
        EXPECT_EQ(BitmapPixel(*bitmap, x, y), Pattern(x, y));
        EXPECT_EQ(ImagePixel(client, 1 + x, 1 + y), Pattern(x, y));
    }
    EXPECT_EQ(ImagePixel(client, 31, 10), kFace);

    // "RGB Histogram" leaves the colours in a 24-bit bitmap (blue, green, red bytes); the
    // window paints those rows in the right order.
    Form1->Button2->click();
    ASSERT_EQ(bitmap->PixelFormat(), pf24bit);
    const QImage packed = Client();
    for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {29, 19}, {13, 7}})
        EXPECT_EQ(ImagePixel(packed, 1 + x, 1 + y), Pattern(x, y)) << x << "," << y;

    // "to Gray" turns it grey, still 24 bits.
    Form1->Button1->click();
    ASSERT_EQ(bitmap->PixelFormat(), pf24bit);
    const QImage gray = Client();
    for (auto [x, y] : {std::pair{0, 0}, {29, 19}, {13, 7}})
        EXPECT_EQ(ImagePixel(gray, 1 + x, 1 + y), BitmapPixel(*bitmap, x, y));
    EXPECT_NE(BitmapPixel(*bitmap, 13, 7), Pattern(13, 7));

    // Cancelling the next dialog changes nothing, not even the name.
    const std::string name = Form1->OpenDialog1->FileName;
    Load(std::nullopt);
    EXPECT_EQ(Form1->OpenDialog1->FileName, name);
    EXPECT_EQ(Form1->Image1->Picture().Graphic(), bitmap);
}

TEST_F(Form1Test, TwoFailuresGiveTwoBoxesAndTheWindowStaysUsable) {
    ShowActive();
    Load(Write("a.gif", "x"));
    Load(dir.filePath("missing.jpg"));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], "Unknown picture file extension (.gif)");
    EXPECT_EQ(boxes[1], "Cannot open file " + dir.filePath("missing.jpg") + ".");
    Form1->Button2->click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_NE(dynamic_cast<TBitmap*>(Form1->Image2->Picture().Graphic()), nullptr);
}

TEST_F(Form1Test, EmptyBitmapThenHistogramDividesByZero) {
    ShowActive();
    Load(Write("empty.bmp", ""));
    ASSERT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(Form1->Image1->BoundsRect(), (TRect{1, 1, 200, 279}));  // moved, size kept

    Form1->Button2->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Floating point division by zero.");
    auto* histogram = dynamic_cast<TBitmap*>(Form1->Image2->Picture().Graphic());
    ASSERT_NE(histogram, nullptr);
    for (int y = 0; y < 257; y += 8)
        for (int x = 0; x < 257; x += 8) ASSERT_EQ(BitmapPixel(*histogram, x, y), kWhite);
    const QImage client = Client();
    EXPECT_EQ(ImagePixel(client, 1, 1), kFace);  // Image1 paints nothing
    EXPECT_EQ(ImagePixel(client, 240, 16), kWhite);
}

TEST_F(Form1Test, BrokenJpegThenHistogramLeavesImage2Empty) {
    ShowActive();
    // An empty JPEG file loads (no header to read) and fails in the conversion.
    Load(Write("empty.jpg", ""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].startsWith("JPEG error #")) << boxes[0].toStdString();
    EXPECT_NE(dynamic_cast<TJPEGImage*>(Form1->Image1->Picture().Graphic()), nullptr)
        << "kept, not converted";
    EXPECT_EQ(Form1->Image1->BoundsRect(), (TRect{1, 1, 200, 279}));

    // Painting it fails quietly, once.
    TImageArea* area = Form1->ImageAreaOf(*Form1->Image1);
    (void)Client();
    EXPECT_TRUE(area->RenderingFailed());

    Form1->Button2->click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], boxes[0]);
    EXPECT_EQ(Form1->Image2->Picture().Graphic(), nullptr);
    EXPECT_EQ(ImagePixel(Client(), 240 + 128, 16 + 128), kFace);
}

TEST_F(Form1Test, LargePictureScrollsAndStaysUnderImage2AndTheButtons) {
    ShowActive();
    Load(Write("big.bmp", BmpBytes(900, 700, [](int, int) { return Rgb{10, 20, 30}; })));
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(Form1->ScrollRange(), QSize(901, 701));
    QTest::qWait(20);
    EXPECT_TRUE(Form1->Scroller()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(Form1->Scroller()->verticalScrollBar()->isVisible());

    QImage client = Client();
    EXPECT_EQ(ImagePixel(client, 300, 100), (Rgb{10, 20, 30})) << "Image1 shows through the empty Image2";
    Form1->Button2->click();
    client = Client();
    EXPECT_EQ(ImagePixel(client, 240 + 256, 16 + 256), kWhite) << "Image2 covers Image1";
    EXPECT_NE(ImagePixel(client, 560 + 40, 272 + 20), (Rgb{10, 20, 30})) << "the button lies on top";

    // Scrolling moves every control together; resizing the window moves none.
    Form1->Scroller()->horizontalScrollBar()->setValue(100);
    EXPECT_EQ(Form1->Button1->mapTo(Form1->ClientViewport(), QPoint(0, 0)), QPoint(460, 272));
    EXPECT_EQ(Form1->ImageAreaOf(*Form1->Image2)->mapTo(Form1->ClientViewport(), QPoint(0, 0)),
              QPoint(140, 16));
    Form1->Scroller()->horizontalScrollBar()->setValue(0);
    Form1->resize(400, 300);
    EXPECT_EQ(Form1->Button1->geometry(), QRect(560, 272, 81, 41));
    EXPECT_EQ(Form1->ImageAreaOf(*Form1->Image1)->geometry(), QRect(1, 1, 900, 700));
}

// A graphic whose drawing fails, counting its attempts.
class FailingGraphic : public TGraphic {
public:
    explicit FailingGraphic(int* attempts) : attempts_(attempts) {}
    int Width() const override { return 50; }
    int Height() const override { return 40; }
    bool Empty() const override { return false; }
    void LoadFromBytes(std::vector<uint8_t>) override {}
    void Draw(TCanvas&, const TRect&) override {
        ++*attempts_;
        throw EOutOfResources();
    }

private:
    int* attempts_;
};

TEST_F(Form1Test, AFailingPictureIsNotRetriedOnEveryRepaint) {
    ShowActive();
    int attempts = 0;
    Form1->Image1->Picture().SetGraphic(std::make_unique<FailingGraphic>(&attempts));
    TImageArea* area = Form1->ImageAreaOf(*Form1->Image1);
    for (int i = 0; i < 3; ++i) {
        area->repaint();
        (void)Client();
    }
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(ImagePixel(Client(), 5, 5), kFace);
    // A change of the picture gives it another chance.
    Form1->Image1->Picture().SetGraphic(std::make_unique<FailingGraphic>(&attempts));
    (void)Client();
    EXPECT_EQ(attempts, 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Form1Test, ImageAreasAreGraphicsForAssistiveTechnology) {
    ShowActive();
    for (TImage* image : {Form1->Image1, Form1->Image2}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(Form1->ImageAreaOf(*image));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Graphic);
        EXPECT_EQ(a->text(QAccessible::Name), QString::fromStdString(image->Name()));
        const QRect r = a->rect();
        EXPECT_EQ(r.size(), QSize(image->Width(), image->Height()));
        EXPECT_EQ(r.topLeft(), Form1->ClientViewport()->mapToGlobal(QPoint(image->Left(), image->Top())));
    }
    QAccessibleInterface* b = QAccessible::queryAccessibleInterface(Form1->Button2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->text(QAccessible::Name), "RGB Histogram");
}

TEST_F(Form1Test, OuterSizeHoldsFromTheFirstShowingAndAfterMinimiseAndRestore) {
    const QRect outer(183, 133, 697, 495);
    Form1->show();
    // No event has been handled yet: the window is shown with its outer size already.
    EXPECT_EQ(Form1->frameGeometry(), outer);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form1));
    EXPECT_EQ(Form1->frameGeometry(), outer);

    Form1->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([] { return Form1->isMinimized(); }));
    Form1->showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Form1->isMinimized() && Form1->frameGeometry() == outer; }));
    EXPECT_EQ(Form1->frameGeometry(), outer);
}

// A load into a scrolled window places the new picture at (1, 1) of the visible part of the
// client area: the scroll position stays, and the ranges, in unscrolled coordinates, grow.
TEST_F(Form1Test, LoadIntoAScrolledWindowShowsThePictureAtOneOneOfWhatIsVisible) {
    ShowActive();
    Load(Write("first.bmp", BmpBytes(900, 700, [](int, int) { return Rgb{10, 20, 30}; })));
    ASSERT_TRUE(boxes.empty());
    QScrollBar* across = Form1->Scroller()->horizontalScrollBar();
    QScrollBar* down = Form1->Scroller()->verticalScrollBar();
    across->setValue(150);
    down->setValue(120);
    ASSERT_EQ(across->value(), 150);
    ASSERT_EQ(down->value(), 120);

    // Larger than the first, so that no range shrinks below the scroll position on the way.
    Load(Write("second.bmp", BmpBytes(1000, 800, Pattern)));
    ASSERT_TRUE(boxes.empty());
    EXPECT_EQ(across->value(), 150);
    EXPECT_EQ(down->value(), 120);
    EXPECT_EQ(Form1->Image1->Left(), 1);
    EXPECT_EQ(Form1->Image1->Top(), 1);
    EXPECT_EQ(Form1->Image1->BoundsRect(), (TRect{151, 121, 1151, 921}));
    EXPECT_EQ(Form1->ScrollRange(), QSize(1151, 921));
    EXPECT_EQ(across->maximum(), 1151 - Form1->ClientViewport()->width());
    EXPECT_EQ(down->maximum(), 921 - Form1->ClientViewport()->height());

    // On screen: the picture's corner one pixel inside the visible client area's corner.
    const QImage visible = Form1->ClientViewport()->grab().toImage();
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {37, 23}})
        EXPECT_EQ(ImagePixel(visible, 1 + x, 1 + y), Pattern(x, y)) << x << "," << y;
    EXPECT_EQ(ImagePixel(visible, 0, 0), kFace);
    EXPECT_EQ(ImagePixel(visible, 1, 0), kFace);
}

// Alt pressed and released alone, or F10, enters the menu bar, and the entry shows: "File" is
// highlighted while its menu is still closed.
TEST_F(Form1Test, KeyboardEntryToTheMenuBarHighlightsFile) {
    struct Entry {
        const char* keys;
        std::function<void()> press;
    };
    const Entry entries[] = {
        {"F10", [] { QTest::keyClick(Form1->Button1, Qt::Key_F10); }},
        {"Alt",
         [] {
             QTest::keyPress(Form1->Button1, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(Form1->Button1, Qt::Key_Alt, Qt::NoModifier);
         }},
    };
    ShowActive();
    QMenuBar* bar = Form1->menuBar();
    const QRect file = bar->actionGeometry(Form1->File1->Action());
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    auto highlightedShare = [&] {
        const QImage image = bar->grab().toImage();
        int count = 0;
        for (int y = file.top(); y <= file.bottom(); ++y)
            for (int x = file.left(); x <= file.right(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) == (highlight & 0xFFFFFF);
        return double(count) / (file.width() * file.height());
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.keys);
        EXPECT_LT(highlightedShare(), 0.1);
        entry.press();
        EXPECT_EQ(bar->activeAction(), Form1->File1->Action());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the menu stays closed";
        EXPECT_GT(highlightedShare(), 0.5);
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_EQ(bar->activeAction(), nullptr);
    }
}

// Types `name` key by key into the open dialog's file name field, as a user does, and presses
// Enter. True when that confirmed the dialog; a dialog left open is cancelled.
bool TypeIntoOpenDialogAndPressEnter(const QString& name) {
    bool confirmed = false;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, name, &confirmed] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!field) {
            dialog->reject();
            return;
        }
        QApplication::setActiveWindow(dialog);
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, name);
        // While the completer's list is shown it holds the keyboard, so Enter reaches the list,
        // as it does on a real display.
        QWidget* list = field->completer() ? field->completer()->popup() : nullptr;
        QTest::keyClick(list && list->isVisible() ? list : static_cast<QWidget*>(field), Qt::Key_Return);
        confirmed = !dialog->isVisible() && dialog->result() == QDialog::Accepted;
        if (dialog->isVisible()) dialog->reject();
    });
    poll->start();
    Form1->Load1->Action()->trigger();
    return confirmed;
}

TEST_F(Form1Test, ALongTypedPathIsConfirmedByEnterEveryTime) {
    ShowActive();
    const QString folder = dir.filePath(QStringLiteral("a folder with a long name/and one more below it"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // Files with a shared beginning, so that the completer has a list to show while typing.
    for (int i = 0; i < 10; ++i)
        Write(QStringLiteral("a folder with a long name/and one more below it/picture-%1.bmp").arg(i),
              BmpBytes(10 + i, 6, Pattern));
    for (int i = 0; i < 10; ++i) {
        const QString path = folder + QStringLiteral("/picture-%1.bmp").arg(i);
        ASSERT_GT(path.size(), 45);
        EXPECT_TRUE(TypeIntoOpenDialogAndPressEnter(path)) << "try " << i;
        EXPECT_EQ(QFile::decodeName(QByteArray::fromStdString(Form1->OpenDialog1->FileName)), path);
        EXPECT_EQ(Form1->Image1->Width(), 10 + i);
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Form1Test, OpenDialogColumnsShowTheirWholeTexts) {
    ShowActive();
    Load(Write("small.bmp", BmpBytes(4, 4, Pattern)));
    Write("large file with a size in KiB.bin", std::string(269312, 'x'));
    bool checked = false;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        if (view) {
            // The dialog reads the folder on a thread of its own.
            EXPECT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) >= 2; }));
            QTest::qWait(0);
            QHeaderView* header = view->header();
            checked = header->count() == 4;
            for (int column = 1; column < header->count(); ++column)
                EXPECT_GE(header->sectionSize(column),
                          static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
                    << "column " << column;
        }
        dialog->reject();
    });
    poll->start();
    Form1->Load1->Action()->trigger();
    EXPECT_TRUE(checked);
}

// Qt's own texts in the open dialog follow the user's language (Qt's catalogue); the dialog's
// title and the failure texts are the program's and stay English. ctest runs this under German
// and French too (tests/CMakeLists.txt); the buttons are Debian's translations.
TEST_F(Form1Test, OpenDialogButtonsFollowTheLanguageAndTheProgramsTextsDoNot) {
    struct Language {
        const char* code;
        const char* open;
        const char* cancel;
    };
    const Language languages[] = {
        {"C", "&Open", "Cancel"},
        {"en", "&Open", "Cancel"},
        {"de", "&\u00d6ffnen", "Abbrechen"},
        {"fr", "&Ouvrir", "Annuler"},
    };
    const QString code = QLocale::system().name().section(QLatin1Char('_'), 0, 0);
    const Language* expected = nullptr;
    for (const Language& language : languages)
        if (code == QLatin1String(language.code)) expected = &language;
    ASSERT_NE(expected, nullptr) << "no texts known for the language " << code.toStdString();

    ShowActive();
    QString title, open, cancel;
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll->stop();
        poll->deleteLater();
        title = dialog->windowTitle();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
            if (QPushButton* button = buttons->button(QDialogButtonBox::Open)) open = button->text();
            if (QPushButton* button = buttons->button(QDialogButtonBox::Cancel)) cancel = button->text();
        }
        dialog->reject();
    });
    poll->start();
    Form1->Load1->Action()->trigger();
    EXPECT_EQ(title, "Open");
    EXPECT_EQ(open.toStdString(), expected->open);
    EXPECT_EQ(cancel.toStdString(), expected->cancel);

    Load(Write("a.gif", "x"));
    Load(dir.filePath("missing.jpg"));
    EXPECT_EQ(captions, (std::vector<QString>{"vesplin", "vesplin"}));
    EXPECT_EQ(boxes, (std::vector<QString>{"Unknown picture file extension (.gif)",
                                           "Cannot open file " + dir.filePath("missing.jpg") + "."}));
}

}  // namespace
