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
// their decimals, wB above). It lies between -76 and 841, tiny beside 2^56 / 1000 (one step of q),
// so it matters only when q is a multiple of 1000, and then it takes one away exactly when
// 108R + 304G > 37B (the error times 125). Hence
//     grey = (q - [108R + 304G > 37B]) / 1000,
// and (q - 1) / 1000 still equals q / 1000 whenever q is not a multiple of 1000. The division
// is (x / 8) / 125, the second as a multiply by ceil(2^22 / 125) = 33555 and a shift: exact for
// x / 8 < 2^15, since 33555 * 125 - 2^22 = 71 and 71 * 2^15 < 2^22.
constexpr int kDivMagic = 33555;

void PlainRow(uint8_t* row, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, row += 3) {
        const uint8_t level = GrayOf(row[2], row[1], row[0]);
        row[0] = row[1] = row[2] = level;
    }
}

// In one 128-bit lane of 4 pixels (bytes 0-11): kExpand gives each pixel a 32-bit slot with the
// bytes B, G, R, 0; kSpread takes the low byte of each slot three times into bytes 0-11.
#define VESPLIN_EXPAND(set) set(-1, 11, 10, 9, -1, 8, 7, 6, -1, 5, 4, 3, -1, 2, 1, 0)
#define VESPLIN_SPREAD(set) set(-1, -1, -1, -1, 12, 12, 12, 8, 8, 8, 4, 4, 4, 0, 0, 0)

// The coefficient pairs of the multiply-adds, as 32-bit constants (low 16-bit word first).
constexpr int32_t Pair(int low, int high) {
    return int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16);
}

// Slots of B, G, R, 0 to slots holding their grey. The slot's 16-bit words are (B + 256 G, R):
// masking gives the words (B, R), a 16-bit shift the words (G, 0), and the multiply-adds
// sum each pair with its coefficients.
__attribute__((target("avx2"))) inline __m256i GraySlotsAvx2(__m256i bgr) {
    const __m256i blueRed = _mm256_and_si256(bgr, _mm256_set1_epi32(0x00FF00FF));
    const __m256i green = _mm256_srli_epi16(bgr, 8);
    const __m256i q = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(Pair(114, 299))),
                                       _mm256_madd_epi16(green, _mm256_set1_epi32(Pair(587, 0))));
    const __m256i d = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(Pair(37, -108))),
                                       _mm256_madd_epi16(green, _mm256_set1_epi32(Pair(-304, 0))));
    const __m256i x = _mm256_add_epi32(q, _mm256_srai_epi32(d, 31));  // d < 0: one less
    const __m256i y = _mm256_srli_epi32(x, 3);
    return _mm256_srli_epi32(_mm256_mulhi_epu16(y, _mm256_set1_epi32(kDivMagic)), 6);
}

// Eight pixels, picked out of `dwords` into 12 bytes per lane by `order`, to their grey bytes in
// dwords 0-2 and 4-6.
__attribute__((target("avx2"))) inline __m256i GroupAvx2(__m256i dwords, __m256i order, __m256i kExpand,
                                                         __m256i kSpread) {
    const __m256i level =
        GraySlotsAvx2(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(dwords, order), kExpand));
    return _mm256_shuffle_epi8(level, kSpread);
}

