#include "imageops/channel_counts.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace histogram {
namespace {

constexpr size_t kPairTableSize = 65536;

// Channel numbers within the 768 totals: blue 0, green 1, red 2 (value v at 256 * c + v).
constexpr int kBlue = 0, kGreen = 1, kRed = 2;

// The pair tables index a 16-bit word of the pixel stream, first byte low. Two pixels are six
// bytes B0 G0 R0 B1 G1 R1, i.e. the words (B0, G0), (R0, B1) and (G1, R1); so table t counts
// channel kLow[t] by the low byte of its index and channel kHigh[t] by the high byte.
constexpr int kLow[3] = {kBlue, kRed, kGreen};
constexpr int kHigh[3] = {kGreen, kBlue, kRed};

inline void CountPixel(uint32_t* set, const uint8_t* p) {
    ++set[256 * kBlue + p[0]];
    ++set[256 * kGreen + p[1]];
    ++set[256 * kRed + p[2]];
}

inline uint32_t Word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

inline uint32_t Byte(uint64_t bytes, int k) {
    return uint32_t(bytes >> (8 * k)) & 0xFF;
}

// Four pixels, twelve bytes, read with one 8-byte and one 4-byte load: fewer loads than bytes
// keep the table increments from waiting behind them.
inline void CountFourPixels(uint32_t* set, const uint8_t* p) {
    uint64_t a;
    uint32_t b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 4);
    ++set[256 * kBlue + Byte(a, 0)];
    ++set[256 * kGreen + Byte(a, 1)];
    ++set[256 * kRed + Byte(a, 2)];
    ++set[256 * kBlue + Byte(a, 3)];
    ++set[256 * kGreen + Byte(a, 4)];
    ++set[256 * kRed + Byte(a, 5)];
    ++set[256 * kBlue + Byte(a, 6)];
    ++set[256 * kGreen + Byte(a, 7)];
    ++set[256 * kRed + Byte(b, 0)];
    ++set[256 * kBlue + Byte(b, 1)];
    ++set[256 * kGreen + Byte(b, 2)];
    ++set[256 * kRed + Byte(b, 3)];
}

// Bit j (j < 45) is set where byte j of a block of 16 pixels equals byte j + 3, the same
// channel of the next pixel; channel j % 3, blue 0. Reads exactly the block's 48 bytes.
inline uint64_t SameAsNextPixel(const uint8_t* p) {
    const auto equal = [p](int j) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + j + 3));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(here, next))));
    };
    return equal(0) | equal(16) << 16 | equal(29) << 29;
}

// The bits of SameAsNextPixel for every channel, and for green and red alone.
constexpr uint64_t kWholeBlockSame = (uint64_t{1} << 45) - 1;
constexpr uint64_t kGreenRedBlockSame = [] {
    uint64_t bits = 0;
    for (int j = 0; j < 45; ++j)
        if (j % 3 != 0) bits |= uint64_t{1} << j;
    return bits;
}();

// The methods kFastest tries, in order.
constexpr CountMethod kTried[] = {CountMethod::kPairTables, CountMethod::kGreenRedPairs,
                                  CountMethod::kPartialTables, CountMethod::kPlain};

// Adds a 256 x 256 table of 16-bit counts to its channels' totals (row sums to the high byte's
// channel, column sums to the low byte's) and clears it. Every table holds at most 65535 counts
// in all, so any partial sum of its entries fits 16 bits as well.
void FoldPlain(uint16_t* table, uint64_t* lowTotals, uint64_t* highTotals) {
    for (size_t h = 0; h < 256; ++h) {
        uint32_t rowSum = 0;
        for (size_t l = 0; l < 256; ++l) {
            const uint16_t c = table[h * 256 + l];
            rowSum += c;
            lowTotals[l] += c;
        }
        highTotals[h] += rowSum;
    }
    std::memset(table, 0, kPairTableSize * sizeof(uint16_t));
}

__attribute__((target("avx2"))) void FoldAvx2(uint16_t* table, uint64_t* lowTotals, uint64_t* highTotals) {
    __m256i columns[16];
    for (auto& c : columns) c = _mm256_setzero_si256();
    for (size_t h = 0; h < 256; ++h) {
        __m256i* row = reinterpret_cast<__m256i*>(table + h * 256);
        __m256i rowSum = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            const __m256i v = _mm256_loadu_si256(row + k);
            _mm256_storeu_si256(row + k, _mm256_setzero_si256());
            columns[k] = _mm256_add_epi16(columns[k], v);
            rowSum = _mm256_add_epi16(rowSum, v);
        }
        // 16 unsigned lanes of 16 bits to one sum (a multiply-add would take them as signed).
        const __m256i wide = _mm256_add_epi32(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(rowSum)),
                                              _mm256_cvtepu16_epi32(_mm256_extracti128_si256(rowSum, 1)));
        __m128i s = _mm_add_epi32(_mm256_castsi256_si128(wide), _mm256_extracti128_si256(wide, 1));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
        s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
        highTotals[h] += uint32_t(_mm_cvtsi128_si32(s));
    }
    alignas(32) uint16_t sums[256];
    for (int k = 0; k < 16; ++k) _mm256_store_si256(reinterpret_cast<__m256i*>(sums) + k, columns[k]);
    for (size_t l = 0; l < 256; ++l) lowTotals[l] += sums[l];
}

