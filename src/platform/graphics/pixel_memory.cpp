#include "platform/graphics/pixel_memory.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/failures/failures.h"

namespace {

// Blocks smaller than this come cheaply from the allocator's own free lists.
constexpr size_t kSpareMinimum = size_t{1} << 20;

struct Spare {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    ~Spare() { std::free(data); }
} spare;

}  // namespace

size_t SparePixelMemory() {
    return spare.capacity;
}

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

PixelBuffer::~PixelBuffer() {
    Release();
}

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
