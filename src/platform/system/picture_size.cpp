#include "platform/system/picture_size.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kMaxCountablePixels = std::numeric_limits<int32_t>::max();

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
