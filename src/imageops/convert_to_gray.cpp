#include "imageops/convert_to_gray.h"

#include <cstdint>
#include <new>
#include <vector>

#include "imageops/gray_kernels.h"
#include "platform/controls/image.h"
#include "platform/failures/failures.h"
#include "platform/graphics/bitmap.h"

void ConvertToGray(TImage& image) {
    TBitmap& bitmap = image.Picture().Bitmap();
    const int width = image.Picture().Width();
    const int height = image.Picture().Height();
    if (width <= 0 || height <= 0) {
        bitmap.SetPixelFormat(pf24bit);
        return;
    }

    // A table of one pointer per row is reserved before anything changes. Without memory for it
    // the bitmap is still set to 24 bits and no pixel turns grey, as when the table comes after
    // the change of format. Only the reservation matters: nothing reads the rows recorded in it,
    // they are recorded so that the reservation is used, since an allocation whose memory is
    // never touched may be left out by the compiler, and its failure with it.
    std::vector<uint8_t*> rows;
    try {
        rows.reserve(size_t(height));
    } catch (const std::bad_alloc&) {
        bitmap.SetPixelFormat(pf24bit);
        throw EOutOfMemory();
    }

    // One pass: each row turns grey as the change to 24 bits packs it, or, when the pixels
    // already have 3 bytes, right after it is handed over.
    const gray::Kernel& kernel = gray::BestKernel();
    if (bitmap.PixelFormat() == pf24bit) {
        bitmap.SetPixelFormat(pf24bit, [&](uint8_t* row) {
            rows.push_back(row);  // within the reserved room: no allocation, no failure
            kernel.run(row, size_t(width));
        });
    } else {
        bitmap.SetPixelFormat(
            pf24bit, [&](uint8_t* row) { rows.push_back(row); }, kernel.pack);
    }
}
