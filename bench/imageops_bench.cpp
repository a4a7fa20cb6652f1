// The image operations' inner loops per pixel, next to what the memory system needs for the same
// bytes, in one run:
//   InPlacePass     one read-and-write pass over the 24-bit pixels (the limit for grey)
//   Grey/<kernel>   each grey row kernel this CPU runs; Grey/long_double and Grey/lut64 are the
//                   plain extended loop and a 64-bit table variant, for comparison
//   ConvertToGray   the whole operation on an image area, with the kernel it picks
//   ReadPass        one read-only pass over the same bytes (the limit for counting)
//   Count/<method>  each channel counting method, on three kinds of picture
//   DrawHistogram   the whole operation, counting with the method it picks
// at 1, 16 and 64 megapixels (the grey benchmarks also at 256, beyond any cache), then a table of
// ns per pixel and the ratio to the limit.
// One thread. The summary uses thread CPU time per pixel, the fastest repetition's when the
// benchmarks are repeated (--benchmark_repetitions).
#include <benchmark/benchmark.h>
// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined" vector, which its own
// uninitialised-use warnings then report in every caller.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "imageops/channel_counts.h"
#include "imageops/convert_to_gray.h"
#include "imageops/draw_histogram.h"
#include "imageops/gray_kernels.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"

namespace {

constexpr int kMegapixels[] = {1, 16, 64};
constexpr int kGreyMegapixels[] = {1, 16, 64, 256};

struct Picture {
    size_t width;
    size_t height;
    uint8_t* data;
    size_t Bytes() const { return 3 * width * height; }
    uint8_t* Row(size_t y) const { return data + 3 * width * y; }
};

// One image area per size, holding a 24-bit bitmap 4096 pixels wide (1 MP: 1024), so that its
// rows are 3 * width bytes without padding, one after another. Every benchmark of that size
// works on the same bytes.
TImage& ImageOf(int megapixels) {
    static std::map<int, std::unique_ptr<TImage>> images;
    auto& image = images[megapixels];
    if (!image) {
        image = std::make_unique<TImage>("Image1");
        TBitmap& bitmap = image->Picture().Bitmap();
        const int width = megapixels == 1 ? 1024 : 4096;
        bitmap.SetSize(width, int((int64_t(megapixels) << 20) / width));
        bitmap.SetPixelFormat(pf24bit);
    }
    return *image;
}

Picture PictureOf(int megapixels) {
    TBitmap& bitmap = ImageOf(megapixels).Picture().Bitmap();
    const Picture picture{size_t(bitmap.Width()), size_t(bitmap.Height()), bitmap.ScanLine(0)};
    if (bitmap.BytesPerLine() != 3 * picture.width) std::abort();
    return picture;
}

enum Content { kVaried, kPhoto, kNoise };
const char* const kContentNames[] = {"varied", "photo", "noise"};

// Varied: colour patterns with runs of equal values. Photo: broad gradients with a little
// noise on every value, as a photograph has. Noise: every byte random.
void Paint(const Picture& picture, Content content) {
    std::mt19937_64 random(1);
    for (size_t y = 0; y < picture.height; ++y) {
        uint8_t* row = picture.Row(y);
        for (size_t x = 0; x < picture.width; ++x) {
            const uint64_t r = random();
            if (content == kNoise) {
                row[3 * x] = uint8_t(r), row[3 * x + 1] = uint8_t(r >> 8), row[3 * x + 2] = uint8_t(r >> 16);
            } else if (content == kPhoto) {
                const double fx = double(x) / double(picture.width), fy = double(y) / double(picture.height);
                const int n = int(r % 7) - 3;
                row[3 * x] = uint8_t(std::clamp(int(100 + 80 * fx * fy) + n, 0, 255));
                row[3 * x + 1] = uint8_t(std::clamp(int(60 + 120 * fx) + n, 0, 255));
                row[3 * x + 2] = uint8_t(std::clamp(int(200 - 150 * fy) + n, 0, 255));
            } else {
                row[3 * x] = uint8_t(x * 7 + y);
                row[3 * x + 1] = uint8_t((x >> 4) ^ (y >> 3));
                row[3 * x + 2] = uint8_t(y / 24 + x / 32);
            }
        }
    }
}

// ---- The limits ---------------------------------------------------------------------------

__attribute__((target("avx512f"))) void InPlaceAvx512(uint8_t* p, size_t bytes, uint8_t byte) {
    const __m512i key = _mm512_set1_epi8(char(byte));
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        const __m512i v = _mm512_loadu_si512(p + i);
        _mm512_storeu_si512(p + i, _mm512_xor_si512(v, key));
    }
}

