#include "platform/graphics/pixel_memory.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The mapping that holds `address`, as /proc/self/smaps lists it (from 0 when there is none).
struct Mapping {
    uintptr_t from = 0;
    uintptr_t to = 0;
    std::string flags;  // its VmFlags line
};

Mapping MappingOf(const void* address) {
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    Mapping found;
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t from = 0, to = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> from >> dash >> to && dash == '-') {
            inside = from <= at && at < to;
            if (inside) found = {from, to, ""};
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line;
        }
    }
    return found;
}

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

TEST(PixelMemoryTest, EverySizeIsWritableToItsLastByteAndReusedInPlace) {
    DropSparePixelMemory();
    for (const size_t bytes : {size_t{1}, size_t{4096}, size_t{256} << 10, (size_t{256} << 10) + 1,
                               (size_t{2} << 20) - 1, size_t{2} << 20, (size_t{5} << 20) + 3}) {
        PixelBuffer buffer(bytes);
        ASSERT_NE(buffer.data(), nullptr) << bytes;
        EXPECT_EQ(buffer.size(), bytes);
        std::memset(buffer.data(), 0x5a, bytes);
        EXPECT_EQ(buffer.data()[bytes - 1], 0x5a) << bytes;
        EXPECT_EQ(buffer.Reuse(bytes / 2), !kPixelMemoryWatched);
        EXPECT_FALSE(buffer.Reuse(bytes + 1));
    }
    DropSparePixelMemory();
}

// Under AddressSanitizer a buffer is exactly its size and nothing is kept or reused, so no slack
// hides a write past a picture's end; pixel_overrun_probe shows the sanitizer stopping one.
TEST(PixelMemoryTest, WatchedBuffersHaveNoSlack) {
    if (!kPixelMemoryWatched) GTEST_SKIP() << "only under AddressSanitizer";
    DropSparePixelMemory();
    for (const size_t bytes : {size_t{4096}, size_t{3} << 20}) {
        { PixelBuffer released(bytes); }
        EXPECT_EQ(SparePixelMemory(), 0u) << bytes;
        PixelBuffer buffer(bytes);
        EXPECT_EQ(buffer.capacity(), bytes);
        EXPECT_FALSE(buffer.Reuse(bytes - 1));
        EXPECT_FALSE(PixelMemoryUsesHugePages(buffer.data(), buffer.capacity()));
    }
}

// A block of 2 MiB and more is mapped so that the huge page holding its first pixel lies wholly
// inside the mapping: a system that gives huge pages to every mapping can back all of it.
TEST(PixelMemoryTest, BuffersOfTwoMebibytesAndMoreAreLaidOutForHugePages) {
    if (kPixelMemoryWatched) GTEST_SKIP() << "AddressSanitizer's allocator places every buffer";
    DropSparePixelMemory();
    PixelBuffer small((size_t{2} << 20) - 4096);
    EXPECT_FALSE(PixelMemoryUsesHugePages(small.data(), small.capacity()));
    const bool policy = std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
    for (const bool ask : {false, true}) {
        SetHugePages(ask ? HugePages::kAsked : HugePages::kNotAsked);
        for (int i = 0; i < 4; ++i) {  // whatever address the system hands out first
            DropSparePixelMemory();    // so that each block is newly mapped
            PixelBuffer large((size_t{3} << 20) + size_t(i) * 12345);
            const auto first = reinterpret_cast<uintptr_t>(large.data());
            const Mapping mapping = MappingOf(large.data());
            EXPECT_LE(mapping.from, first / kHugePage * kHugePage) << "block " << i << ", asked: " << ask;
            EXPECT_GE(mapping.to, first / kHugePage * kHugePage + kHugePage);
            EXPECT_TRUE(PixelMemoryUsesHugePages(large.data(), large.capacity()));
            if (policy) {
                EXPECT_EQ(mapping.flags.find(" hg") != std::string::npos, ask)
                    << "asked: " << ask << ", " << mapping.flags;
            }
        }
    }
    SetHugePages(HugePages::kUntried);
    DropSparePixelMemory();
}

