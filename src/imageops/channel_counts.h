// Counting how many pixels of a 24-bit picture carry each red, green and blue value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace histogram {

struct ChannelCounts {
    std::array<int32_t, 256> red{};
    std::array<int32_t, 256> green{};
    std::array<int32_t, 256> blue{};
};

// How the counting is done. All give the same counts; they differ in speed.
enum class CountMethod {
    kPlain,          // one table per channel
    kPartialTables,  // four tables per channel, pixel i counted in set i % 4
    kPairTables,     // the 16-bit words of the pixel stream counted in three 65536-entry tables
};

struct NamedCountMethod {
    const char* name;
    CountMethod method;
};
// Every method; the one MethodFor gives for large pictures first.
const std::vector<NamedCountMethod>& CountMethods();

// Accumulates rows of 3-byte pixels (blue, green, red), then gives the totals. The total number
// of pixels must stay below 2^31 (the counts are signed 32-bit), which the picture size limit
// guarantees.
class ChannelCounter {
public:
    // Without memory for the pair tables, counts with the partial tables instead.
    explicit ChannelCounter(CountMethod method);
    ~ChannelCounter();
    ChannelCounter(const ChannelCounter&) = delete;
    ChannelCounter& operator=(const ChannelCounter&) = delete;

    // Reads exactly 3 * pixels bytes of `row`.
    void AddRow(const uint8_t* row, size_t pixels);
    // The counts of every row added so far.
    ChannelCounts Result();

private:
    void FoldPairs();

    // A pair table's 16-bit counters cannot overflow while it holds at most this many counts.
    static constexpr size_t kMaxPendingPairs = 65535;

    CountMethod method_;
    // Partial tables: set k, channel c (0 blue, 1 green, 2 red) at [k][256 * c + value].
    std::array<std::array<uint32_t, 768>, 4> partial_{};
    // The pair tables, made only for kPairTables: three tables of 65536 16-bit counters, each
    // holding pendingPairs_ counts, and the totals folded out of them so far.
    std::unique_ptr<uint16_t[]> pairs_;
    size_t pendingPairs_ = 0;
    std::array<uint64_t, 768> totals_{};
};

// The method that suits a picture of `pixels` pixels.
CountMethod MethodFor(uint64_t pixels);

}  // namespace histogram
