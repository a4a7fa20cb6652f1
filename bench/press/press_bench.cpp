// The work of a button press on a 48-megapixel picture, next to what the hardware needs for
// the same bytes, all in one run:
//   InPlacePass      one in-place read-and-write pass over the picture's 32-bit pixels
//   PressToGray      PictureToBitmap then ConvertToGray, pressed again and again
//   PressHistogram   PictureToBitmap then DrawHistogram, pressed again and again
//   FloorCopy        the bytes of PictureToBitmap's copy (3 a pixel read from the 24-bit picture,
//                    4 written to another buffer), moved by the plainest vector loop
//   FloorPack        the bytes of the change to 24 bits (4 a pixel read, 3 written in place),
//                    moved the same way
//   CountAlone       the histogram's counting alone, over the rows of the same 24-bit picture
//   JpegConversion   PictureToBitmap of a JPEG picture, as after a load
//   PlainJpegDecode  a plain libjpeg JDCT_FLOAT decode of the same file into a reused buffer
// Then prints ns per pixel, the ratios, each press against its floor (the copy and the packing
// for "to Gray", and the counting as well for the histogram), and the peak resident memory per
// pixel of each press. Unless told otherwise it runs five repetitions of each benchmark, taking
// turns in a random order, and keeps the fastest of each.
#include <benchmark/benchmark.h>
#include <immintrin.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imageops/channel_counts.h"
#include "imageops/convert_to_gray.h"
#include "imageops/draw_histogram.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg.h"
#include "platform/graphics/pixel_memory.h"
#include "support/jpeg_encode.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;  // 48 megapixels
constexpr double kPixels = double(kWidth) * kHeight;
constexpr size_t kPixelCount = size_t(kWidth) * kHeight;
static_assert(kWidth % 4 == 0 && kPixelCount % 64 == 0);  // rows unpadded in both formats, whole steps

// A picture with varied colour, the same every run.
void Paint(TBitmap& bitmap) {
    bitmap.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* pixel = row + 4 * size_t(x);
            pixel[0] = uint8_t(x * 7 + y);
            pixel[1] = uint8_t((x >> 4) ^ (y >> 3));
            pixel[2] = uint8_t(y / 24 + x / 32);
        }
    }
}

const std::vector<uint8_t>& PictureJpeg() {
    static const std::vector<uint8_t> bytes = [] {
        TBitmap bitmap;
        Paint(bitmap);
        return EncodeJpeg({.width = kWidth, .height = kHeight, .components = 4, .colorSpace = JCS_EXT_BGRX},
                          [&](int y) { return bitmap.ScanLine(y); });
    }();
    return bytes;
}

std::unique_ptr<TJPEGImage> LoadedJpeg() {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromBytes(PictureJpeg());
    return jpeg;
}

void BM_InPlacePass(benchmark::State& state) {
    TBitmap bitmap;
    Paint(bitmap);
    uint8_t* data = bitmap.ScanLine(0);
    const size_t bytes = bitmap.BytesPerLine() * size_t(kHeight);
    for ([[maybe_unused]] auto _ : state) {
        for (size_t i = 0; i < bytes; i += 8) {
            uint64_t v;
            std::memcpy(&v, data + i, 8);
            v ^= 0x0101010101010101u;
            std::memcpy(data + i, &v, 8);
        }
        benchmark::ClobberMemory();
    }
}

void BM_PressToGray(benchmark::State& state) {
    TImage image("Image1");
    Paint(image.Picture().Bitmap());
    // The first press gets its buffers from the system; a repeated press reuses them.
    PictureToBitmap(image);
    ConvertToGray(image);
    for ([[maybe_unused]] auto _ : state) {
        PictureToBitmap(image);
        ConvertToGray(image);
    }
}

void BM_PressHistogram(benchmark::State& state) {
    TImage image("Image1");
    TImage histogram("Image2");
    histogram.SetBounds(240, 16, 257, 257);
    // The histogram's own bitmap exists before a repeated press, as in the program. Made during
    // the first press instead, it would release the spare picture buffer and leave the first timed
    // press to get fresh memory.
    TCanvas& curves = histogram.Canvas();
    Paint(image.Picture().Bitmap());
    // The first press gets its buffers from the system; a repeated press reuses them.
    PictureToBitmap(image);
    DrawHistogram(image, curves);
    for ([[maybe_unused]] auto _ : state) {
        PictureToBitmap(image);
        DrawHistogram(image, curves);
    }
}

