// Where a decoder puts the pixels: rows of a bitmap it writes into. Every reader of pictures
// (the JPEG, .bmp and icon readers and the bitmaps inside metafiles) decodes into this one
// shape, so the owner of the pixels (a TBitmap, an icon image, a QImage) hands out its rows
// and keeps the memory.
#pragma once

#include <cstddef>
#include <cstdint>

// Rows of 3-byte (B, G, R) or 4-byte (B, G, R, A) pixels, top row first, `stride` bytes apart.
// The decoded picture's top-left corner lands at (left, top); a reader that can clip drops
// whatever falls outside width × height, the others need a target of the picture's size at
// (0, 0). firstRow may be null when width or height is 0.
struct RowTarget {
    uint8_t* firstRow = nullptr;
    size_t stride = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 4;
    int left = 0;
    int top = 0;
    // The fourth byte takes the file's alpha where the file has one; 0xFF otherwise.
    bool keepAlpha = false;

    uint8_t* Row(int y) const { return firstRow + size_t(y) * stride; }
};