__attribute__((target("avx512f"))) uint64_t ReadAvx512(const uint8_t* p, size_t bytes) {
    __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
    for (size_t i = 0; i + 256 <= bytes; i += 256) {
        a = _mm512_or_si512(a, _mm512_loadu_si512(p + i));
        b = _mm512_or_si512(b, _mm512_loadu_si512(p + i + 64));
        c = _mm512_or_si512(c, _mm512_loadu_si512(p + i + 128));
        d = _mm512_or_si512(d, _mm512_loadu_si512(p + i + 192));
    }
    return _mm512_reduce_or_epi64(_mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d)));
}

__attribute__((target("avx2"))) void InPlaceAvx2(uint8_t* p, size_t bytes, uint8_t byte) {
    const __m256i key = _mm256_set1_epi8(char(byte));
    for (size_t i = 0; i + 32 <= bytes; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + i), _mm256_xor_si256(v, key));
    }
}

__attribute__((target("avx2"))) uint64_t ReadAvx2(const uint8_t* p, size_t bytes) {
    __m256i a = _mm256_setzero_si256(), b = a;
    for (size_t i = 0; i + 64 <= bytes; i += 64) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
        b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    }
    const __m256i v = _mm256_or_si256(a, b);
    return uint64_t(_mm256_extract_epi64(v, 0) | _mm256_extract_epi64(v, 1) | _mm256_extract_epi64(v, 2) |
                    _mm256_extract_epi64(v, 3));
}

bool HasAvx512() {
    return __builtin_cpu_supports("avx512f");
}

void InPlacePass(benchmark::State& state) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, kVaried);
    for (auto _ : state) {
        uint8_t key = 0;  // the pass writes back what it read, but the compiler cannot know
        benchmark::DoNotOptimize(key);
        if (HasAvx512()) {
            InPlaceAvx512(picture.data, picture.Bytes(), key);
        } else {
            InPlaceAvx2(picture.data, picture.Bytes(), key);
        }
        benchmark::ClobberMemory();
    }
}

void ReadPass(benchmark::State& state) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, Content(state.range(1)));
    for (auto _ : state) {
        uint64_t v =
            HasAvx512() ? ReadAvx512(picture.data, picture.Bytes()) : ReadAvx2(picture.data, picture.Bytes());
        benchmark::DoNotOptimize(v);
    }
}

// ---- Grey -----------------------------------------------------------------------------------

void LongDoubleRow(uint8_t* row, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i, row += 3) {
        const long double s = row[2] * static_cast<long double>(gray::kRedWeight) +
                              row[1] * static_cast<long double>(gray::kGreenWeight);
        const uint8_t level = uint8_t(int(s + row[0] * static_cast<long double>(gray::kBlueWeight)));
        row[0] = row[1] = row[2] = level;
    }
}

struct Lut64 {
    uint64_t red[256], green[256], blue[256];
    Lut64() {
        for (uint64_t v = 0; v < 256; ++v) {
            red[v] = v * gray::kRedScaled;
            green[v] = v * gray::kGreenScaled;
            blue[v] = v * gray::kBlueScaled;
        }
    }
};

void Lut64Row(uint8_t* row, size_t pixels) {
    static const Lut64 lut;
    for (size_t i = 0; i < pixels; ++i, row += 3) {
        const uint8_t level = uint8_t((lut.red[row[2]] + lut.green[row[1]] + lut.blue[row[0]]) >> 56);
        row[0] = row[1] = row[2] = level;
    }
}

void Gray(benchmark::State& state, gray::RowKernel kernel) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, kVaried);
    for (auto _ : state) {
        for (size_t y = 0; y < picture.height; ++y) kernel(picture.Row(y), picture.width);
        benchmark::ClobberMemory();
    }
}

// ConvertToGray itself, with the kernel it picks, on the same bytes.
void ConvertToGrayBench(benchmark::State& state) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, kVaried);
    TImage& image = ImageOf(int(state.range(0)));
    for (auto _ : state) {
        ConvertToGray(image);
        benchmark::ClobberMemory();
    }
}

// ---- Counting -------------------------------------------------------------------------------

void Count(benchmark::State& state, histogram::CountMethod method) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, Content(state.range(1)));
    for (auto _ : state) {
        histogram::ChannelCounter counter(method);
        for (size_t y = 0; y < picture.height; ++y) counter.AddRow(picture.Row(y), picture.width);
        histogram::ChannelCounts counts = counter.Result();
        benchmark::DoNotOptimize(counts);
    }
}

