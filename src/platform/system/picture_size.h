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

// The largest file that File > Load reads: the same memory measure as MaxPicturePixels, taken
// whole. A file's bytes are held on top of the 16 bytes per pixel of its picture, and the file
// of the largest picture is about a quarter of this (4 bytes per pixel at most, uncompressed),
// so no file whose picture can be held is refused; a larger one (a disk image renamed .jpg)
// would only be read into swap until the system ends the program.
int64_t MaxPictureFileBytes();

// Tests set a small limit; 0 restores the measured one.
void SetMaxPictureFileBytes(int64_t bytes);

// True when a width × height picture is within MaxPicturePixels (both sides non-negative).
bool PictureFits(int64_t width, int64_t height);
