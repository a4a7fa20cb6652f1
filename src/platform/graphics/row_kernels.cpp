#include "platform/graphics/row_kernels.h"

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" vector, which its own
// -Wmaybe-uninitialized then reports in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <array>
#include <cstddef>

namespace pixel_rows {
namespace {

// ---- Plain -------------------------------------------------------------------------------------

void PlainPack(const uint8_t* src, uint8_t* dst, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* from = src + 4 * x;
        uint8_t* to = dst + 3 * x;
        to[0] = from[0], to[1] = from[1], to[2] = from[2];
    }
}

void PlainWiden(const uint8_t* src, uint8_t* dst, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* from = src + 3 * x;
        uint8_t* to = dst + 4 * x;
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0xFF;
    }
}

// ---- SSSE3: sixteen pixels per step --------------------------------------------------------

__attribute__((target("ssse3"))) void Ssse3Pack(const uint8_t* src, uint8_t* dst, size_t width) {
    const __m128i drop = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* in = src + 4 * size_t(x);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)), drop);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16)), drop);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32)), drop);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 48)), drop);
        uint8_t* out = dst + 3 * size_t(x);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PlainPack(src + 4 * size_t(x), dst + 3 * size_t(x), width - x);
}

__attribute__((target("ssse3"))) void Ssse3Widen(const uint8_t* src, uint8_t* dst, size_t width) {
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(int32_t(0xFF000000u));
    size_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* in = src + 3 * size_t(x);
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 32));
        // Pixels 0-3 start at byte 0 of a, 4-7 at byte 12, 8-11 at byte 24 (8 of b), 12-15 at 36.
        const __m128i p0 = a;
        const __m128i p1 = _mm_alignr_epi8(b, a, 12);
        const __m128i p2 = _mm_alignr_epi8(c, b, 8);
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
    PlainWiden(src + 3 * size_t(x), dst + 4 * size_t(x), width - x);
}

// ---- AVX-512 VBMI: 64 pixels per step, whole registers of 64 bytes -------------------------
//
// 64 pixels are 192 bytes of 3-byte pixels (three registers) or 256 bytes of 4-byte pixels
// (four). Each output register is one byte permute of one or two input registers.

using ByteTable = std::array<uint8_t, 64>;

// Widening: output register `r` holds pixels 16r to 16r + 15, whose 3-byte bodies start at byte
// 48r of the 192, i.e. at byte `start` of the input registers the permute reads.
constexpr ByteTable WidenTable(int start) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) t[size_t(j)] = uint8_t(start + 3 * (j / 4) + (j % 4 == 3 ? 0 : j % 4));
    return t;
}

// Packing: output register `r` holds bytes 64r to 64r + 63 of the 192, taken from the 256 input
// bytes that start at byte `first` (two registers).
constexpr ByteTable PackTable(int r, int first) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) {
        const int target = 64 * r + j;
        t[size_t(j)] = uint8_t(4 * (target / 3) + target % 3 - first);
    }
    return t;
}

alignas(64) constexpr ByteTable kWiden0 = WidenTable(0);   // bytes 0-47 of the first register
alignas(64) constexpr ByteTable kWiden1 = WidenTable(48);  // 48-95 of the first two
alignas(64) constexpr ByteTable kWiden2 = WidenTable(32);  // 96-143: 32-79 of the second two
alignas(64) constexpr ByteTable kWiden3 = WidenTable(16);  // 144-191: 16-63 of the third
alignas(64) constexpr ByteTable kPack0 = PackTable(0, 0);
alignas(64) constexpr ByteTable kPack1 = PackTable(1, 64);
alignas(64) constexpr ByteTable kPack2 = PackTable(2, 128);
static_assert(kPack0[63] < 128 && kPack1[0] < 128 && kPack1[63] < 128 && kPack2[63] < 128);

#define VESPLIN_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,prfchw")))

VESPLIN_VBMI_TARGET inline __m512i Table(const ByteTable& t) {
    return _mm512_load_si512(t.data());
}

