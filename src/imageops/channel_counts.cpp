#include "imageops/channel_counts.h"

#include <cstring>

namespace histogram {
namespace {

constexpr size_t kPairTableSize = 65536;

// The sets of a pixel's three counters: blue, green and red.
inline void CountPixel(uint32_t* set, const uint8_t* p) {
    ++set[p[0]];
    ++set[256 + p[1]];
    ++set[512 + p[2]];
}

inline uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

}  // namespace

const std::vector<NamedCountMethod>& CountMethods() {
    static const std::vector<NamedCountMethod> methods = {
        {"pair_tables", CountMethod::kPairTables},
        {"partial_tables", CountMethod::kPartialTables},
        {"plain", CountMethod::kPlain},
    };
    return methods;
}

CountMethod MethodFor(uint64_t pixels) {
    // The pair tables cost 768 KiB to clear and 196,608 entries to fold at the end: worth it only
    // when there are many more pixels than that.
    return pixels >= (uint64_t{1} << 20) ? CountMethod::kPairTables : CountMethod::kPartialTables;
}

ChannelCounter::ChannelCounter(CountMethod method) : method_(method) {
    if (method_ == CountMethod::kPairTables) {
        pairs_ = std::make_unique<uint32_t[]>(3 * kPairTableSize);  // zeroed
    }
}

ChannelCounter::~ChannelCounter() = default;

void ChannelCounter::AddRow(const uint8_t* row, size_t pixels) {
    uint32_t* set0 = partial_[0].data();
    switch (method_) {
    case CountMethod::kPlain:
        for (size_t i = 0; i < pixels; ++i) CountPixel(set0, row + 3 * i);
        break;
    case CountMethod::kPartialTables: {
        // A run of equal values would chain every increment on the one before through memory;
        // four sets keep four chains in flight.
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
        // Two pixels are six bytes B0 G0 R0 B1 G1 R1, i.e. the words (B0, G0), (R0, B1) and
        // (G1, R1): three increments per two pixels instead of six. Each word table holds the
        // counts of two channels at once, one in the low byte of the index and one in the high.
        uint32_t* blueGreen = pairs_.get();
        uint32_t* redBlue = blueGreen + kPairTableSize;
        uint32_t* greenRed = redBlue + kPairTableSize;
        size_t i = 0;
        for (; i + 2 <= pixels; i += 2) {
            const uint8_t* p = row + 3 * i;
            ++blueGreen[Word(p)];
            ++redBlue[Word(p + 2)];
            ++greenRed[Word(p + 4)];
        }
        if (i < pixels) CountPixel(set0, row + 3 * i);
        break;
    }
    }
}

ChannelCounts ChannelCounter::Result() const {
    std::array<uint64_t, 768> sum{};
    for (const auto& set : partial_)
        for (size_t v = 0; v < 768; ++v) sum[v] += set[v];
    if (pairs_) {
        // Table `t` has channel lo[t] in the low byte of its index and hi[t] in the high byte.
        static constexpr int lo[3] = {0, 2, 1};
        static constexpr int hi[3] = {1, 0, 2};
        for (int t = 0; t < 3; ++t) {
            const uint32_t* table = pairs_.get() + size_t(t) * kPairTableSize;
            std::array<uint64_t, 256> lowSums{};
            for (size_t h = 0; h < 256; ++h) {
                uint64_t rowSum = 0;
                for (size_t l = 0; l < 256; ++l) {
                    const uint32_t c = table[h * 256 + l];
                    rowSum += c;
                    lowSums[l] += c;
                }
                sum[256 * hi[t] + h] += rowSum;
            }
            for (size_t l = 0; l < 256; ++l) sum[256 * lo[t] + l] += lowSums[l];
        }
    }
    ChannelCounts counts;
    for (size_t v = 0; v < 256; ++v) {
        counts.blue[v] = int32_t(sum[v]);
        counts.green[v] = int32_t(sum[256 + v]);
        counts.red[v] = int32_t(sum[512 + v]);
    }
    return counts;
}

}  // namespace histogram