using FoldFn = void (*)(uint16_t*, uint64_t*, uint64_t*);

FoldFn ChooseFold() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FoldAvx2 : FoldPlain;
}

}  // namespace

const std::vector<NamedCountMethod>& CountMethods() {
    static const std::vector<NamedCountMethod> methods = {
        {"fastest", CountMethod::kFastest},
        {"pair_tables", CountMethod::kPairTables},
        {"partial_tables", CountMethod::kPartialTables},
        {"green_red_pairs", CountMethod::kGreenRedPairs},
        {"plain", CountMethod::kPlain},
    };
    return methods;
}

CountMethod MethodFor(uint64_t pixels) {
    // Clearing and folding the pair tables costs about as much as counting 100,000 pixels, and
    // the trials pay off over several of their rounds.
    return pixels >= (uint64_t{1} << 20) ? CountMethod::kFastest : CountMethod::kPartialTables;
}

ChannelCounter::ChannelCounter(CountMethod method, TrialSchedule schedule)
    : method_(method), schedule_(schedule) {
    try {
        if (method_ == CountMethod::kPairTables || method_ == CountMethod::kFastest)
            pairs_ = std::make_unique<uint16_t[]>(3 * kPairTableSize);  // zeroed
        if (method_ == CountMethod::kGreenRedPairs || method_ == CountMethod::kFastest)
            greenRed_ = std::make_unique<uint32_t[]>(kPairTableSize);  // zeroed
    } catch (const std::bad_alloc&) {
        method_ = CountMethod::kPartialTables;  // slower, but needs no memory of its own
    }
}

ChannelCounter::~ChannelCounter() = default;

void ChannelCounter::FoldPairs() {
    static const FoldFn fold = ChooseFold();
    for (int t = 0; t < 3; ++t)
        fold(pairs_.get() + size_t(t) * kPairTableSize, totals_.data() + 256 * size_t(kLow[t]),
             totals_.data() + 256 * size_t(kHigh[t]));
    pendingPairs_ = 0;
}

// Adds each green-red counter to its green and its red total and clears the table.
void ChannelCounter::FoldGreenRed() {
    uint64_t* green = totals_.data() + 256 * size_t(kGreen);
    uint64_t* red = totals_.data() + 256 * size_t(kRed);
    uint32_t* table = greenRed_.get();
    for (size_t index = 0; index < kPairTableSize; ++index) {
        if (const uint32_t c = table[index]) {
            green[index & 255] += c;
            red[index >> 8] += c;
            table[index] = 0;
        }
    }
}

CountMethod ChannelCounter::CurrentMethod() const {
    if (method_ != CountMethod::kFastest) return method_;
    return phase_ < std::size(kTried) ? kTried[phase_] : chosen_;
}

void ChannelCounter::AddRow(const uint8_t* row, size_t pixels) {
    if (method_ != CountMethod::kFastest) return Count(method_, row, pixels);
    if (phasePixels_ == 0) phaseStart_ = std::chrono::steady_clock::now();
    Count(CurrentMethod(), row, pixels);
    phasePixels_ += pixels;
    if (phasePixels_ >= (phase_ < std::size(kTried) ? schedule_.trialPixels : schedule_.roundPixels))
        EndPhase();
}

void ChannelCounter::EndPhase() {
    if (phase_ < std::size(kTried)) {
        const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - phaseStart_;
        nsPerPixel_[phase_] = took.count() / double(phasePixels_);
    }
    phase_ = (phase_ + 1) % (std::size(kTried) + 1);
    if (phase_ == std::size(kTried))
        chosen_ = kTried[std::min_element(nsPerPixel_.begin(), nsPerPixel_.end()) - nsPerPixel_.begin()];
    phasePixels_ = 0;
}

