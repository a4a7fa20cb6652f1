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
    bitmap.SetPixelFormat(pf24bit);
    const int width = image.Picture().Width();
    const int height = image.Picture().Height();
    if (width <= 0 || height <= 0) return;

    // Every row address is taken before the first pixel changes.
    std::vector<uint8_t*> rows;
    try {
        rows.resize(size_t(height));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    for (int r = 0; r < height; ++r) rows[size_t(r)] = bitmap.ScanLine(r);

    const gray::RowKernel kernel = gray::BestKernel();
    for (uint8_t* row : rows) kernel(row, size_t(width));
}
