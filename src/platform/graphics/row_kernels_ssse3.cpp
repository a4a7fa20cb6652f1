/*
 * Converts between pixel sizes by byte shuffles: sixteen pixels fill four 16-byte registers as
 * 4-byte pixels and three as 3-byte ones, and each step regroups one shape into the other. Loads
 * and stores are unaligned, so rows may start at any address. The kernels share no state, and a
 * caller finishes a row from the pixel count they return.
 */
#include "platform/graphics/row_kernels_ssse3.h"

#include <immintrin.h>

__attribute__((target("ssse3"))) int Pack32To24Ssse3(const uint8_t* src, uint8_t* dst, int width) {
    // The indices skip bytes 3, 7, 11 and 15, each pixel's fourth; -1 gives zero, leaving four
    // empty top bytes for a neighbour's pixels to be OR-ed into.
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* in = src + 4 * size_t(x);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), drop);
        uint8_t* out = dst + 3 * size_t(x);
        // Four 12-byte pieces close up into 48 bytes: a with b's first 4, b's last 8 with c's
        // first 8, c's last 4 with d.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    // A width of 40 returns 32; one below 16 returns 0 with nothing written.
    return x;
}

__attribute__((target("ssse3"))) int Widen24To32Ssse3(const uint8_t* src, uint8_t* dst, int width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* in = src + 3 * size_t(x);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        // Pixels 0-3 start at byte 0 of a, 4-7 at byte 12, 8-11 at byte 24 (8 of b), 12-15 at 36.
        const __m128i p0 = a;
        const __m128i p1 = _mm_alignr_epi8(b, a, 12);
        const __m128i p2 = _mm_alignr_epi8(c, b, 8);
        // Byte 36 is byte 4 of c; shifting c avoids a load that would run past the group's 48
        // bytes.
        const __m128i p3 = _mm_srli_si128(c, 4);
        uint8_t* out = dst + 4 * size_t(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(p0, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_shuffle_epi8(p1, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_shuffle_epi8(p2, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48),
                         _mm_or_si128(_mm_shuffle_epi8(p3, spread), opaque));
    }
    return x;
}

bool HasSsse3() {
    // The CPU is asked once, on the first call.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
}