void BM_JpegConversion(benchmark::State& state) {
    TImage image("Image1");
    for ([[maybe_unused]] auto _ : state) {
        state.PauseTiming();
        image.Picture().SetGraphic(LoadedJpeg());
        state.ResumeTiming();
        PictureToBitmap(image);
    }
}

void BM_PlainJpegDecode(benchmark::State& state) {
    const std::vector<uint8_t>& file = PictureJpeg();
    std::vector<uint8_t> rows(size_t(kWidth) * 4 * kHeight);
    for ([[maybe_unused]] auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr jerr{};
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), (unsigned long)file.size());
        jpeg_read_header(&cinfo, TRUE);
        cinfo.dct_method = JDCT_FLOAT;
        cinfo.do_block_smoothing = TRUE;
        cinfo.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&cinfo);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = rows.data() + size_t(cinfo.output_scanline) * kWidth * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(rows.data());
    }
}

// The plainest vector loops that move a press's bytes: whole registers loaded and stored with no
// permute and no prefetch, the rows of both formats lying back to back. The one OR per step keeps
// every load alive.
__attribute__((target("avx512f"))) void MoveWideningBytesAvx512(const uint8_t* src, uint8_t* dst) {
    for (size_t x = 0; x < kPixelCount; x += 64) {
        const uint8_t* in = src + 3 * x;
        uint8_t* out = dst + 4 * x;
        const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64),
                      c = _mm512_loadu_si512(in + 128);
        _mm512_storeu_si512(out, a);
        _mm512_storeu_si512(out + 64, b);
        _mm512_storeu_si512(out + 128, c);
        _mm512_storeu_si512(out + 192, _mm512_or_si512(a, c));
    }
}

__attribute__((target("avx512f"))) void MovePackingBytesAvx512(uint8_t* data) {
    for (size_t x = 0; x < kPixelCount; x += 64) {
        const uint8_t* in = data + 4 * x;
        uint8_t* out = data + 3 * x;  // at or before `in`: every step reads before it writes
        const __m512i a = _mm512_loadu_si512(in), b = _mm512_loadu_si512(in + 64),
                      c = _mm512_loadu_si512(in + 128), d = _mm512_loadu_si512(in + 192);
        _mm512_storeu_si512(out, a);
        _mm512_storeu_si512(out + 64, b);
        _mm512_storeu_si512(out + 128, _mm512_or_si512(c, d));
    }
}

void MoveWideningBytesSse2(const uint8_t* src, uint8_t* dst) {
    for (size_t x = 0; x < kPixelCount; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(src + 3 * x);
        auto* out = reinterpret_cast<__m128i*>(dst + 4 * x);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2);
        _mm_storeu_si128(out, a);
        _mm_storeu_si128(out + 1, b);
        _mm_storeu_si128(out + 2, c);
        _mm_storeu_si128(out + 3, _mm_or_si128(a, c));
    }
}

void MovePackingBytesSse2(uint8_t* data) {
    for (size_t x = 0; x < kPixelCount; x += 16) {
        const auto* in = reinterpret_cast<const __m128i*>(data + 4 * x);
        auto* out = reinterpret_cast<__m128i*>(data + 3 * x);
        const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1), c = _mm_loadu_si128(in + 2),
                      d = _mm_loadu_si128(in + 3);
        _mm_storeu_si128(out, a);
        _mm_storeu_si128(out + 1, b);
        _mm_storeu_si128(out + 2, _mm_or_si128(c, d));
    }
}

bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}

