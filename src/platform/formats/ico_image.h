// One decoded image of an icon file, ready to draw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/formats/row_target.h"

// Windows makes icon images of at most 256 × 256. Anything up to four times that is still
// drawn, so an unusual but honest file works; beyond it an image is refused before any of it
// is decoded, so a forged size cannot ask for more than 4 MB.
inline constexpr int kMaxIconSide = 1024;

struct IconImage {
    int width = 0;
    int height = 0;
    // width × height pixels of 4 bytes, B, G, R, A, rows top first without padding.
    std::vector<uint8_t> pixels;
    // True: the image carries real alpha (PNG, or 32 bits with some alpha above 0) and is
    // blended by it. False: alpha is meaningless and `andMask` says how each pixel is drawn.
    bool blend = false;
    // One byte per pixel, 1 where the AND mask is set: the pixel's colour is combined with
    // what lies below by exclusive or (black there leaves the background as it was), instead
    // of replacing it. Empty for blended images.
    std::vector<uint8_t> andMask;

    // Sizes the image to width × height and hands out its rows to decode into, alpha kept.
    RowTarget Allocate(int w, int h) {
        width = w;
        height = h;
        pixels.resize(size_t(w) * size_t(h) * 4);
        return RowTarget{pixels.data(), size_t(w) * 4, w, h, 4, 0, 0, true};
    }
};
