// Counting how many pixels of a 24-bit picture carry each red, green and blue value.
#pragma once

#include <array>
#include <chrono>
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
    kGreenRedPairs,  // blue in four tables; green and red together, as one 16-bit index,
                     // once for a block of 16 pixels where they stay the same
    kFastest,        // the four above timed on parts of the picture, the fastest counting the rest
};

// How kFastest shares out the pixels: each round times every method on `trialPixels` pixels,
// then counts `roundPixels` more with the one that took the least time per pixel. Which method
// wins depends on the picture: pair tables on smooth colour, green-red pairs on most pictures,
// partial tables on one colour throughout. A trial of 65536 pixels takes about 0.1 ms, long
// enough to time; the slower methods' trials then cost a few per cent of a large picture.
struct TrialSchedule {
    size_t trialPixels = size_t{1} << 16;
    size_t roundPixels = size_t{1} << 24;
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
    explicit ChannelCounter(CountMethod method, TrialSchedule schedule = {});
    ~ChannelCounter();
    ChannelCounter(const ChannelCounter&) = delete;
    ChannelCounter& operator=(const ChannelCounter&) = delete;

    // Reads exactly 3 * pixels bytes of `row`.
    void AddRow(const uint8_t* row, size_t pixels);
    // The counts of every row added so far.
    ChannelCounts Result();

    // The method kFastest counts with now (for tests).
    CountMethod CurrentMethod() const;

private:
    void Count(CountMethod method, const uint8_t* row, size_t pixels);
    void EndPhase();
    void FoldPairs();
    void FoldGreenRed();

    // A pair table's 16-bit counters cannot overflow while it holds at most this many counts.
    static constexpr size_t kMaxPendingPairs = 65535;

    CountMethod method_;
    // Partial tables: set k, channel c (0 blue, 1 green, 2 red) at [k][256 * c + value].
    std::array<std::array<uint32_t, 768>, 4> partial_{};
    // The pair tables, made for kPairTables and kFastest: three tables of 65536 16-bit counters,
    // each holding pendingPairs_ counts, and the totals folded out of them so far.
    std::unique_ptr<uint16_t[]> pairs_;
    size_t pendingPairs_ = 0;
    std::array<uint64_t, 768> totals_{};
    // The green-red table, made for kGreenRedPairs and kFastest: 65536 32-bit counters, a
    // pixel counted at green + 256 red.
    std::unique_ptr<uint32_t[]> greenRed_;

    // kFastest: phase k < kTriedMethods times the k-th method tried; the last phase counts
    // with chosen_.
    static constexpr size_t kTriedMethods = 4;
    TrialSchedule schedule_;
    size_t phase_ = 0;
    size_t phasePixels_ = 0;
    std::chrono::steady_clock::time_point phaseStart_;
    std::array<double, kTriedMethods> nsPerPixel_{};
    CountMethod chosen_ = CountMethod::kPairTables;
};

// The method that suits a picture of `pixels` pixels.
CountMethod MethodFor(uint64_t pixels);

}  // namespace histogram
