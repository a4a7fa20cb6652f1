#include "platform/graphics/pixel_memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/failures/failures.h"

namespace {

constexpr int64_t kMaxCountablePixels = std::numeric_limits<int32_t>::max();

// Blocks smaller than this come cheaply from the allocator's own free lists.
constexpr size_t kSpareMinimum = size_t{1} << 20;

// Physical memory, or the address-space limit when one is set and lower. Both the picture
// limit and the file limit are measured against it.
uint64_t MeasuredMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t bytes = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : 0;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<uint64_t>(bytes, limit.rlim_cur);
    return std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max());
}

int64_t MeasuredPixelLimit() {
    return std::min<int64_t>(kMaxCountablePixels, int64_t(MeasuredMemoryBytes() / kBytesPerPixelBudget));
}

int64_t injectedLimit = 0;
int64_t injectedFileLimit = 0;

struct Spare {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    ~Spare() { std::free(data); }
} spare;

}  // namespace

int64_t MaxPicturePixels() {
    static const int64_t measured = MeasuredPixelLimit();
    return injectedLimit > 0 ? injectedLimit : measured;
}

void SetMaxPicturePixels(int64_t pixels) {
    injectedLimit = pixels > 0 ? std::min(pixels, kMaxCountablePixels) : 0;
}

int64_t MaxPictureFileBytes() {
    static const int64_t measured = int64_t(MeasuredMemoryBytes());
    return injectedFileLimit > 0 ? injectedFileLimit : measured;
}

void SetMaxPictureFileBytes(int64_t bytes) {
    injectedFileLimit = std::max<int64_t>(bytes, 0);
}

bool PictureFits(int64_t width, int64_t height) {
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    return width <= MaxPicturePixels() / height;
}

size_t SparePixelMemory() { return spare.capacity; }

void DropSparePixelMemory() {
    std::free(std::exchange(spare.data, nullptr));
    spare.capacity = 0;
}

PixelBuffer::PixelBuffer(size_t bytes) {
    if (bytes == 0) return;
    // The spare serves when it fits and at most half of it would lie unused.
    if (spare.data && spare.capacity >= bytes && spare.capacity / 2 <= bytes) {
        data_ = std::exchange(spare.data, nullptr);
        capacity_ = std::exchange(spare.capacity, 0);
    } else {
        DropSparePixelMemory();  // before the new block, so both never count at once
        data_ = static_cast<uint8_t*>(std::malloc(bytes));
        if (!data_) throw EOutOfResources();
        capacity_ = bytes;
    }
    size_ = bytes;
}

PixelBuffer::~PixelBuffer() { Release(); }

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

bool PixelBuffer::Reuse(size_t bytes) noexcept {
    if (!data_ || bytes > capacity_) return false;
    size_ = bytes;
    return true;
}

void PixelBuffer::Release() noexcept {
    if (!data_) return;
    if (capacity_ >= kSpareMinimum && capacity_ >= spare.capacity) {
        DropSparePixelMemory();
        spare.data = data_;
        spare.capacity = capacity_;
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}
