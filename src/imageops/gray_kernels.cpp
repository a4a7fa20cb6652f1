#include "imageops/gray_kernels.h"

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" vector, which its own
// -Wmaybe-uninitialized then reports in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <array>

#include "platform/graphics/row_kernels.h"

namespace gray {
namespace {

// The vector kernels compute the grey as the top byte of one 32-bit sum,
//     grey = (kRed24 R + kGreen24 G + kBlue24 B) >> 24,
// which needs no divide and no second term. The doubles nearest 0.299, 0.587 and 0.114 lie off
// those decimals by amounts in the proportions -108 : -304 : +37 (red and green below, blue
// above), so the extended sum of a colour whose decimal sum is a whole number n lies just below
// n exactly when 108 R + 304 G > 37 B. The three weights below are the decimals times 2^24,
// moved off them by about 0.144 times those proportions (in units of 1) and rounded: small
// enough that every other sum, at least 0.001 from a whole number, keeps its whole part, large
// enough that the rounding keeps the whole-number cases on the same side. They are the first
// such found by trying the neighbours of each scaled decimal, and the tests check every one of
// the 2^24 colours against the extended reference. The sum stays below 255 * 2^24: it fits 32
// unsigned bits.
constexpr uint32_t kRed24 = 5016372;    // 0.299 * 2^24 - 15.6
constexpr uint32_t kGreen24 = 9848182;  // 0.587 * 2^24 - 43.8
constexpr uint32_t kBlue24 = 1912608;   // 0.114 * 2^24 + 5.4
static_assert(255ull * (kRed24 + kGreen24 + kBlue24) < (1ull << 32));
static_assert(((255ull * (kRed24 + kGreen24 + kBlue24)) >> 24) == 254);

// The vector kernels give each pixel a 32-bit slot holding the bytes B, G, R, G (green twice, so
// that its weight can be split over two byte or word positions).

void PlainRow(uint8_t* row, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, row += 3) {
        const uint8_t level = GrayOf(row[2], row[1], row[0]);
        row[0] = row[1] = row[2] = level;
    }
}

// ---- Word multiply-adds (AVX2, AVX-512 BW) -----------------------------------------------------
//
// The slot's 16-bit words are (B + 256 G, R + 256 G): masking gives the words (B, R), a 16-bit
// shift the words (G, G). Each weight is split into a high part times 256 and a low part, each
// a signed 16-bit factor (green's high part over both G words):
//     sum = (madd((B, R), high) + madd((G, G), high)) << 8  +  madd((B, R), low) + madd((G, G), low)
// computed modulo 2^32, which the true sum never reaches.
constexpr int32_t Pair(int low, int high) {
    return int32_t(uint32_t(uint16_t(low)) | uint32_t(uint16_t(high)) << 16);
}
constexpr int kRedHigh = kRed24 >> 8, kRedLow = kRed24 & 255;
constexpr int kGreenHigh = kGreen24 >> 8, kGreenLow = kGreen24 & 255;
constexpr int kBlueHigh = kBlue24 >> 8, kBlueLow = kBlue24 & 255;
constexpr int kGreenHighFirst = kGreenHigh / 2, kGreenHighSecond = kGreenHigh - kGreenHighFirst;
static_assert(kRedHigh < 32768 && kGreenHighSecond < 32768 && kBlueHigh < 32768);
constexpr int32_t kBlueRedHigh = Pair(kBlueHigh, kRedHigh);
constexpr int32_t kGreenGreenHigh = Pair(kGreenHighFirst, kGreenHighSecond);
constexpr int32_t kBlueRedLow = Pair(kBlueLow, kRedLow);
constexpr int32_t kGreenGreenLow = Pair(kGreenLow, 0);

// In one 128-bit lane of 4 pixels (bytes 0-11): kExpand gives each pixel its slot B, G, R, G;
// kSpread takes the top byte of each slot three times into bytes 0-11.
#define VESPLIN_EXPAND(set) set(10, 11, 10, 9, 7, 8, 7, 6, 4, 5, 4, 3, 1, 2, 1, 0)
#define VESPLIN_SPREAD(set) set(-1, -1, -1, -1, 15, 15, 15, 11, 11, 11, 7, 7, 7, 3, 3, 3)

// Slots of B, G, R, G to slots whose top byte is the grey.
__attribute__((target("avx2"))) inline __m256i GraySlotsAvx2(__m256i bgrg) {
    const __m256i blueRed = _mm256_and_si256(bgrg, _mm256_set1_epi32(0x00FF00FF));
    const __m256i green = _mm256_srli_epi16(bgrg, 8);
    const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(kBlueRedHigh)),
                                          _mm256_madd_epi16(green, _mm256_set1_epi32(kGreenGreenHigh)));
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(kBlueRedLow)),
                                         _mm256_madd_epi16(green, _mm256_set1_epi32(kGreenGreenLow)));
    return _mm256_add_epi32(_mm256_slli_epi32(high, 8), low);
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

