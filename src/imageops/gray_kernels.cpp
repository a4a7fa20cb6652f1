#include "imageops/gray_kernels.h"

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" vector, which its own
// -Wmaybe-uninitialized then reports in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>

namespace gray {
namespace {

// The vector kernels use a decimal form of the same result that fits 32-bit lanes. With
// q = 299R + 587G + 114B, the extended sum times 2^56 is
//     q * 2^56 / 1000 - (0.864R + 2.432G - 0.296B),
// the second term being the weights' representation error times 2^56 (wR and wG lie below
// their decimals, wB above). It is below 700 in size, tiny beside 2^56 / 1000 (one step of q),
// so it matters only when q is a multiple of 1000, and then it takes one away exactly when
// 108R + 304G > 37B (the error times 125). Hence
//     grey = (q - [108R + 304G > 37B]) / 1000,
// and (q - 1) / 1000 still equals q / 1000 whenever q is not a multiple of 1000. The division
// is (x / 8) / 125, the second as a multiply by ceil(2^22 / 125) = 33555 and a shift: exact for
// x / 8 < 2^15, since 33555 * 125 - 2^22 = 71 and 71 * 2^15 < 2^22.
constexpr int kDivMagic = 33555;

void PlainRow(uint8_t* row, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, row += 3) {
        const uint8_t grey = GreyOf(row[2], row[1], row[0]);
        row[0] = row[1] = row[2] = grey;
    }
}


__attribute__((target("avx2"))) inline __m256i GreyLanesAvx2(__m256i blueGreen, __m256i red) {
    const __m256i q = _mm256_add_epi32(_mm256_madd_epi16(blueGreen, _mm256_set1_epi32((587 << 16) | 114)),
                                       _mm256_madd_epi16(red, _mm256_set1_epi32(299)));
    const __m256i d = _mm256_add_epi32(
        _mm256_madd_epi16(blueGreen, _mm256_set1_epi32(int32_t(uint32_t(-304) << 16) | 37)),
        _mm256_madd_epi16(red, _mm256_set1_epi32(-108 & 0xFFFF)));
    const __m256i x = _mm256_add_epi32(q, _mm256_srai_epi32(d, 31));  // d < 0: one less
    const __m256i y = _mm256_srli_epi32(x, 3);
    return _mm256_srli_epi32(_mm256_mulhi_epu16(y, _mm256_set1_epi32(kDivMagic)), 6);
}

__attribute__((target("avx2"))) void Avx2Row(uint8_t* row, size_t pixels) {
#define SET8(...) _mm256_set_epi8(__VA_ARGS__, __VA_ARGS__)
    const __m256i kBlueGreen = SET8(-1, 10, -1, 9, -1, 7, -1, 6, -1, 4, -1, 3, -1, 1, -1, 0);
    const __m256i kRed = SET8(-1, -1, -1, 11, -1, -1, -1, 8, -1, -1, -1, 5, -1, -1, -1, 2);
    const __m256i kSpread = SET8(-1, -1, -1, -1, 12, 12, 12, 8, 8, 8, 4, 4, 4, 0, 0, 0);
#undef SET8
    // Pixels 0-3 (bytes 0-11) to the low lane, pixels 4-7 (bytes 12-23) to the high lane.
    const __m256i kSplit = _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0);
    const __m256i kJoin = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    size_t i = 0;
    // A step reads 32 bytes and writes 24 (8 pixels); it stays inside the pixels' bytes.
    for (; 3 * i + 32 <= 3 * pixels; i += 8) {
        uint8_t* p = row + 3 * i;
        const __m256i v = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), kSplit);
        const __m256i grey = GreyLanesAvx2(_mm256_shuffle_epi8(v, kBlueGreen), _mm256_shuffle_epi8(v, kRed));
        const __m256i out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(grey, kSpread), kJoin);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
    }
    PlainRow(row + 3 * i, pixels - i);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i GreyLanesAvx512(__m512i blueGreen, __m512i red) {
    const __m512i q = _mm512_add_epi32(_mm512_madd_epi16(blueGreen, _mm512_set1_epi32((587 << 16) | 114)),
                                       _mm512_madd_epi16(red, _mm512_set1_epi32(299)));
    const __m512i d = _mm512_add_epi32(
        _mm512_madd_epi16(blueGreen, _mm512_set1_epi32(int32_t(uint32_t(-304) << 16) | 37)),
        _mm512_madd_epi16(red, _mm512_set1_epi32(-108 & 0xFFFF)));
    const __m512i x = _mm512_add_epi32(q, _mm512_srai_epi32(d, 31));  // d < 0: one less
    const __m512i y = _mm512_srli_epi32(x, 3);
    return _mm512_srli_epi32(_mm512_mulhi_epu16(y, _mm512_set1_epi32(kDivMagic)), 6);
}

