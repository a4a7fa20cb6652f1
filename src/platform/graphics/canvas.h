// TCanvas: the drawing surface of a bitmap, with its pen.
#pragma once

#include <cstdint>

#include "platform/graphics/graphic.h"

class TBitmap;

// Colours: 0x00BBGGRR, red in the low byte.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clWhite = 0xFFFFFF;

inline constexpr uint8_t RedOf(TColor c) {
    return uint8_t(c);
}
inline constexpr uint8_t GreenOf(TColor c) {
    return uint8_t(c >> 8);
}
inline constexpr uint8_t BlueOf(TColor c) {
    return uint8_t(c >> 16);
}

enum TPenStyle { psSolid };
enum TPenMode { pmCopy };

// The pen of a new canvas: one pixel wide, solid, copying its colour onto every pixel.
struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = psSolid;
    TPenMode Mode = pmCopy;
};

class TCanvas {
public:
    explicit TCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TPen& Pen() { return pen_; }
    TBitmap& Bitmap() { return bitmap_; }
    TPoint PenPos() const { return penPos_; }

    // Makes (x, y) the current position; draws nothing, reports nothing.
    void MoveTo(int x, int y) { penPos_ = {x, y}; }
    // Draws a line from the current position to (x, y) in the pen's colour: the start pixel is
    // set, the end pixel left out; pixels outside the bitmap are clipped. Reports a change.
    void LineTo(int x, int y);
    // Draws the graphic at its own size with its top-left corner at (x, y); nothing when the
    // graphic is null or empty.
    void Draw(int x, int y, TGraphic* graphic);

    // Sets one pixel (clipped), reporting nothing.
    void PutPixel(int x, int y, TColor color);

private:
    TBitmap& bitmap_;
    TPen pen_;
    TPoint penPos_;
};
