// A gigapixel picture (32,768 × 32,768) through everything a user does with it: a JPEG file of
// that size is loaded (header only), converted to a bitmap, turned grey and its histogram
// drawn, then pressed again and again as a bitmap picture. Loading, converting and turning grey
// run once; each press is timed after an untimed one, so that it reuses its buffers as a
// repeated press does. The run prints each time and the peak resident memory per pixel. Needs
// about 9 GB of memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "imageops/convert_to_gray.h"
#include "imageops/draw_histogram.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg.h"
#include "support/jpeg_encode.h"

namespace {

constexpr int kSide = 32768;
constexpr double kPixels = double(kSide) * kSide;

// A smooth colour field, encoded row by row so that no whole picture is held.
std::vector<uint8_t> GigapixelJpeg() {
    std::vector<uint8_t> row(size_t(kSide) * 3);
    return EncodeJpeg({.width = kSide, .height = kSide, .quality = 75}, [&row](int y) {
        for (int x = 0; x < kSide; ++x) {
            row[3 * x] = uint8_t(x >> 7);
            row[3 * x + 1] = uint8_t(y >> 7);
            row[3 * x + 2] = uint8_t((x + y) >> 8);
        }
        return row.data();
    });
}

long PeakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

struct Gigapixel {
    TImage image{"Image1"};
    TImage histogram{"Image2"};
    std::vector<uint8_t> file = GigapixelJpeg();
    Gigapixel() {
        histogram.SetBounds(240, 16, 257, 257);
        histogram.Canvas();  // made now: a bitmap made between presses releases the spare buffer
    }
};

Gigapixel& Shared() {
    static Gigapixel g;
    return g;
}

void Report(benchmark::State& state) {
    state.counters["ns_per_pixel"] = benchmark::Counter(
        kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_bytes_per_pixel"] = double(PeakKiB()) * 1024.0 / kPixels;
}

void BM_LoadJpegHeader(benchmark::State& state) {
    Gigapixel& g = Shared();
    for (auto _ : state) {
        auto jpeg = std::make_unique<TJPEGImage>();
        jpeg->LoadFromBytes(g.file);
        g.image.Picture().SetGraphic(std::move(jpeg));
    }
    state.counters["file_MB"] = double(g.file.size()) / 1e6;
    state.counters["width"] = g.image.Picture().Width();
}

void BM_ConvertJpegPicture(benchmark::State& state) {
    for (auto _ : state) PictureToBitmap(Shared().image);
    Report(state);
}

void BM_ToGray(benchmark::State& state) {
    for (auto _ : state) ConvertToGray(Shared().image);
    Report(state);
}

void BM_PressHistogram(benchmark::State& state) {
    Gigapixel& g = Shared();
    PictureToBitmap(g.image);
    DrawHistogram(g.image, g.histogram.Canvas());
    for (auto _ : state) {
        PictureToBitmap(g.image);
        DrawHistogram(g.image, g.histogram.Canvas());
    }
    Report(state);
}

void BM_PressToGray(benchmark::State& state) {
    Gigapixel& g = Shared();
    PictureToBitmap(g.image);
    ConvertToGray(g.image);
    for (auto _ : state) {
        PictureToBitmap(g.image);
        ConvertToGray(g.image);
    }
    Report(state);
}

BENCHMARK(BM_LoadJpegHeader)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertJpegPicture)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToGray)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressHistogram)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PressToGray)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
