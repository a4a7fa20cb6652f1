// The conversions between rows of 3-byte (B, G, R) and 4-byte (B, G, R, 0xFF) pixels, in the
// widest vector form this CPU runs.
#pragma once

#include <xmmintrin.h>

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

// Every form this CPU runs, the fastest first; the plain one is always there, last. The AVX-512
// form is there twice, with and without asking for lines ahead (see AskAhead below), this CPU's
// choice first.
const std::vector<Kernels>& Available();

// The first of Available(), chosen once.
const Kernels& Best();

// Memory, not arithmetic, limits loops like these over a large picture. On some CPUs the loads
// alone do not keep enough cache lines coming: there a loop that reads `bytes` bytes a step asks
// for the lines of the step 16 steps ahead into the second-level cache and of the step 3 ahead
// into the first; the lines it writes, 16 steps ahead into the second-level cache, so that
// fetching them for the writes overlaps the work. A prefetch beyond the row is harmless: it
// never faults. On a machine with a 480 MiB last-level cache these requests were worth about a
// third of the time of a large picture (asking only into the first-level cache, 16 steps ahead,
// brought lines there too early and gained half that). On AMD's CPUs the hardware prefetchers
// keep up by themselves and the requests only compete with them: on a Zen 5, with them, the
// widening of a 48-megapixel picture took up to 5 % longer, the grey packing a tenth, and the
// in-place grey kernel over 64 megapixels a third. A kernel that streams through rows comes in
// both forms; `AskAhead` picks one.
inline constexpr size_t kFarSteps = 16, kNearSteps = 3;

// Whether streaming loops ask for lines ahead on this CPU (on every CPU but AMD's); chosen once.
bool AskAhead();

template <bool kAhead>
inline void PrefetchSource(const uint8_t* step, size_t bytes) {
    if constexpr (kAhead) {
        for (size_t line = 0; line < bytes; line += 64) {
            _mm_prefetch(reinterpret_cast<const char*>(step + kFarSteps * bytes + line), _MM_HINT_T1);
            _mm_prefetch(reinterpret_cast<const char*>(step + kNearSteps * bytes + line), _MM_HINT_T0);
        }
    }
}

template <bool kAhead>
inline void PrefetchTarget(const uint8_t* step, size_t bytes) {
    if constexpr (kAhead) {
        for (size_t line = 0; line < bytes; line += 64)
            _mm_prefetch(reinterpret_cast<const char*>(step + kFarSteps * bytes + line), _MM_HINT_T1);
    }
}

// The lines a step will write, 16 steps ahead, with intent to write (prefetchw: the caller's
// target must include "prfchw", or the compiler asks for them to read).
inline void PrefetchTargetToWrite(uint8_t* step, size_t bytes) {
    for (size_t line = 0; line < bytes; line += 64) __builtin_prefetch(step + kFarSteps * bytes + line, 1, 3);
}

}  // namespace pixel_rows
