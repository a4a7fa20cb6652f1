// The SSSE3 kernels of the conversions between 3-byte (B, G, R) and 4-byte (B, G, R, 0xFF)
// pixels. Each handles whole groups of sixteen pixels and returns how many it handled; the
// caller converts the rest. Call them only when HasSsse3() is true.
#pragma once

#include <cstdint>

bool HasSsse3();

// 4-byte pixels to 3-byte pixels. All 64 source bytes of a group are loaded before its 48
// target bytes are stored, and those end before the next group's first source byte: `dst` may
// lie at or before `src` in the same buffer.
int Pack32To24Ssse3(const uint8_t* src, uint8_t* dst, int width);

// 3-byte pixels to 4-byte pixels with the unused byte at 0xFF. Reads exactly the 48 source
// bytes of each group.
int Widen24To32Ssse3(const uint8_t* src, uint8_t* dst, int width);
