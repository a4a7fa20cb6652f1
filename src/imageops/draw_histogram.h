// The "RGB Histogram" operation.
#pragma once

class TCanvas;
class TImage;

// Turns the bitmap held by `source` into 24 bits per pixel (a real change of format marks the
// area for repainting), counts each channel's values 0..255 and draws the counts onto `canvas`
// as three polylines through (i, y(i)), i = 0..255: red, then green, then blue on top, each in
// its own colour and scaled on its own so that its highest count reaches y = 0 and a count of 0
// lies at y = 256. The target is not cleared first.
//   scale = 256 / maximum, divided in the 80-bit extended format, then rounded to float;
//   y(i)  = trunc(256 - count(i) * scale), exact in the extended format.
// Throws EZeroDivide when the source has no pixels, before any pen colour is set.
// Precondition: the source's picture holds a bitmap.
void DrawHistogram(TImage& source, TCanvas& canvas);
