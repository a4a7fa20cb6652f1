// Pixel memory: the limit on picture size and the buffers that hold pixels.
//
// Fresh memory is expensive (each new page is faulted in and zeroed by the kernel), and every
// button press makes a new bitmap of the picture's size. So the buffer of a released bitmap is
// kept as one spare and handed to the next bitmap that fits it; the spare is dropped when a
// smaller picture would leave most of it unused, so kept memory shrinks with the picture.
#pragma once

#include <cstddef>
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

// An owned, uninitialised block of pixel memory. Move-only.
class PixelBuffer {
public:
    PixelBuffer() = default;
    // Throws EOutOfResources when the memory cannot be had.
    explicit PixelBuffer(size_t bytes);
    ~PixelBuffer();
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;

    uint8_t* data() noexcept { return data_; }
    const uint8_t* data() const noexcept { return data_; }
    size_t size() const noexcept { return size_; }
    size_t capacity() const noexcept { return capacity_; }
    // Uses the block for `bytes` bytes in place when it is large enough; returns false otherwise.
    bool Reuse(size_t bytes) noexcept;

private:
    void Release() noexcept;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Bytes of memory kept for reuse right now (for the soak's memory bound and tests).
size_t SparePixelMemory();
// Gives the kept memory back to the system.
void DropSparePixelMemory();
