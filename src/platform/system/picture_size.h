// The limit on picture size: every reader checks a picture against it before it allocates,
// and every bitmap before it takes pixel memory.
#pragma once

#include <cstdint>

// The largest picture, in pixels, that the program makes a bitmap of: the smaller of
// 2^31 - 1 (the histogram's counts are signed 32-bit) and what the machine's memory can hold
// at kBytesPerPixelBudget bytes per pixel. Measured once, at first use.
int64_t MaxPicturePixels();

// Tests and fuzzing set a small limit; 0 restores the measured one.
void SetMaxPicturePixels(int64_t pixels);

// Each pixel of a picture may be held by two 4-byte bitmaps during a conversion and by a
// decoder's own buffer meanwhile; 16 bytes per pixel leaves room for all of them and for the
// rest of the process.
inline constexpr int64_t kBytesPerPixelBudget = 16;

// True when a width × height picture is within MaxPicturePixels (both sides non-negative).
bool PictureFits(int64_t width, int64_t height);
