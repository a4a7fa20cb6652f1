/*
 * Fuzzes loading a bitmap and converting it.
 */
#include "fuzz/fuzz_support.h"
#include "platform/graphics/bitmap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // LoadAndConvert checks the size only after loading, when the rows are already decoded.
    if (BmpTooLargeToFuzz({data, size})) return 0;
    LoadAndConvert(std::make_unique<TBitmap>(), data, size);
    return 0;
}
