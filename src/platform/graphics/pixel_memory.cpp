#include "platform/graphics/pixel_memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/failures/failures.h"

namespace {

// Blocks smaller than this come cheaply from the allocator's own free lists.
constexpr size_t kSpareMinimum = size_t{1} << 20;

// Blocks from this size on are mapped from the system directly and unmapped when freed, so a
// picture of a new size never leaves a hole of the old one's size in the allocator's heap.
constexpr size_t kMapMinimum = size_t{256} << 10;
// Blocks from this size on are placed on huge-page boundaries, so that where the system gives
// huge pages to every mapping, one fault brings in 2 MiB instead of 4 KiB.
constexpr size_t kHugePage = size_t{2} << 20;

// Whether blocks on huge-page boundaries are also asked for with huge pages (MADV_HUGEPAGE).
// Which way faults in fresh memory are quicker depends on the system, and by a wide margin
// either way. Under the kernel's usual setting (defrag "madvise") a huge-page fault waits until
// the kernel has found, or compacted, and zeroed a free 2 MiB block: on one virtual machine a
// picture's first load was then often slower, at times by seconds. On another, a fault of a
// 4 KiB page took about 9 µs and one of a 2 MiB page 0.1 to 3.6 ms, and a 48-megapixel JPEG's
// first load took 0.64 s without huge pages and 0.23 s with them (bench/first_load times each
// way). So the first block whose pixels fill two huge pages or more tries both.
HugePages hugePages = HugePages::kUntried;

// Faults in every page of [from, from + bytes) by writing the zero a fresh page holds; returns
// how long that took.
std::chrono::steady_clock::duration FaultIn(uint8_t* from, size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    for (size_t offset = 0; offset < bytes; offset += 4096)
        *static_cast<volatile uint8_t*>(from + offset) = 0;
    return std::chrono::steady_clock::now() - start;
}

// Asks for a huge page for the first 2 MiB of a fresh block and not for the second, faults in
// both (pages the block's pixels will fill anyway), and settles on the quicker way for this
// block's rest and every later block. Where the system gives no huge pages (or gives them to
// every mapping) both take about as long, and either choice changes nothing.
void TryHugePages(uint8_t* block, size_t length) {
    madvise(block, kHugePage, MADV_HUGEPAGE);
    const auto huge = FaultIn(block, kHugePage);
    const auto small = FaultIn(block + kHugePage, kHugePage);
    hugePages = huge < small ? HugePages::kAsked : HugePages::kNotAsked;
    if (hugePages == HugePages::kAsked) madvise(block + 2 * kHugePage, length - 2 * kHugePage, MADV_HUGEPAGE);
}

// Where the pixels start in a mapped block. libjpeg-turbo writes an output row that starts on a
// 32-byte boundary with non-temporal stores, which bypass the cache: a decode into fresh memory
// took 246 ms with rows on that boundary and 217 ms with rows 16 bytes past it
// (bench/first_load), and the paint and the next press then read the pixels back from memory.
// The allocator's own blocks start 16 bytes past a boundary too.
constexpr size_t kPixelOffset = 16;

// The length of the mapping that holds a block of `bytes` pixel bytes.
size_t MappedLength(size_t bytes) {
    const size_t unit = bytes >= kHugePage ? kHugePage : size_t{4096};
    return (bytes + kPixelOffset + unit - 1) / unit * unit;
}

uint8_t* Map(size_t bytes) {
    const size_t length = MappedLength(bytes);
    if (bytes < kHugePage) {
        void* block = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : static_cast<uint8_t*>(block);
    }
    // Map one huge page more than needed and cut the ends off, so the block starts on a
    // huge-page boundary whatever address the system picks.
    void* mapped =
        mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    auto* wide = static_cast<uint8_t*>(mapped);
    const size_t head = (kHugePage - reinterpret_cast<uintptr_t>(wide) % kHugePage) % kHugePage;
    uint8_t* aligned = wide + head;
    if (head > 0) munmap(wide, head);
    munmap(aligned + length, kHugePage - head);  // the rest of the extra huge page
    // Where the system offers no huge pages madvise fails, and the block has ordinary ones.
    if (hugePages == HugePages::kAsked) {
        madvise(aligned, length, MADV_HUGEPAGE);
    } else if (hugePages == HugePages::kUntried && kPixelOffset + bytes >= 2 * kHugePage) {
        TryHugePages(aligned, length);
    }
    return aligned;
}

uint8_t* Allocate(size_t bytes) {
    if (kPixelMemoryWatched || bytes < kMapMinimum) return static_cast<uint8_t*>(std::malloc(bytes));
    uint8_t* block = Map(bytes);
    return block ? block + kPixelOffset : nullptr;
}

void Free(uint8_t* data, size_t capacity) {
    if (!data) return;
    if (kPixelMemoryWatched || capacity < kMapMinimum) {
        std::free(data);
    } else {
        munmap(data - kPixelOffset, MappedLength(capacity));
    }
}

struct Spare {
    uint8_t* data = nullptr;
    size_t capacity = 0;
    ~Spare() { Free(data, capacity); }
} spare;

}  // namespace

size_t SparePixelMemory() {
    return spare.capacity;
}

void DropSparePixelMemory() {
    Free(std::exchange(spare.data, nullptr), std::exchange(spare.capacity, 0));
}

bool PixelMemoryUsesHugePages(const uint8_t* data, size_t capacity) {
    return !kPixelMemoryWatched && capacity >= kHugePage &&
           (reinterpret_cast<uintptr_t>(data) - kPixelOffset) % kHugePage == 0;
}

void SetHugePages(HugePages choice) {
    hugePages = choice;
}

HugePages CurrentHugePages() {
    return hugePages;
}

void MapLargeBlocksDirectly() {
    // Setting the threshold also stops glibc from raising it each time a mapped block is freed
    // (up to 32 MiB), after which blocks of every earlier picture's size would come from the
    // heap and leave it fragmented.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMapMinimum));
}

PixelBuffer::PixelBuffer(size_t bytes) {
    if (bytes == 0) return;
    // The spare serves when it fits and at most half of it would lie unused.
    if (spare.data && spare.capacity >= bytes && spare.capacity / 2 <= bytes) {
        data_ = std::exchange(spare.data, nullptr);
        capacity_ = std::exchange(spare.capacity, 0);
    } else {
        DropSparePixelMemory();  // before the new block, so both never count at once
        data_ = Allocate(bytes);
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
    if (kPixelMemoryWatched || !data_ || bytes > capacity_) return false;
    size_ = bytes;
    return true;
}

void PixelBuffer::Release() noexcept {
    if (!data_) return;
    if (!kPixelMemoryWatched && capacity_ >= kSpareMinimum && capacity_ >= spare.capacity) {
        DropSparePixelMemory();
        spare.data = data_;
        spare.capacity = capacity_;
    } else {
        Free(data_, capacity_);
    }
    data_ = nullptr;
    size_ = capacity_ = 0;
}