// The packing runs between pieces of other work (the histogram counts each piece of a row as it
// is packed), where the hardware prefetchers lose its stream, so it asks for its source lines
// ahead on every CPU: on a Zen 5 the histogram's packing and counting took a sixth longer
// without. Where the streaming loops leave prefetching to the hardware (`AskAhead` false), it
// also asks for the lines it will write, with intent to write: packing in place, it writes lines
// it read a quarter of the picture earlier, long gone from the caches. That took another 8 % off
// the same work there.
template <bool kWriteAhead>
VESPLIN_VBMI_TARGET void Avx512Pack(const uint8_t* src, uint8_t* dst, size_t width) {
    const __m512i pack0 = Table(kPack0), pack1 = Table(kPack1), pack2 = Table(kPack2);
    size_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const uint8_t* in = src + 4 * size_t(x);
        uint8_t* out = dst + 3 * size_t(x);
        PrefetchSource<true>(in, 256);
        if constexpr (kWriteAhead) PrefetchTargetToWrite(out, 192);
        const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64),
                      c = _mm512_loadu_si512(in + 128), d = _mm512_loadu_si512(in + 192);
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(a, pack0, b));
        _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi8(b, pack1, c));
        _mm512_storeu_si512(out + 128, _mm512_permutex2var_epi8(c, pack2, d));
    }
    // The compiler leaves out the clearing of the vector registers' upper halves before this
    // call, whose SSE instructions would then wait on them, and so would the caller's after the
    // return.
    _mm256_zeroupper();
    Ssse3Pack(src + 4 * size_t(x), dst + 3 * size_t(x), width - x);
}

template <bool kAhead>
VESPLIN_VBMI_TARGET void Avx512Widen(const uint8_t* src, uint8_t* dst, size_t width) {
    const __m512i widen0 = Table(kWiden0), widen1 = Table(kWiden1), widen2 = Table(kWiden2),
                  widen3 = Table(kWiden3);
    const __m512i opaque = _mm512_set1_epi32(int32_t(0xFF000000u));
    size_t x = 0;
    for (; x + 64 <= width; x += 64) {
        const uint8_t* in = src + 3 * size_t(x);
        uint8_t* out = dst + 4 * size_t(x);
        PrefetchSource<kAhead>(in, 192);
        PrefetchTarget<kAhead>(out, 256);
        const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64),
                      c = _mm512_loadu_si512(in + 128);
        _mm512_storeu_si512(out, _mm512_or_si512(_mm512_permutexvar_epi8(widen0, a), opaque));
        _mm512_storeu_si512(out + 64, _mm512_or_si512(_mm512_permutex2var_epi8(a, widen1, b), opaque));
        _mm512_storeu_si512(out + 128, _mm512_or_si512(_mm512_permutex2var_epi8(b, widen2, c), opaque));
        _mm512_storeu_si512(out + 192, _mm512_or_si512(_mm512_permutexvar_epi8(widen3, c), opaque));
    }
    _mm256_zeroupper();  // as in Avx512Pack
    Ssse3Widen(src + 3 * size_t(x), dst + 4 * size_t(x), width - x);
}

std::vector<Kernels> DetectKernels() {
    std::vector<Kernels> kernels;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi")) {
        // Both prefetch forms (see AskAhead), this CPU's first.
        const Kernels ahead{"avx512vbmi_ahead", Avx512Pack<false>, Avx512Widen<true>};
        const Kernels hardware{"avx512vbmi", Avx512Pack<true>, Avx512Widen<false>};
        kernels.push_back(AskAhead() ? ahead : hardware);
        kernels.push_back(AskAhead() ? hardware : ahead);
    }
    if (__builtin_cpu_supports("ssse3")) kernels.push_back({"ssse3", Ssse3Pack, Ssse3Widen});
    kernels.push_back({"plain", PlainPack, PlainWiden});
    return kernels;
}

}  // namespace

bool AskAhead() {
    static const bool ahead = [] {
        __builtin_cpu_init();
        return !__builtin_cpu_is("amd");
    }();
    return ahead;
}

const std::vector<Kernels>& Available() {
    static const std::vector<Kernels> kernels = DetectKernels();
    return kernels;
}

const Kernels& Best() {
    static const Kernels& best = Available().front();
    return best;
}

}  // namespace pixel_rows