// Both buffers come from pixel memory, as a press's do: the same placement and the same choice
// of huge pages. The 24-bit picture has its rows in the first 3 bytes a pixel of its buffer.
void BM_FloorCopy(benchmark::State& state) {
    PixelBuffer picture(4 * kPixelCount);
    PixelBuffer copy(4 * kPixelCount);
    TBitmap painted;
    Paint(painted);
    painted.SetPixelFormat(pf24bit);
    std::memcpy(picture.data(), painted.ScanLine(0), 3 * kPixelCount);
    std::memset(copy.data(), 0, copy.size());
    const auto move = HasAvx512() ? MoveWideningBytesAvx512 : MoveWideningBytesSse2;
    for ([[maybe_unused]] auto _ : state) {
        move(picture.data(), copy.data());
        benchmark::ClobberMemory();
    }
}

void BM_FloorPack(benchmark::State& state) {
    PixelBuffer bitmap(4 * kPixelCount);
    TBitmap painted;
    Paint(painted);
    std::memcpy(bitmap.data(), painted.ScanLine(0), 4 * kPixelCount);
    const auto move = HasAvx512() ? MovePackingBytesAvx512 : MovePackingBytesSse2;
    for ([[maybe_unused]] auto _ : state) {
        move(bitmap.data());
        benchmark::ClobberMemory();
    }
}

// The counting of DrawHistogram, as it counts a picture of this size, with no packing around it.
void BM_CountAlone(benchmark::State& state) {
    TBitmap bitmap;
    Paint(bitmap);
    bitmap.SetPixelFormat(pf24bit);
    for ([[maybe_unused]] auto _ : state) {
        histogram::ChannelCounter counter(histogram::MethodFor(kPixelCount));
        for (int y = 0; y < kHeight; ++y) counter.AddRow(bitmap.ScanLine(y), size_t(kWidth));
        benchmark::DoNotOptimize(counter.Result());
    }
}

BENCHMARK(BM_InPlacePass)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PressToGray)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PressHistogram)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FloorCopy)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FloorPack)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_CountAlone)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_JpegConversion)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PlainJpegDecode)->Unit(benchmark::kMillisecond)->MinTime(2);

// Keeps each benchmark's ns per pixel for the summary, in real time and in CPU time (which leaves
// out the time other work on the machine takes the core away). With --benchmark_repetitions, the
// fastest repetition: the one least disturbed.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            Keep(nsPerPixel[run.run_name.function_name], run.GetAdjustedRealTime() * 1e6 / kPixels);
            Keep(cpuNsPerPixel[run.run_name.function_name], run.GetAdjustedCPUTime() * 1e6 / kPixels);
            ++repetitions[run.run_name.function_name];
        }
    }
    std::map<std::string, double> nsPerPixel;
    std::map<std::string, double> cpuNsPerPixel;
    std::map<std::string, int> repetitions;

private:
    static void Keep(double& fastest, double ns) { fastest = fastest > 0 ? std::min(fastest, ns) : ns; }
};

long ReadStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

// Peak resident memory of one press, per pixel, counting the picture itself: the peak mark
// is reset just before the press (Linux: 5 into clear_refs), the memory held before the picture
// was made is taken off.
double PressPeakBytesPerPixel(const std::function<void(TImage&)>& makePicture,
                              const std::function<void(TImage& image, TImage& histogram)>& press) {
    DropSparePixelMemory();
    const long before = ReadStatusKiB("VmRSS:");
    TImage image("Image1");
    TImage histogram("Image2");
    histogram.SetBounds(240, 16, 257, 257);
    histogram.Canvas();
    makePicture(image);
    press(image, histogram);  // the steady state: the spare buffer exists from the first press on
    std::ofstream("/proc/self/clear_refs") << "5";
    press(image, histogram);
    const long peak = ReadStatusKiB("VmHWM:");
    return double(peak - before) * 1024.0 / kPixels;
}

}  // namespace