__attribute__((target("avx512f,avx512bw"))) inline __m512i GraySlotsAvx512(__m512i bgrg) {
    const __m512i blueRed = _mm512_and_si512(bgrg, _mm512_set1_epi32(0x00FF00FF));
    const __m512i green = _mm512_srli_epi16(bgrg, 8);
    const __m512i high = _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(kBlueRedHigh)),
                                          _mm512_madd_epi16(green, _mm512_set1_epi32(kGreenGreenHigh)));
    const __m512i low = _mm512_add_epi32(_mm512_madd_epi16(blueRed, _mm512_set1_epi32(kBlueRedLow)),
                                         _mm512_madd_epi16(green, _mm512_set1_epi32(kGreenGreenLow)));
    return _mm512_add_epi32(_mm512_slli_epi32(high, 8), low);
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

// ---- Byte dot products (AVX-512 VBMI and VNNI) -------------------------------------------------
//
// One byte permute (VBMI) makes the slots of 16 pixels straight from the loaded bytes, wherever
// they lie in two registers, and one takes the grey bytes of two slot vectors straight to the
// bytes they are stored from. The sum is three dot products of the slot's unsigned bytes with
// signed byte digits of the weights (VNNI), base 256:
//     sum = ((dot(slot, D2) << 8) + dot(slot, D1)) << 8 + dot(slot, D0).
// Per 16 pixels that is 2 permutes, 3 dot products and 2 shifts.

// A weight's digits d2, d1, d0, each in -128..127, with w = 65536 d2 + 256 d1 + d0.
struct Digits {
    int d[3];
};
constexpr Digits DigitsOf(int w) {
    const int d0 = ((w + 128) & 255) - 128;
    const int rest = (w - d0) / 256;
    const int d1 = ((rest + 128) & 255) - 128;
    return {{(rest - d1) / 256, d1, d0}};
}
constexpr Digits kRedDigits = DigitsOf(int(kRed24));
constexpr Digits kGreenDigits = DigitsOf(int(kGreen24));
constexpr Digits kBlueDigits = DigitsOf(int(kBlue24));

// The digit `k` (0: d2) of every weight in a slot's byte order B, G, R, G; green's digit is split
// over its two bytes.
constexpr int32_t SlotDigits(int k) {
    const int green = kGreenDigits.d[k];
    const int first = green / 2, second = green - first;
    return int32_t(uint32_t(uint8_t(kBlueDigits.d[k])) | uint32_t(uint8_t(first)) << 8 |
                   uint32_t(uint8_t(kRedDigits.d[k])) << 16 | uint32_t(uint8_t(second)) << 24);
}
constexpr bool DigitsFit(const Digits& w) {
    for (int k = 0; k < 3; ++k)
        if (w.d[k] < -128 || w.d[k] > 127) return false;
    return true;
}
constexpr Digits Halves(const Digits& w) {
    return {{w.d[0] / 2, w.d[1] / 2, w.d[2] / 2}};
}
constexpr Digits OtherHalves(const Digits& w) {
    return {{w.d[0] - w.d[0] / 2, w.d[1] - w.d[1] / 2, w.d[2] - w.d[2] / 2}};
}
static_assert(DigitsFit(kRedDigits) && DigitsFit(kBlueDigits));
static_assert(DigitsFit(Halves(kGreenDigits)) && DigitsFit(OtherHalves(kGreenDigits)));

using ByteTable = std::array<uint8_t, 64>;

// Slot byte order of pixel bytes: byte j of a slot takes pixel byte kSlotByte[j].
constexpr int kSlotByte[4] = {0, 1, 2, 1};

// The permute that makes the 16 slots of the pixels starting at byte `start` of the 128 bytes of
// two registers.
constexpr ByteTable SlotsFrom(int start) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) t[size_t(j)] = uint8_t(start + 3 * (j / 4) + kSlotByte[j % 4]);
    return t;
}

// The permute that gives the 64 grey bytes starting at byte `start` of a 192-byte block of 64
// pixels, out of the slot vectors of pixels `first` to `first` + 31 (two registers, top byte).
constexpr ByteTable GreyBytes(int start, int first) {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) t[size_t(j)] = uint8_t(4 * ((start + j) / 3 - first) + 3);
    return t;
}