// DrawHistogram itself: counting with the method it picks, then the three curves.
void DrawHistogramBench(benchmark::State& state) {
    const Picture picture = PictureOf(int(state.range(0)));
    Paint(picture, Content(state.range(1)));
    TImage& image = ImageOf(int(state.range(0)));
    TBitmap target;
    target.SetSize(257, 257);
    for (auto _ : state) {
        DrawHistogram(image, target.Canvas());
        benchmark::ClobberMemory();
    }
}

// ---- Registration and the summary -----------------------------------------------------------

void Register() {
    auto sizes = [](benchmark::internal::Benchmark* b) {
        for (int mp : kMegapixels) b->Arg(mp);
        b->Unit(benchmark::kMillisecond);
    };
    auto greySizes = [](benchmark::internal::Benchmark* b) {
        for (int mp : kGreyMegapixels) b->Arg(mp);
        b->Unit(benchmark::kMillisecond);
    };
    auto sizesAndContents = [](benchmark::internal::Benchmark* b) {
        for (int content : {kVaried, kPhoto, kNoise})
            for (int mp : kMegapixels) b->Args({mp, content});
        b->Unit(benchmark::kMillisecond);
    };
    benchmark::RegisterBenchmark("InPlacePass", InPlacePass)->Apply(greySizes);
    for (const gray::Kernel& k : gray::AvailableKernels())
        if (std::string(k.name) != "plain")
            benchmark::RegisterBenchmark(("Grey/" + std::string(k.name)).c_str(), Gray, k.run)
                ->Apply(greySizes);
    benchmark::RegisterBenchmark("Grey/plain", Gray, gray::AvailableKernels().back().run)->Apply(sizes);
    benchmark::RegisterBenchmark("ConvertToGray", ConvertToGrayBench)->Apply(greySizes);
    benchmark::RegisterBenchmark("Grey/lut64", Gray, Lut64Row)->Apply(sizes);
    benchmark::RegisterBenchmark("Grey/long_double", Gray, LongDoubleRow)->Apply(sizes)->MinTime(0.2);
    benchmark::RegisterBenchmark("ReadPass", ReadPass)->Apply(sizesAndContents);
    for (const auto& m : histogram::CountMethods())
        benchmark::RegisterBenchmark(("Count/" + std::string(m.name)).c_str(), Count, m.method)
            ->Apply(sizesAndContents);
    benchmark::RegisterBenchmark("DrawHistogram", DrawHistogramBench)->Apply(sizesAndContents);
}

// The pass that bounds a benchmark of this file from below, or null for one of another file.
const char* LimitOf(const std::string& what) {
    for (const char* prefix : {"InPlacePass", "Grey/", "ConvertToGray"})
        if (what.rfind(prefix, 0) == 0) return "InPlacePass";
    for (const char* prefix : {"ReadPass", "Count/", "DrawHistogram"})
        if (what.rfind(prefix, 0) == 0) return "ReadPass";
    return nullptr;
}

// Prints the usual console lines and remembers ns per pixel of every run for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            // The arguments: "mp" or "mp/content".
            const std::string& args = run.run_name.args;
            const size_t slash = args.find('/');
            const std::string what = run.run_name.function_name;
            const std::string mp = args.substr(0, slash);
            const std::string content = slash == std::string::npos ? "0" : args.substr(slash + 1);
            // Thread CPU time: other work on the machine takes the core away now and then, which
            // real time would count.
            const double seconds = run.cpu_accumulated_time / double(run.iterations);
            const double pixels = double(std::stoi(mp)) * double(1 << 20);
            // With --benchmark_repetitions, the fastest repetition: the one least disturbed.
            double& ns = nsPerPixel_[{content, mp}][what];
            ns = ns > 0 ? std::min(ns, seconds * 1e9 / pixels) : seconds * 1e9 / pixels;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-30s %4s %10s %10s\n", "per pixel (thread CPU time)", "MP", "ns", "x limit");
        for (const auto& [key, results] : nsPerPixel_) {
            const auto& [content, mp] = key;
            for (const auto& [what, ns] : results) {
                const char* limitName = LimitOf(what);
                if (!limitName || !results.count(limitName)) continue;
                std::string label = what;
                if (std::string(limitName) == "ReadPass")
                    label += " (" + std::string(kContentNames[std::stoi(content)]) + ")";
                std::printf("%-30s %4s %10.4f %10.2f\n", label.c_str(), mp.c_str(), ns,
                            ns / results.at(limitName));
            }
        }
    }

private:
    struct Key {
        std::string content, mp;
        bool operator<(const Key& o) const {
            if (content != o.content) return content < o.content;
            return std::stoi(mp) < std::stoi(o.mp);
        }
    };
    std::map<Key, std::map<std::string, double>> nsPerPixel_;
};

}  // namespace

int main(int argc, char** argv) {
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
