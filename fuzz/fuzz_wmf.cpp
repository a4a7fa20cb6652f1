/*
 * Fuzzes loading a metafile and converting it to a bitmap, with LoadAndConvert's size check
 * between the two.
 */
#include "fuzz/fuzz_support.h"
#include "platform/graphics/metafile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LoadAndConvert(std::make_unique<TMetafile>(), data, size);
    return 0;
}
