// Per-row grey kernels: each turns `pixels` 3-byte pixels (blue, green, red) in place into
// (g, g, g), g being the brightness the 80-bit extended sum
//     trunc((R * wR + G * wG) + B * wB)
// gives, wR, wG and wB the doubles nearest 0.299, 0.587 and 0.114. Bytes after the last pixel
// are neither read nor written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gray {

// The weights times 2^56. The doubles nearest 0.299, 0.587 and 0.114 have their lowest
// significand bit at 2^-54, 2^-53 and 2^-56, so these are whole numbers and the products below
// are exact. Every step of the extended sum is exact as well: each partial sum is a multiple of
// 2^-56 below 256, i.e. at most 64 significant bits. So the extended result equals the integer
// sum shifted right by 56. The sum reaches 255 * 2^56 (about 1.8e19): unsigned 64-bit only.
inline constexpr double kRedWeight = 0.299;
inline constexpr double kGreenWeight = 0.587;
inline constexpr double kBlueWeight = 0.114;
inline constexpr double kTwoTo56 = 72057594037927936.0;
inline constexpr uint64_t kRedScaled = uint64_t(kRedWeight * kTwoTo56);
inline constexpr uint64_t kGreenScaled = uint64_t(kGreenWeight * kTwoTo56);
inline constexpr uint64_t kBlueScaled = uint64_t(kBlueWeight * kTwoTo56);
static_assert(double(kRedScaled) == kRedWeight * kTwoTo56);
static_assert(double(kGreenScaled) == kGreenWeight * kTwoTo56);
static_assert(double(kBlueScaled) == kBlueWeight * kTwoTo56);
static_assert(kRedScaled + kGreenScaled + kBlueScaled == (uint64_t{1} << 56) - 3);

inline uint8_t GrayOf(uint8_t r, uint8_t g, uint8_t b) {
    return uint8_t((r * kRedScaled + g * kGreenScaled + b * kBlueScaled) >> 56);
}

using RowKernel = void (*)(uint8_t* row, size_t pixels);
// The same from 4-byte pixels (blue, green, red, unused) at `src` to 3-byte grey pixels at
// `dst`, which may lie at or before `src` in the same buffer: a row changing to 3-byte pixels
// in place turns grey in the same pass. Reads only the source pixels, writes only the target's.
using PackingKernel = void (*)(const uint8_t* src, uint8_t* dst, size_t pixels);  // a pixel_rows::Convert

struct Kernel {
    const char* name;
    RowKernel run;
    PackingKernel pack;
};

// Every kernel this CPU can run, the fastest first; the plain one is always there, last. The
// AVX-512 VNNI kernel is there twice, with and without asking for lines ahead
// (pixel_rows::AskAhead), this CPU's choice first.
const std::vector<Kernel>& AvailableKernels();

// The kernel ConvertToGray uses: the first of AvailableKernels(), chosen once.
const Kernel& BestKernel();

}  // namespace gray