// The first block whose pixels fill two huge pages or more faults in those two, one asked for
// with a huge page and one not, and settles the way for every later block; a smaller block
// leaves it untried. The pages it faults in still hold zeros, as fresh memory does.
TEST(PixelMemoryTest, TheFirstBlockOfTwoHugePagesTriesBothWays) {
    if (kPixelMemoryWatched) GTEST_SKIP() << "AddressSanitizer's allocator places every buffer";
    DropSparePixelMemory();
    SetHugePages(HugePages::kUntried);
    { PixelBuffer smaller((size_t{4} << 20) - 17); }  // its pixels end short of the second huge page's end
    EXPECT_EQ(CurrentHugePages(), HugePages::kUntried);
    DropSparePixelMemory();
    const size_t bytes = (size_t{5} << 20) + 7;
    PixelBuffer block(bytes);
    const HugePages settled = CurrentHugePages();
    EXPECT_NE(settled, HugePages::kUntried);
    const std::vector<uint8_t> zeros(bytes, 0);
    EXPECT_EQ(std::memcmp(block.data(), zeros.data(), bytes), 0);
    std::memset(block.data(), 0x5a, bytes);
    EXPECT_EQ(block.data()[bytes - 1], 0x5a);
    if (std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good()) {
        // The first huge page asked for with one, the second not, the rest as settled.
        const auto start = reinterpret_cast<uintptr_t>(block.data()) / kHugePage * kHugePage;
        const auto asked = [](uintptr_t address) {
            return MappingOf(reinterpret_cast<const void*>(address)).flags.find(" hg") != std::string::npos;
        };
        EXPECT_TRUE(asked(start));
        EXPECT_FALSE(asked(start + kHugePage));
        EXPECT_EQ(asked(start + 2 * kHugePage), settled == HugePages::kAsked);
    }
    { PixelBuffer later(size_t{3} << 20); }
    EXPECT_EQ(CurrentHugePages(), settled);
    SetHugePages(HugePages::kUntried);
    DropSparePixelMemory();
}

// libjpeg writes rows that start on a 32-byte boundary with stores that bypass the cache,
// which made a decode into fresh memory slower: the pixels of mapped blocks start off it.
TEST(PixelMemoryTest, PixelsOfMappedBlocksStartOffA32ByteBoundary) {
    if (kPixelMemoryWatched) GTEST_SKIP() << "AddressSanitizer's allocator places every buffer";
    for (const size_t bytes : {size_t{256} << 10, size_t{300} << 10, size_t{3} << 20, size_t{48} << 20}) {
        DropSparePixelMemory();
        PixelBuffer buffer(bytes);
        EXPECT_NE(reinterpret_cast<uintptr_t>(buffer.data()) % 32, 0u) << bytes;
        buffer.data()[bytes - 1] = 1;  // the whole block is inside its mapping
    }
    DropSparePixelMemory();
}

// Pictures of ever-changing sizes, with small blocks that stay alive between them (as the
// widgets' own allocations do): the allocator's heap must not grow with each new size.
TEST(PixelMemoryTest, ChangingLargeSizesLeaveTheHeapFlat) {
    // AddressSanitizer's allocator replaces glibc's heap, which mallinfo2 measures.
    if (kAddressSanitizer) GTEST_SKIP() << "glibc's heap is not in use";
    DropSparePixelMemory();
    MapLargeBlocksDirectly();
    std::vector<std::unique_ptr<char[]>> pinned;
    auto cycle = [&](int round) {
        for (size_t mib = 1; mib <= 24; mib += 3) {
            const size_t bytes = (mib << 20) + size_t(round) * 4096;
            PixelBuffer picture(bytes);
            std::memset(picture.data(), 1, bytes);
            // Qt's temporary images of the same size go through malloc.
            std::unique_ptr<char[]> temporary(new char[bytes / 2]);
            std::memset(temporary.get(), 2, bytes / 2);
            pinned.emplace_back(new char[64]);
        }
        DropSparePixelMemory();
    };
    cycle(0);
    const size_t warm = mallinfo2().arena;
    for (int round = 1; round < 20; ++round) cycle(round);
    EXPECT_LE(mallinfo2().arena, warm + (size_t{256} << 10))
        << "heap after warm-up " << warm << " bytes, now " << mallinfo2().arena;
}

}  // namespace
