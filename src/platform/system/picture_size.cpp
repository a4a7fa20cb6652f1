#include "platform/system/picture_size.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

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
    std::ifstream meminfo("/proc/meminfo");
    const std::string field = "MemAvailable:";
    for (std::string line; std::getline(meminfo, line);) {
        if (line.compare(0, field.size(), field) != 0) continue;
        char* end = nullptr;
        const unsigned long long kib = std::strtoull(line.c_str() + field.size(), &end, 10);
        if (end != line.c_str() + field.size()) return uint64_t(kib) * 1024;
        break;
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return (pages > 0 && pageSize > 0) ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

// The address space this process may still map under RLIMIT_AS (unbounded when none is set).
uint64_t AddressSpaceLeftBytes() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::numeric_limits<uint64_t>::max();
    uint64_t used = 0;
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    if (statm >> pages) used = uint64_t(pages) * uint64_t(sysconf(_SC_PAGE_SIZE));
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