__attribute__((target("avx2"))) void Avx2Row(uint8_t* row, size_t pixels) {
#define SET8(...) _mm256_set_epi8(__VA_ARGS__, __VA_ARGS__)
    const __m256i kExpand = VESPLIN_EXPAND(SET8);
    const __m256i kSpread = VESPLIN_SPREAD(SET8);
#undef SET8
    const __m256i kJoin = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    size_t i = 0;
    // 32 pixels (96 bytes, 24 dwords) per step: three loads regrouped into four groups of 8
    // pixels, 6 dwords each, 3 per lane; the four results regrouped into three stores.
    for (; 3 * i + 96 <= 3 * pixels; i += 32) {
        uint8_t* p = row + 3 * i;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));       // dwords 0-7
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));  // 8-15
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64));  // 16-23
        // Group k is dwords 6k to 6k + 5; a blend brings the dwords of two loads into one vector.
        const __m256i ab = _mm256_blend_epi32(a, b, 0x0F), bc = _mm256_blend_epi32(b, c, 0x03);
        const __m256i g0 = GroupAvx2(a, _mm256_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0), kExpand, kSpread);
        const __m256i g1 = GroupAvx2(ab, _mm256_setr_epi32(6, 7, 0, 0, 1, 2, 3, 0), kExpand, kSpread);
        const __m256i g2 = GroupAvx2(bc, _mm256_setr_epi32(4, 5, 6, 0, 7, 0, 1, 0), kExpand, kSpread);
        const __m256i g3 = GroupAvx2(c, _mm256_setr_epi32(2, 3, 4, 0, 5, 6, 7, 0), kExpand, kSpread);
        // Each group's dwords moved to where its store takes them, then blended.
        const __m256i p0 = _mm256_permutevar8x32_epi32(g0, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0));
        const __m256i p1 = _mm256_permutevar8x32_epi32(g1, _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1));
        const __m256i p2 = _mm256_permutevar8x32_epi32(g2, _mm256_setr_epi32(5, 6, 0, 0, 0, 1, 2, 4));
        const __m256i p3 = _mm256_permutevar8x32_epi32(g3, _mm256_setr_epi32(0, 0, 0, 1, 2, 4, 5, 6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_blend_epi32(p0, p1, 0xC0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), _mm256_blend_epi32(p1, p2, 0xF0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 64), _mm256_blend_epi32(p2, p3, 0xFC));
    }
    // A step reads bytes 0-27 (pixels 0-3 from byte 0 into the low lane, 4-7 from byte 12 into
    // the high lane) and writes bytes 0-23: 8 pixels, inside the pixels' bytes.
    for (; 3 * i + 28 <= 3 * pixels; i += 8) {
        uint8_t* p = row + 3 * i;
        const __m256i in = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        const __m256i level = GraySlotsAvx2(_mm256_shuffle_epi8(in, kExpand));
        const __m256i out = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(level, kSpread), kJoin);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(out));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(out, 1));
    }
    PlainRow(row + 3 * i, pixels - i);
}

__attribute__((target("avx512f,avx512bw"))) inline __m512i GraySlotsAvx512(__m512i bgr) {
    const __m512i blueRed = _mm512_and_si512(bgr, _mm512_set1_epi32(0x00FF00FF));
    const __m512i green = _mm512_srli_epi16(bgr, 8);
    const __m512i q = _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(Pair(114, 299))),
                                       _mm512_madd_epi16(green, _mm512_set1_epi32(Pair(587, 0))));
    const __m512i d = _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(Pair(37, -108))),
                                       _mm512_madd_epi16(green, _mm512_set1_epi32(Pair(-304, 0))));
    const __m512i x = _mm512_add_epi32(q, _mm512_srai_epi32(d, 31));  // d < 0: one less
    const __m512i y = _mm512_srli_epi32(x, 3);
    return _mm512_srli_epi32(_mm512_mulhi_epu16(y, _mm512_set1_epi32(kDivMagic)), 6);
}

// 16 pixels in the first 48 bytes of `in` to their 48 grey bytes, in the first 48 bytes.
__attribute__((target("avx512f,avx512bw"))) inline __m512i Avx512Step(__m512i in, __m512i kExpand,
                                                                      __m512i kSpread) {
    // Bytes 12k..12k+11 (pixels 4k..4k+3) to lane k, and back.
    const __m512i kSplit = _mm512_setr_epi32(0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11, 0);
    const __m512i kJoin = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    const __m512i level = GraySlotsAvx512(_mm512_shuffle_epi8(_mm512_permutexvar_epi32(kSplit, in), kExpand));
    return _mm512_permutexvar_epi32(kJoin, _mm512_shuffle_epi8(level, kSpread));
}

__attribute__((target("avx512f,avx512bw"))) void Avx512Row(uint8_t* row, size_t pixels) {
#define SET16(...) _mm512_set_epi8(__VA_ARGS__, __VA_ARGS__, __VA_ARGS__, __VA_ARGS__)
    const __m512i kExpand = VESPLIN_EXPAND(SET16);
    const __m512i kSpread = VESPLIN_SPREAD(SET16);
#undef SET16
    size_t i = 0;
    // A full step reads 64 bytes and writes 48 (16 pixels), inside the pixels' bytes. The 48
    // bytes go out as a 32-byte and a 16-byte store: a masked store is slow on some CPUs, and a
    // 64-byte store would overlap the next step's load while it is still pending.
    for (; 3 * i + 64 <= 3 * pixels; i += 16) {
        uint8_t* p = row + 3 * i;
        const __m512i out = Avx512Step(_mm512_loadu_si512(p), kExpand, kSpread);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_castsi512_si256(out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 32), _mm512_extracti32x4_epi32(out, 2));
    }
    // The last 21 pixels or fewer: masked loads and stores touch only the pixels' bytes.
    for (; i < pixels; i += 16) {
        uint8_t* p = row + 3 * i;
        const size_t bytes = 3 * std::min<size_t>(16, pixels - i);
        const __mmask64 mask = (__mmask64{1} << bytes) - 1;
        _mm512_mask_storeu_epi8(p, mask, Avx512Step(_mm512_maskz_loadu_epi8(mask, p), kExpand, kSpread));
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
