// The conversions between rows of 3-byte (B, G, R) and 4-byte (B, G, R, 0xFF) pixels, in the
// widest vector form this CPU runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixel_rows {

// Converts `pixels` pixels of one row. Reads and writes exactly the row's pixel bytes.
using Convert = void (*)(const uint8_t* src, uint8_t* dst, size_t pixels);

struct Kernels {
    const char* name;
    // 4-byte pixels to 3-byte pixels. Every source byte of a group is read before the group's
    // target bytes are written, and those end before the next group's first source byte: `dst`
    // may lie at or before `src` in the same buffer.
    Convert pack;
    // 3-byte pixels to 4-byte pixels, the unused byte 0xFF. `dst` and `src` do not overlap.
    Convert widen;
};

// Every form this CPU runs, the fastest first; the plain one is always there, last.
const std::vector<Kernels>& Available();

// The first of Available(), chosen once.
const Kernels& Best();

}  // namespace pixel_rows