// The permute that gives the 48 grey bytes of the 16 slots of one register.
constexpr ByteTable GreyBytesOfOne() {
    ByteTable t{};
    for (int j = 0; j < 48; ++j) t[size_t(j)] = uint8_t(4 * (j / 3) + 3);
    return t;
}

alignas(64) constexpr ByteTable kSlots0 = SlotsFrom(0);      // bytes 0-47 of the first register
alignas(64) constexpr ByteTable kSlots1 = SlotsFrom(48);     // 48-95 of the first two
alignas(64) constexpr ByteTable kSlots2 = SlotsFrom(32);     // 96-143: 32-79 of the second two
alignas(64) constexpr ByteTable kSlots3 = SlotsFrom(16);     // 144-191: 16-63 of the third
alignas(64) constexpr ByteTable kOut0 = GreyBytes(0, 0);     // pixels 0-21, of slots 0-31
alignas(64) constexpr ByteTable kOut1 = GreyBytes(64, 16);   // pixels 21-42, of slots 16-47
alignas(64) constexpr ByteTable kOut2 = GreyBytes(128, 32);  // pixels 42-63, of slots 32-63
alignas(64) constexpr ByteTable kOutOne = GreyBytesOfOne();

// The permute that makes the 16 slots of 16 4-byte pixels (B, G, R, unused) in one register.
constexpr ByteTable SlotsOfWidePixels() {
    ByteTable t{};
    for (int j = 0; j < 64; ++j) t[size_t(j)] = uint8_t(4 * (j / 4) + kSlotByte[j % 4]);
    return t;
}
alignas(64) constexpr ByteTable kWideSlots = SlotsOfWidePixels();

#define VESPLIN_VNNI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi,avx512vnni")))

VESPLIN_VNNI_TARGET inline __m512i Table(const ByteTable& t) {
    return _mm512_load_si512(t.data());
}

// Slots of B, G, R, G to slots whose top byte is the grey.
VESPLIN_VNNI_TARGET inline __m512i GraySlotsVnni(__m512i slots) {
    __m512i sum = _mm512_dpbusd_epi32(_mm512_setzero_si512(), slots, _mm512_set1_epi32(SlotDigits(0)));
    sum = _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 8), slots, _mm512_set1_epi32(SlotDigits(1)));
    return _mm512_dpbusd_epi32(_mm512_slli_epi32(sum, 8), slots, _mm512_set1_epi32(SlotDigits(2)));
}

// Up to 16 pixels (`count`), masked: touches only their bytes.
VESPLIN_VNNI_TARGET inline void VnniPart(uint8_t* p, size_t count) {
    const __mmask64 mask = (__mmask64{1} << (3 * count)) - 1;
    const __m512i slots = _mm512_permutexvar_epi8(Table(kSlots0), _mm512_maskz_loadu_epi8(mask, p));
    _mm512_mask_storeu_epi8(p, mask, _mm512_permutexvar_epi8(Table(kOutOne), GraySlotsVnni(slots)));
}

template <bool kAhead>
VESPLIN_VNNI_TARGET void Avx512VnniRow(uint8_t* row, size_t pixels) {
    size_t i = 0;
    // First the pixels up to a 64-byte boundary (at most 63, as 3 and 64 have no common factor),
    // so that every load and store of the steps below lies within one cache line.
    const size_t misaligned = reinterpret_cast<uintptr_t>(row) & 63;
    size_t head = 0;
    while ((misaligned + 3 * head) & 63) ++head;
    head = std::min(head, pixels);
    for (; i < head; i += 16) VnniPart(row + 3 * i, std::min<size_t>(16, head - i));
    i = head;
    // 64 pixels, 192 bytes, per step: three loads, four slot vectors, three stores.
    const __m512i slots0 = Table(kSlots0), slots1 = Table(kSlots1), slots2 = Table(kSlots2),
                  slots3 = Table(kSlots3), out0 = Table(kOut0), out1 = Table(kOut1), out2 = Table(kOut2);
    for (; i + 64 <= pixels; i += 64) {
        uint8_t* p = row + 3 * i;
        pixel_rows::PrefetchSource<kAhead>(p, 192);
        const __m512i a = _mm512_load_si512(p), b = _mm512_load_si512(p + 64), c = _mm512_load_si512(p + 128);
        const __m512i s0 = GraySlotsVnni(_mm512_permutexvar_epi8(slots0, a));
        const __m512i s1 = GraySlotsVnni(_mm512_permutex2var_epi8(a, slots1, b));
        const __m512i s2 = GraySlotsVnni(_mm512_permutex2var_epi8(b, slots2, c));
        const __m512i s3 = GraySlotsVnni(_mm512_permutexvar_epi8(slots3, c));
        _mm512_store_si512(p, _mm512_permutex2var_epi8(s0, out0, s1));
        _mm512_store_si512(p + 64, _mm512_permutex2var_epi8(s1, out1, s2));
        _mm512_store_si512(p + 128, _mm512_permutex2var_epi8(s2, out2, s3));
    }
    for (; i < pixels; i += 16) VnniPart(row + 3 * i, std::min<size_t>(16, pixels - i));
}

