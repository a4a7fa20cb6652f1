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

// The largest file that File > Load reads: the memory available right now, measured at each
// call (the kernel's MemAvailable, or the address space left under RLIMIT_AS when that is
// less). A file is held whole on top of its picture, which needs 16 bytes per pixel while the
// file has at most about 4 (uncompressed 32-bit rows): a file beyond the memory available could
// not be followed by its picture either, and is refused before it is read rather than read
// into swap until the system ends the program. The picture bound is measured once, against
// the whole memory, so a file within it may still be refused when memory is short at the time.
int64_t MaxPictureFileBytes();

// Tests set a small limit; 0 restores the measured one.
void SetMaxPictureFileBytes(int64_t bytes);

// True when a width × height picture is within MaxPicturePixels (both sides non-negative).
bool PictureFits(int64_t width, int64_t height);
