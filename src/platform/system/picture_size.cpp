#include "platform/system/picture_size.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

constexpr int64_t kMaxCountablePixels = std::numeric_limits<int32_t>::max();

// Physical memory, or the address-space limit when one is set and lower: the picture limit is
// measured against it, once.
uint64_t MeasuredMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    uint64_t bytes = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : 0;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        bytes = std::min<uint64_t>(bytes, limit.rlim_cur);
    return std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max());
}

// The kernel's estimate of the memory that can be had without swapping, from /proc/meminfo;
// physical memory where it cannot be read.
uint64_t AvailableMemoryBytes() {
    uint64_t bytes = 0;
    bool found = false;
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "re")) {
        char line[256];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, meminfo)) {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) {
                bytes = uint64_t(kib) * 1024;
                found = true;
                break;
            }
        }
        std::fclose(meminfo);
    }
    if (!found) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGE_SIZE);
        bytes = (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : 0;
    }
    return bytes;
}

// The address space this process may still map under RLIMIT_AS (unbounded when none is set).
uint64_t AddressSpaceLeftBytes() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<uint64_t>::max();
    uint64_t used = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1)
            used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGE_SIZE));
        std::fclose(statm);
    }
    return limit.rlim_cur > used ? limit.rlim_cur - used : 0;
}

int64_t MeasuredPixelLimit() {
    return std::min<int64_t>(kMaxCountablePixels, int64_t(MeasuredMemoryBytes() / kBytesPerPixelBudget));
}

int64_t injectedLimit = 0;
int64_t injectedFileLimit = 0;

}  // namespace

int64_t MaxPicturePixels() {
    static const int64_t measured = MeasuredPixelLimit();
    return injectedLimit > 0 ? injectedLimit : measured;
}

void SetMaxPicturePixels(int64_t pixels) {
    injectedLimit = pixels > 0 ? std::min(pixels, kMaxCountablePixels) : 0;
}

int64_t MaxPictureFileBytes() {
    if (injectedFileLimit > 0) return injectedFileLimit;
    const uint64_t bytes = std::min(AvailableMemoryBytes(), AddressSpaceLeftBytes());
    return int64_t(std::min<uint64_t>(bytes, std::numeric_limits<int64_t>::max()));
}

void SetMaxPictureFileBytes(int64_t bytes) {
    injectedFileLimit = std::max<int64_t>(bytes, 0);
}

bool PictureFits(int64_t width, int64_t height) {
    if (width < 0 || height < 0) return false;
    if (width == 0 || height == 0) return true;
    return width <= MaxPicturePixels() / height;
}