// The mask of the lowest `bits` bytes of a register, up to all 64.
inline __mmask64 LowBytes(size_t bits) {
    return bits >= 64 ? ~__mmask64{0} : (__mmask64{1} << bits) - 1;
}

// Up to 16 4-byte pixels (`count`) at `src` to grey 3-byte pixels at `dst`, masked.
VESPLIN_VNNI_TARGET inline void VnniPackPart(const uint8_t* src, uint8_t* dst, size_t count) {
    const __m512i slots =
        _mm512_permutexvar_epi8(Table(kWideSlots), _mm512_maskz_loadu_epi8(LowBytes(4 * count), src));
    _mm512_mask_storeu_epi8(dst, LowBytes(3 * count),
                            _mm512_permutexvar_epi8(Table(kOutOne), GraySlotsVnni(slots)));
}

template <bool kAhead>
VESPLIN_VNNI_TARGET void Avx512VnniPackRow(const uint8_t* src, uint8_t* dst, size_t pixels) {
    const __m512i wide = Table(kWideSlots), out0 = Table(kOut0), out1 = Table(kOut1), out2 = Table(kOut2);
    size_t i = 0;
    // 64 pixels per step: four loads of 16 pixels each, four slot vectors, three stores. All
    // four loads come before the stores, which end at or before the next step's first source
    // byte when `dst` lies at or before `src`.
    for (; i + 64 <= pixels; i += 64) {
        const uint8_t* in = src + 4 * i;
        pixel_rows::PrefetchSource<kAhead>(in, 256);
        const __m512i s0 = GraySlotsVnni(_mm512_permutexvar_epi8(wide, _mm512_loadu_si512(in)));
        const __m512i s1 = GraySlotsVnni(_mm512_permutexvar_epi8(wide, _mm512_loadu_si512(in + 64)));
        const __m512i s2 = GraySlotsVnni(_mm512_permutexvar_epi8(wide, _mm512_loadu_si512(in + 128)));
        const __m512i s3 = GraySlotsVnni(_mm512_permutexvar_epi8(wide, _mm512_loadu_si512(in + 192)));
        uint8_t* out = dst + 3 * i;
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(s0, out0, s1));
        _mm512_storeu_si512(out + 64, _mm512_permutex2var_epi8(s1, out1, s2));
        _mm512_storeu_si512(out + 128, _mm512_permutex2var_epi8(s2, out2, s3));
    }
    for (; i < pixels; i += 16) VnniPackPart(src + 4 * i, dst + 3 * i, std::min<size_t>(16, pixels - i));
}

// The packing form of any row kernel: the plain change to 3-byte pixels, then the kernel.
template <RowKernel run>
void PackThenRun(const uint8_t* src, uint8_t* dst, size_t pixels) {
    pixel_rows::Best().pack(src, dst, pixels);
    run(dst, pixels);
}

std::vector<Kernel> DetectKernels() {
    std::vector<Kernel> kernels;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vnni")) {
        // Both prefetch forms (see pixel_rows::AskAhead), this CPU's first.
        const Kernel ahead{"avx512vnni_ahead", Avx512VnniRow<true>, Avx512VnniPackRow<true>};
        const Kernel hardware{"avx512vnni", Avx512VnniRow<false>, Avx512VnniPackRow<false>};
        kernels.push_back(pixel_rows::AskAhead() ? ahead : hardware);
        kernels.push_back(pixel_rows::AskAhead() ? hardware : ahead);
    }
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw"))
        kernels.push_back({"avx512bw", Avx512Row, PackThenRun<Avx512Row>});
    if (__builtin_cpu_supports("avx2")) kernels.push_back({"avx2", Avx2Row, PackThenRun<Avx2Row>});
    kernels.push_back({"plain", PlainRow, PackThenRun<PlainRow>});
    return kernels;
}

}  // namespace

const std::vector<Kernel>& AvailableKernels() {
    static const std::vector<Kernel> kernels = DetectKernels();
    return kernels;
}

const Kernel& BestKernel() {
    static const Kernel& best = AvailableKernels().front();
    return best;
}

}  // namespace gray
