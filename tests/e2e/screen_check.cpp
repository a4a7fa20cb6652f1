// Checks a screenshot of the running program. The window's outer top-left corner is at
// (183, 133) on the screen; the client area starts below the menu bar, whose height depends on
// the font, so it is found by locating the built-in picture, which sits at (5, 5) of the client
// area.
//
//   screen_check start SHOT      built-in picture at (5, 5), empty histogram area, face around
//   screen_check histogram SHOT  the same picture, and the histogram area white with curves
//   screen_check grey SHOT       the picture grey, the curves still there
//   screen_check under SHOT X Y  the popup whose top-left corner is at (X, Y) opens directly
//                                under what it belongs to: a menu under its highlighted item on
//                                the menu bar, a completer list under its focused field
//
// Prints what it found; exits 0 when every check holds.
#include <QImage>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>

#include "picture/builtin_picture.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"

namespace {

constexpr int kWindowLeft = 183, kWindowTop = 133;
// Colours as the screenshot's pixels compare: without alpha.
constexpr QRgb Color(int r, int g, int b) {
    return qRgb(r, g, b) & 0xFFFFFF;
}
constexpr QRgb kFace = Color(240, 240, 240);
constexpr QRgb kWhite = Color(255, 255, 255);
int failures = 0;

void Check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) ++failures;
}

QRgb BitmapPixel(TBitmap& b, int x, int y) {
    const uint8_t* p = b.ScanLine(y) + x * TBitmap::BytesPerPixel(b.PixelFormat());
    return qRgb(p[2], p[1], p[0]);
}

QRgb Screen(const QImage& shot, int x, int y) {
    return shot.pixel(x, y) & 0xFFFFFF;
}

// The screen position of the client area's top-left corner: the row offset at which the
// picture's pixels appear at (5, 5).
std::optional<QPoint> LocateClient(const QImage& shot, TBitmap& picture, bool gray) {
    for (int menu = 0; menu <= 60; ++menu) {
        const QPoint client(kWindowLeft, kWindowTop + menu);
        bool all = true;
        for (int y = 0; y < picture.Height() && all; y += 7)
            for (int x = 0; x < picture.Width() && all; x += 5) {
                QRgb want = BitmapPixel(picture, x, y);
                const QRgb got = Screen(shot, client.x() + 5 + x, client.y() + 5 + y);
                if (gray) {
                    // Its weighted brightness, give or take the last bit.
                    const double g = 0.299 * qRed(want) + 0.587 * qGreen(want) + 0.114 * qBlue(want);
                    all = qRed(got) == qGreen(got) && qGreen(got) == qBlue(got) &&
                          std::abs(qRed(got) - g) <= 1.0;
                    continue;
                }
                all = got == (want & 0xFFFFFF);
            }
        if (all) return client;
    }
    return std::nullopt;
}

// The style draws a highlighted menu item and a focused field's frame in shades of the
// selection colour, a saturated blue; window frames and the face are grey or white.
bool Bluish(QRgb c) {
    return qBlue(c) - qRed(c) >= 40;
}

// What a popup at (x, y) belongs to starts within 2 pixels of its left edge and reaches down to
// within 2 pixels of its top edge: its left side is followed from 4 pixels above the popup down.
int CheckUnder(const QImage& shot, int x, int y) {
    std::printf("popup at (%d, %d): ", x, y);
    int left = -1;
    for (int at = x - 8; at <= x + 8 && left < 0; ++at)
        if (Bluish(Screen(shot, at, y - 4))) left = at;
    int gap = -1;
    for (int dy = 1; left >= 0 && dy <= 3 && gap < 0; ++dy)
        if (Bluish(Screen(shot, left, y - dy))) gap = dy - 1;
    if (left < 0 || gap < 0) {
        std::printf("nothing highlighted or focused right above it\n");
        Check(false, "the popup opens directly under what it belongs to");
        return 1;
    }
    std::printf("what it belongs to starts at x = %d and ends %d pixel(s) above it\n", left, gap);
    Check(left >= x - 2 && left <= x + 2,
          "the popup opens directly under what it belongs to, within 2 pixels");
    return failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "under") == 0) {
        QImage shot(QString::fromLocal8Bit(argv[2]));
        if (shot.isNull()) return 2;
        return CheckUnder(shot.convertToFormat(QImage::Format_RGB32), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: screen_check start|histogram|grey SHOT | under SHOT X Y\n");
        return 2;
    }
    const std::string mode = argv[1];
    QImage shot(QString::fromLocal8Bit(argv[2]));
    if (shot.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    shot = shot.convertToFormat(QImage::Format_RGB32);

    // The built-in picture as the program decodes it.
    auto jpeg = MakeBuiltinPicture();
    TBitmap picture;
    picture.SetSize(jpeg->Width(), jpeg->Height());
    picture.Canvas().Draw(0, 0, jpeg.get());

    const auto client = LocateClient(shot, picture, mode == "grey");
    Check(client.has_value(), "the picture lies at (5, 5) of the client area, right below the menu bar");
    if (!client) return 1;
    std::printf("client area at (%d, %d): menu bar %d pixels high\n", client->x(), client->y(),
                client->y() - kWindowTop);
    auto at = [&](int x, int y) { return Screen(shot, client->x() + x, client->y() + y); };

    // The face around the picture, between the areas and beside the buttons.
    Check(at(4, 4) == kFace && at(204, 100) == kFace && at(5, 283) == kFace && at(520, 100) == kFace,
          "button face around the controls");

    const QRect area(240, 16, 257, 257);
    if (mode == "start") {
        bool face = true;
        for (int y = area.top(); y <= area.bottom(); y += 4)
            for (int x = area.left(); x <= area.right(); x += 4) face = face && at(x, y) == kFace;
        Check(face, "the empty histogram area shows the background");
    } else {
        std::set<QRgb> colors;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) colors.insert(at(x, y));
        const std::set<QRgb> allowed = {kWhite, Color(255, 0, 0), Color(0, 128, 0), Color(0, 0, 255)};
        bool onlyCurves = true;
        for (QRgb c : colors) onlyCurves = onlyCurves && allowed.count(c);
        Check(onlyCurves, "the histogram area holds only white and the three curve colours");
        Check(colors.size() == 4, "white, red, green and blue are all there");
        Check(at(240, 16) == kWhite && at(496, 16) == kWhite,
              "the top corners of the histogram area are white");
        Check(at(239, 16) == kFace && at(497, 272) == kFace && at(240, 273) == kFace,
              "the histogram area is exactly 257 x 257");
    }
    return failures == 0 ? 0 : 1;
}