void ChannelCounter::Count(CountMethod method, const uint8_t* row, size_t pixels) {
    uint32_t* set0 = partial_[0].data();
    switch (method) {
        case CountMethod::kPlain: {
            size_t i = 0;
            for (; i + 4 <= pixels; i += 4) CountFourPixels(set0, row + 3 * i);
            for (; i < pixels; ++i) CountPixel(set0, row + 3 * i);
            break;
        }
        case CountMethod::kPartialTables: {
            // Equal values in a row chain each increment on the one before it through memory; four
            // sets keep four chains in flight.
            uint32_t* set1 = partial_[1].data();
            uint32_t* set2 = partial_[2].data();
            uint32_t* set3 = partial_[3].data();
            size_t i = 0;
            for (; i + 4 <= pixels; i += 4) {
                const uint8_t* p = row + 3 * i;
                CountPixel(set0, p);
                CountPixel(set1, p + 3);
                CountPixel(set2, p + 6);
                CountPixel(set3, p + 9);
            }
            for (; i < pixels; ++i) CountPixel(set0, row + 3 * i);
            break;
        }
        case CountMethod::kPairTables: {
            // Three increments per two pixels instead of six; the 16-bit counters keep the three
            // tables at 384 KiB and are folded into the totals before any can overflow.
            uint16_t* blueGreen = pairs_.get();
            uint16_t* redBlue = blueGreen + kPairTableSize;
            uint16_t* greenRed = redBlue + kPairTableSize;
            size_t i = 0;
            while (i + 2 <= pixels) {
                if (pendingPairs_ == kMaxPendingPairs) FoldPairs();
                const size_t pairs = std::min((pixels - i) / 2, kMaxPendingPairs - pendingPairs_);
                const uint8_t* p = row + 3 * i;
                for (size_t k = 0; k < pairs; ++k, p += 6) {
                    ++blueGreen[Word(p)];
                    ++redBlue[Word(p + 2)];
                    ++greenRed[Word(p + 4)];
                }
                pendingPairs_ += pairs;
                i += 2 * pairs;
            }
            if (i < pixels) CountPixel(set0, row + 3 * i);
            break;
        }
        case CountMethod::kGreenRedPairs: {
            // Two increments per pixel instead of three: green and red as one index into a
            // table of 256 KiB, which the second-level cache holds; blue in the four partial
            // tables.
            uint32_t* blue1 = partial_[1].data();
            uint32_t* blue2 = partial_[2].data();
            uint32_t* blue3 = partial_[3].data();
            uint32_t* greenRed = greenRed_.get();
            const auto countFour = [&](const uint8_t* p) {
                ++set0[p[0]];
                ++greenRed[Word(p + 1)];
                ++blue1[p[3]];
                ++greenRed[Word(p + 4)];
                ++blue2[p[6]];
                ++greenRed[Word(p + 7)];
                ++blue3[p[9]];
                ++greenRed[Word(p + 10)];
            };
            // The blue of four pixels, read with one 8-byte and one 4-byte load (as in
            // CountFourPixels).
            const auto countFourBlue = [&](const uint8_t* p) {
                uint64_t a;
                uint32_t b;
                std::memcpy(&a, p, 8);
                std::memcpy(&b, p + 8, 4);
                ++set0[Byte(a, 0)];
                ++blue1[Byte(a, 3)];
                ++blue2[Byte(a, 6)];
                ++blue3[Byte(b, 1)];
            };
            // A block of 16 pixels whose green and red stay the same (flat areas, drawings,
            // a white page) counts them with one increment, and its blue with one more when that
            // stays the same too. The first and last pixel's green and red are compared first:
            // on pictures without flat areas they differ, and the whole test is left out.
            size_t i = 0;
            for (; i + 16 <= pixels; i += 16) {
                const uint8_t* p = row + 3 * i;
                const uint64_t same = Word(p + 1) == Word(p + 46) ? SameAsNextPixel(p) : 0;
                if ((same & kGreenRedBlockSame) != kGreenRedBlockSame) {
                    for (size_t k = 0; k < 16; k += 4) countFour(p + 3 * k);
                    continue;
                }
                greenRed[Word(p + 1)] += 16;
                if ((same & kWholeBlockSame) == kWholeBlockSame)
                    set0[p[0]] += 16;
                else
                    for (size_t k = 0; k < 16; k += 4) countFourBlue(p + 3 * k);
            }
            for (; i + 4 <= pixels; i += 4) countFour(row + 3 * i);
            for (; i < pixels; ++i) CountPixel(set0, row + 3 * i);
            break;
        }
        case CountMethod::kFastest:
            break;  // AddRow counts with one of the others
    }
}

ChannelCounts ChannelCounter::Result() {
    if (pairs_) FoldPairs();
    if (greenRed_) FoldGreenRed();
    ChannelCounts counts;
    for (size_t v = 0; v < 256; ++v) {
        uint64_t sum[3] = {totals_[v], totals_[256 + v], totals_[512 + v]};
        for (const auto& set : partial_)
            for (size_t c = 0; c < 3; ++c) sum[c] += set[256 * c + v];
        counts.blue[v] = int32_t(sum[kBlue]);
        counts.green[v] = int32_t(sum[kGreen]);
        counts.red[v] = int32_t(sum[kRed]);
    }
    return counts;
}

}  // namespace histogram
