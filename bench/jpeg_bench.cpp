// JPEG decoding, against plain libjpeg:
//   JPEG/libjpeg_float/<MP>   the yardstick: a plain libjpeg decode with the floating-point DCT
//                             into one reused 32-bit buffer, rows handed over in batches
//   JPEG/draw/<MP>            TJPEGImage::Draw into a reused bitmap of the picture's size
//   JPEG/conversion/<MP>      what a conversion does: a new white bitmap, then Draw
// on a photograph-like 4:2:0 picture of 1 and 16 megapixels (1024 and 4096 pixels square).
// Run the yardstick with the others (--benchmark_filter=JPEG) to see the ratio.
// The x_libjpeg counter is the run's time per decode over the yardstick's (target: at most 1.1),
// both in thread CPU time: other work on the machine takes the core away now and then, which
// wall time would count.
#include <benchmark/benchmark.h>

// clang-format off
#include <cstdio>  // jpeglib.h uses FILE and size_t without declaring them
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg.h"
#include "support/jpeg_encode.h"

namespace {

constexpr int kMegapixels[] = {1, 16};

int Side(int megapixels) {
    return 1024 * int(std::lround(std::sqrt(megapixels)));
}

// Smooth gradients with some grain, encoded at quality 90 with libjpeg's default 4:2:0.
std::vector<uint8_t> EncodePicture(int side) {
    std::vector<uint8_t> row(3 * size_t(side));
    uint32_t seed = 12345;
    return EncodeJpeg({.width = side, .height = side}, [&](int line) {
        const double y = double(line) / side;
        for (int x = 0; x < side; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 28) - 8;
            const double u = double(x) / side;
            row[3 * x] = uint8_t(std::clamp(int(255 * u) + grain, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(int(127 + 120 * std::sin(9 * u + 5 * y)) + grain, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(int(255 * y) + grain, 0, 255));
        }
        return row.data();
    });
}

const std::vector<uint8_t>& Picture(int megapixels) {
    static std::map<int, std::vector<uint8_t>> pictures;
    auto& bytes = pictures[megapixels];
    if (bytes.empty()) bytes = EncodePicture(Side(megapixels));
    return bytes;
}

// Seconds per decode of the yardstick, by megapixels; it runs first.
std::map<int, double> yardstick;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double SecondsPerIteration(double start, const benchmark::State& state) {
    return (ThreadSeconds() - start) / double(state.iterations());
}

void LibjpegFloat(benchmark::State& state) {
    const int mp = int(state.range(0));
    const std::vector<uint8_t>& jpeg = Picture(mp);
    const size_t side = size_t(Side(mp));
    std::vector<uint8_t> buffer(4 * side * side);
    std::vector<JSAMPROW> rows(side);
    for (size_t y = 0; y < side; ++y) rows[y] = buffer.data() + 4 * side * y;
    const double start = ThreadSeconds();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr err{};
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height)
            jpeg_read_scanlines(&cinfo, rows.data() + cinfo.output_scanline,
                                cinfo.output_height - cinfo.output_scanline);
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(buffer.data());
    }
    yardstick[mp] = SecondsPerIteration(start, state);
}

void SetRatio(benchmark::State& state, double seconds) {
    const auto it = yardstick.find(int(state.range(0)));
    if (it != yardstick.end() && it->second > 0) state.counters["x_libjpeg"] = seconds / it->second;
}

void Draw(benchmark::State& state) {
    const int mp = int(state.range(0));
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(Picture(mp));
    TBitmap bitmap;
    bitmap.SetSize(jpeg.Width(), jpeg.Height());
    const double start = ThreadSeconds();
    for (auto _ : state) {
        bitmap.Canvas().Draw(0, 0, &jpeg);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetRatio(state, SecondsPerIteration(start, state));
}

void Conversion(benchmark::State& state) {
    const int mp = int(state.range(0));
    TJPEGImage jpeg;
    jpeg.LoadFromBytes(Picture(mp));
    const double start = ThreadSeconds();
    for (auto _ : state) {
        TBitmap bitmap;
        bitmap.SetWidth(jpeg.Width());
        bitmap.SetHeight(jpeg.Height());
        bitmap.Canvas().Draw(0, 0, &jpeg);
        benchmark::DoNotOptimize(bitmap.ScanLine(0));
    }
    SetRatio(state, SecondsPerIteration(start, state));
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int mp : kMegapixels) b->Arg(mp);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(LibjpegFloat)->Name("JPEG/libjpeg_float")->Apply(Sizes);
BENCHMARK(Draw)->Name("JPEG/draw")->Apply(Sizes);
BENCHMARK(Conversion)->Name("JPEG/conversion")->Apply(Sizes);

}  // namespace
