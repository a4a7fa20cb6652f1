// Pixel memory: the buffers that hold pixels (the limit on picture size comes with it).
//
// Fresh memory is expensive (each new page is faulted in and zeroed by the kernel), and every
// button press makes a new bitmap of the picture's size. So the buffer of a released bitmap is
// kept as one spare and handed to the next bitmap that fits it; the spare is dropped when a
// smaller picture would leave most of it unused, so kept memory shrinks with the picture.
// Large buffers are mapped from the system directly (on huge-page boundaries from 2 MiB on), so
// pictures of changing sizes never fragment the allocator's heap.
//
// Under AddressSanitizer none of this holds: see kPixelMemoryWatched.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/system/picture_size.h"

// Whether this build runs under AddressSanitizer. Every pixel buffer then comes from malloc at
// exactly its size, and neither the spare nor Reuse serves, so the sanitizer checks every row
// write into a picture on both sides: a mapped block's lead-in and page rounding, a spare up to
// twice the size needed and a block reused for fewer bytes would each hide an overrun (and
// poisoning such slack by hand works at 8-byte granularity, missing a 1-byte overrun).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kPixelMemoryWatched = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kPixelMemoryWatched = true;
#else
inline constexpr bool kPixelMemoryWatched = false;
#endif
#else
inline constexpr bool kPixelMemoryWatched = false;
#endif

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
    // Uses the block for `bytes` bytes in place when it is large enough; returns false otherwise,
    // and always when kPixelMemoryWatched (the caller then takes a new buffer of that size).
    bool Reuse(size_t bytes) noexcept;

private:
    void Release() noexcept;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Bytes of memory kept for reuse right now (for the soak's memory bound and tests); always 0
// when kPixelMemoryWatched.
size_t SparePixelMemory();
// Gives the kept memory back to the system.
void DropSparePixelMemory();
// Whether a block of pixel memory was laid out for huge pages (2 MiB and more, on a huge-page
// boundary; whether the system grants them is its own choice).
bool PixelMemoryUsesHugePages(const uint8_t* data, size_t capacity);
// Whether blocks laid out for huge pages are also asked for with them. Untried at start: the
// first block whose pixels fill two huge pages tries both ways and settles it for the process.
// Tests and benchmarks set it to compare the ways.
enum class HugePages { kUntried, kAsked, kNotAsked };
void SetHugePages(HugePages choice);
HugePages CurrentHugePages();
// Makes the allocator map every large block (Qt's images too) directly from the system and
// give it back when freed, with a fixed threshold. Called once at start.
void MapLargeBlocksDirectly();
