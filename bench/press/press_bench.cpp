// The work of a button press on a 48-megapixel picture, next to what the hardware needs for
// the same bytes, all in one run:
//   InPlacePass      one in-place read-and-write pass over the picture's 32-bit pixels
//   PressToGray      PictureToBitmap then ConvertToGray, pressed again and again
//   PressHistogram   PictureToBitmap then DrawHistogram, pressed again and again
//   JpegConversion   PictureToBitmap of a JPEG picture, as after a load
//   PlainJpegDecode  a plain libjpeg JDCT_FLOAT decode of the same file into a reused buffer
// Then prints ns per pixel, the ratios, and the peak resident memory per pixel of each press.
#include <benchmark/benchmark.h>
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

#include "imageops/convert_to_gray.h"
#include "imageops/draw_histogram.h"
#include "picture/picture_to_bitmap.h"
#include "platform/controls/image.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/canvas.h"
#include "platform/graphics/jpeg.h"
#include "support/jpeg_encode.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;  // 48 megapixels
constexpr double kPixels = double(kWidth) * kHeight;

// A picture with varied colour, the same every run.
void Paint(TBitmap& bitmap) {
    bitmap.SetSize(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            row[4 * x] = uint8_t(x * 7 + y);
            row[4 * x + 1] = uint8_t((x >> 4) ^ (y >> 3));
            row[4 * x + 2] = uint8_t(y / 24 + x / 32);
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
    for (auto _ : state) {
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
    for (auto _ : state) {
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
    for (auto _ : state) {
        PictureToBitmap(image);
        DrawHistogram(image, curves);
    }
}

void BM_JpegConversion(benchmark::State& state) {
    TImage image("Image1");
    for (auto _ : state) {
        state.PauseTiming();
        image.Picture().SetGraphic(LoadedJpeg());
        state.ResumeTiming();
        PictureToBitmap(image);
    }
}

void BM_PlainJpegDecode(benchmark::State& state) {
    const std::vector<uint8_t>& file = PictureJpeg();
    std::vector<uint8_t> rows(size_t(kWidth) * 4 * kHeight);
    for (auto _ : state) {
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

BENCHMARK(BM_InPlacePass)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PressToGray)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_PressHistogram)->Unit(benchmark::kMillisecond)->MinTime(2);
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
        }
    }
    std::map<std::string, double> nsPerPixel;
    std::map<std::string, double> cpuNsPerPixel;

private:
    static void Keep(double& fastest, double ns) { fastest = fastest > 0 ? std::min(fastest, ns) : ns; }
};

long ReadStatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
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
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ns = reporter.nsPerPixel;
    const double pass = ns["BM_InPlacePass"];
    std::printf("\nns per pixel at %d x %d (48 MP):\n", kWidth, kHeight);
    for (const auto& [name, value] : ns) std::printf("  %-36s %8.3f\n", name.c_str(), value);
    auto& cpu = reporter.cpuNsPerPixel;
    const double cpuPass = cpu["BM_InPlacePass"];
    if (pass > 0 && cpuPass > 0) {
        std::printf("                                   real time  CPU time\n");
        std::printf("press to Gray    / in-place pass: %6.2f    %6.2f  (target <= 2)\n",
                    ns["BM_PressToGray"] / pass, cpu["BM_PressToGray"] / cpuPass);
        std::printf("press Histogram  / in-place pass: %6.2f    %6.2f  (target <= 3)\n",
                    ns["BM_PressHistogram"] / pass, cpu["BM_PressHistogram"] / cpuPass);
    }
    if (ns["BM_PlainJpegDecode"] > 0)
        std::printf("JPEG conversion  / plain decode:  %6.3f  (target <= 1.1)\n",
                    ns["BM_JpegConversion"] / ns["BM_PlainJpegDecode"]);

    const auto bitmapPicture = [](TImage& image) { Paint(image.Picture().Bitmap()); };
    const double toGray = PressPeakBytesPerPixel(bitmapPicture, [](TImage& image, TImage&) {
        PictureToBitmap(image);
        ConvertToGray(image);
    });
    const double histogram = PressPeakBytesPerPixel(bitmapPicture, [](TImage& image, TImage& curves) {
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
    std::printf("peak memory of a 'to Gray' press: %5.2f bytes per pixel (target <= 8)\n", toGray);
    std::printf("peak memory of a histogram press: %5.2f bytes per pixel (target <= 8)\n", histogram);
    std::printf(
        "peak memory of a JPEG conversion: %5.2f bytes per pixel, file %.2f bytes per pixel "
        "(target <= 8.5 + file)\n",
        jpeg, double(PictureJpeg().size()) / kPixels);
    benchmark::Shutdown();
    return 0;
}