int main(int argc, char** argv) {
    // Five repetitions taking turns in a random order, unless the command line says otherwise
    // (a later flag wins).
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions, interleaving});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& real = reporter.nsPerPixel;
    const auto& cpu = reporter.cpuNsPerPixel;
    std::printf("\nns per pixel at %d x %d (48 MP), the fastest repetition:\n", kWidth, kHeight);
    std::printf("  %-46s real time  CPU time  repetitions\n", "");
    for (const auto& [name, ns] : real)
        std::printf("  %-46s %8.3f  %8.3f  %d\n", name.c_str(), ns, cpu.at(name),
                    reporter.repetitions.at(name));

    // The sum of some benchmarks' fastest repetitions, in real time and in CPU time; zero when
    // one of them did not run.
    struct Time {
        double real = 0, cpu = 0;
    };
    const auto fastest = [&](std::initializer_list<const char*> names) {
        Time sum;
        for (const char* name : names) {
            if (!real.contains(name)) return Time{};
            sum.real += real.at(name);
            sum.cpu += cpu.at(name);
        }
        return sum;
    };
    const auto print = [](const char* what, Time time, Time by, const char* target) {
        if (time.real > 0 && by.real > 0)
            std::printf("%-50s %6.2f    %6.2f%s\n", what, time.real / by.real, time.cpu / by.cpu, target);
    };
    const Time toGray = fastest({"BM_PressToGray"}), histogram = fastest({"BM_PressHistogram"});
    const Time pass = fastest({"BM_InPlacePass"});
    const Time grayFloor = fastest({"BM_FloorCopy", "BM_FloorPack"});
    const Time histogramFloor = fastest({"BM_FloorCopy", "BM_FloorPack", "BM_CountAlone"});

    // Each floor's parts, then each press against its floor and against the pass.
    std::printf("\n%-50s real time  CPU time\n", "floors, ns per pixel");
    const auto part = [](const char* what, Time time) {
        if (time.real > 0) std::printf("  %-48s %6.3f    %6.3f\n", what, time.real, time.cpu);
    };
    part("copy: 3 bytes read, 4 written elsewhere", fastest({"BM_FloorCopy"}));
    part("packing: 4 bytes read, 3 written in place", fastest({"BM_FloorPack"}));
    part("counting alone", fastest({"BM_CountAlone"}));
    part("'to Gray' floor: copy + packing", grayFloor);
    part("histogram floor: copy + packing + counting", histogramFloor);
    std::printf("\n%-50s real time  CPU time\n", "ratios");
    print("press to Gray    / its floor", toGray, grayFloor, "  (target <= 1.15)");
    print("press Histogram  / its floor", histogram, histogramFloor, "  (target <= 1.15)");
    print("press to Gray    / in-place pass", toGray, pass, "");
    print("press Histogram  / in-place pass", histogram, pass, "");
    print("JPEG conversion  / plain decode", fastest({"BM_JpegConversion"}), fastest({"BM_PlainJpegDecode"}),
          "  (target <= 1.1)");
    std::printf("\n");

    const auto bitmapPicture = [](TImage& image) { Paint(image.Picture().Bitmap()); };
    const double toGrayPeak = PressPeakBytesPerPixel(bitmapPicture, [](TImage& image, TImage&) {
        PictureToBitmap(image);
        ConvertToGray(image);
    });
    const double histogramPeak = PressPeakBytesPerPixel(bitmapPicture, [](TImage& image, TImage& curves) {
        PictureToBitmap(image);
        DrawHistogram(image, curves.Canvas());
    });
    const double jpeg =
        PressPeakBytesPerPixel([](TImage& image) { image.Picture().SetGraphic(LoadedJpeg()); },
                               [](TImage& image, TImage&) {
                                   if (!dynamic_cast<TJPEGImage*>(image.Picture().Graphic()))
                                       image.Picture().SetGraphic(LoadedJpeg());
                                   PictureToBitmap(image);
                               });
    std::printf("peak memory of a 'to Gray' press: %5.2f bytes per pixel (target <= 8)\n", toGrayPeak);
    std::printf("peak memory of a histogram press: %5.2f bytes per pixel (target <= 8)\n", histogramPeak);
    std::printf(
        "peak memory of a JPEG conversion: %5.2f bytes per pixel, file %.2f bytes per pixel "
        "(target <= 8.5 + file)\n",
        jpeg, double(PictureJpeg().size()) / kPixels);
    // A block laid out for huge pages is mapped in whole ones: up to 2 MiB more a block.
    std::printf("pixel memory asked for with huge pages: %s\n",
                CurrentHugePages() == HugePages::kAsked ? "yes" : "no");
    benchmark::Shutdown();
    return 0;
}