__attribute__((target("avx512f,avx512bw"))) inline void Avx512Step(uint8_t* p, __m512i in, __mmask64 store,
                                                                   __m512i kBlueGreen, __m512i kRed,
                                                                   __m512i kSpread) {
    // 16 pixels: bytes 12k..12k+11 to lane k.
    const __m512i kSplit = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i kJoin = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    const __m512i v = _mm512_permutexvar_epi32(kSplit, in);
    const __m512i grey = GreyLanesAvx512(_mm512_shuffle_epi8(v, kBlueGreen), _mm512_shuffle_epi8(v, kRed));
    _mm512_mask_storeu_epi8(p, store, _mm512_permutexvar_epi32(kJoin, _mm512_shuffle_epi8(grey, kSpread)));
}

__attribute__((target("avx512f,avx512bw"))) void Avx512Row(uint8_t* row, size_t pixels) {
#define SET16(...) _mm512_set_epi8(__VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__)
    const __m512i kBlueGreen = SET16(-1, 10, -1, 9, -1, 7, -1, 6, -1, 4, -1, 3, -1, 1, -1, 0);
    const __m512i kRed = SET16(-1, -1, -1, 11, -1, -1, -1, 8, -1, -1, -1, 5, -1, -1, -1, 2);
    const __m512i kSpread = SET16(-1, -1, -1, -1, 12, 12, 12, 8, 8, 8, 4, 4, 4, 0, 0, 0);
#undef SET16
    constexpr __mmask64 k48 = (__mmask64{1} << 48) - 1;
    size_t i = 0;
    // A full step reads 64 bytes and writes 48 (16 pixels), inside the pixels' bytes. The store
    // is exactly 48 bytes so that the next step's load does not overlap a pending store.
    for (; 3 * i + 64 <= 3 * pixels; i += 16) {
        uint8_t* p = row + 3 * i;
        Avx512Step(p, _mm512_loadu_si512(p), k48, kBlueGreen, kRed, kSpread);
    }
    // The last 21 pixels or fewer: masked loads and stores touch only the pixels' bytes.
    for (; i < pixels; i += 16) {
        uint8_t* p = row + 3 * i;
        const size_t bytes = 3 * std::min<size_t>(16, pixels - i);
        const __mmask64 mask = (__mmask64{1} << bytes) - 1;
        Avx512Step(p, _mm512_maskz_loadu_epi8(mask, p), mask, kBlueGreen, kRed, kSpread);
    }
}

std::vector<Kernel> DetectKernels() {
    std::vector<Kernel> kernels;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        kernels.push_back({"avx512bw", Avx512Row});
    if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", Avx2Row});
    kernels.push_back({"plain", PlainRow});
    return kernels;
}

}  // namespace

const std::vector<Kernel>& AvailableKernels() {
    static const std::vector<Kernel> kernels = DetectKernels();
    return kernels;
}

RowKernel BestKernel() {
    static const RowKernel best = AvailableKernels().front().run;
    return best;
}

}  // namespace gray
