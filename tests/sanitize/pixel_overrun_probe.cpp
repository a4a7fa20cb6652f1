// Writes into a large picture's pixel memory, one byte at its very end or one byte past it, as
// a reader's row arithmetic that is off by one would. Built only under AddressSanitizer, where
// the write past the end must stop the program (the tests look for the sanitizer's report).
//   pixel_overrun_probe 32|24|32to24 last|past
// 32to24 makes the picture at 32 bits and packs it to 24, which keeps the rows in the old block
// where the memory is not watched.
#include <cstdio>
#include <cstring>

#include "platform/graphics/bitmap.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s 32|24|32to24 last|past\n", argv[0]);
        return 2;
    }
    const char* layout = argv[1];
    const bool past = std::strcmp(argv[2], "past") == 0;
    // 1001 × 700: about 2.8 MB at 32 bits and 2.1 MB at 24, whose rows carry a padding byte.
    TBitmap bitmap;
    if (std::strcmp(layout, "24") == 0) bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(1001, 700);
    if (std::strcmp(layout, "32to24") == 0) bitmap.SetPixelFormat(pf24bit);
    uint8_t* lastRow = bitmap.ScanLine(bitmap.Height() - 1);
    volatile uint8_t* target = lastRow + bitmap.BytesPerLine() - (past ? 0 : 1);
    *target = 0x5A;
    std::printf("wrote byte %zu of the last row (%zu bytes)\n", bitmap.BytesPerLine() - (past ? 0 : 1),
                bitmap.BytesPerLine());
    return 0;
}
