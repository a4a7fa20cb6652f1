// The "to Gray" operation.
#pragma once

class TImage;

// Turns the bitmap held by `image` into 24 bits per pixel (a real change of format marks the
// area for repainting) and replaces every pixel, in place, by (g, g, g): g = trunc(0.299 R +
// 0.587 G + 0.114 B) as the 80-bit extended format computes it with the doubles nearest those
// weights, in the order (R * wR + G * wG) + B * wB. Row bytes beyond the pixels are left alone;
// the pixel writes mark nothing. A picture of width or height 0 is left as it is, no failure.
// Without memory for the table of row addresses it throws EOutOfMemory, the bitmap set to 24
// bits and no pixel changed.
// Precondition: the picture holds a bitmap.
void ConvertToGray(TImage& image);
